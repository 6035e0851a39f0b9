#include "dialer/shell/ui/channel_dialing_block.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "common/event_log.h"
#include "common/text_forms.h"
#include "dialer/shell/period_check.h"
#include "dialer/shell/settings_editors.h"

namespace doruzudo {

namespace {

// One or two hour digits, ":", two minute digits, blanks shown as "_".
const QString kPeriodMask = QStringLiteral("09:99;_");
const QString kBlankPeriod = QStringLiteral("  :  ");

// The text the masked editor holds, its blanks as spaces (as stored).
QString periodText(const QLineEdit* editor) {
  return editor->displayText().replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString periodCaption(bool start, int k) {
  return QStringLiteral("%1 do Período %2").arg(start ? "Início" : "Fim").arg(k);
}

// Watches the period editors for the moment the operator leaves one (a
// masked editor raises no editingFinished while it is half typed).
class LeaveWatch : public QObject {
 public:
  LeaveWatch(QObject* parent, std::function<void()> left)
      : QObject(parent), left_(std::move(left)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) left_();
    return false;
  }

 private:
  std::function<void()> left_;
};

}  // namespace

ChannelDialingBlock::ChannelDialingBlock(const PageContext& context, int n, QWidget* parent)
    : QGroupBox(QStringLiteral("Canal %1").arg(n), parent), context_(context), n_(n) {
  setObjectName(name("gbConfiguracoes"));
  build();
  refresh();
  connectEditors();
}

QString ChannelDialingBlock::name(const char* base) const {
  return channelValue(base, n_);
}

void ChannelDialingBlock::build() {
  auto* grid = new QGridLayout(this);
  const auto caption = [this](const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, this);
    label->setBuddy(buddy);
    return label;
  };
  const auto line = [this](const char* base, const QString& label) {
    auto* edit = new QLineEdit(this);
    nameControl(edit, name(base), label, n_);
    return edit;
  };

  cbToques_ = new ChannelList({"1", "2", "3", "4", "5", "6", "7", "8", "9"}, this);
  nameControl(cbToques_, name("cbToques"), QStringLiteral("Toques"), n_);
  edLinha_ = line("edLinha", QStringLiteral("N.Discar"));
  edOperadora_ = line("edOperadora", QStringLiteral("Operadora"));
  edTenta_ = line("edTenta", QStringLiteral("Tentativas"));
  edNomeCampanha_ = line("edNomeCampanha", QStringLiteral("Nome da Campanha"));
  int column = 0;
  for (auto [text, editor] : {std::pair<QString, QWidget*>{QStringLiteral("Toques"), cbToques_},
                              {QStringLiteral("N.Discar"), edLinha_},
                              {QStringLiteral("Operadora"), edOperadora_},
                              {QStringLiteral("Tentativas"), edTenta_}}) {
    grid->addWidget(caption(text, editor), 0, column++);
    grid->addWidget(editor, 0, column++);
  }
  grid->addWidget(caption(QStringLiteral("Nome da Campanha"), edNomeCampanha_), 1, 0, 1, 2);
  grid->addWidget(edNomeCampanha_, 1, 2, 1, 6);

  for (int k = 1; k <= 3; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    for (bool start : {true, false}) {
      auto* edit = new QLineEdit(this);
      edit->setInputMask(kPeriodMask);
      edit->setMaxLength(5);
      const QString objectName = PeriodRef{start, k, n_}.name();
      nameControl(edit, objectName, periodCaption(start, k), n_);
      (start ? PerIni_ : PerFin_)[i] = edit;
    }
    grid->addWidget(caption(QStringLiteral("Período %1").arg(k), PerIni_[i]), 1 + k, 0, 1, 2);
    grid->addWidget(PerIni_[i], 1 + k, 2);
    grid->addWidget(new QLabel(QStringLiteral("às"), this), 1 + k, 3, Qt::AlignCenter);
    grid->addWidget(PerFin_[i], 1 + k, 4);
  }

  const auto picker = [this](const char* base, const QString& label) {
    auto* date = new QDateEdit(this);
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    nameControl(date, name(base), label, n_);
    return date;
  };
  DataIni_ = picker("DataIni", QStringLiteral("Data Inicial"));
  DataFim_ = picker("DataFim", QStringLiteral("Data Final"));
  DataDisca_ = new QCheckBox(QStringLiteral("Discagem por Data"), this);
  nameControl(DataDisca_, name("DataDisca"), QStringLiteral("Discagem por Data"), n_);
  grid->addWidget(caption(QStringLiteral("Data Inicial"), DataIni_), 5, 0, 1, 2);
  grid->addWidget(DataIni_, 5, 2);
  grid->addWidget(caption(QStringLiteral("Data Final"), DataFim_), 5, 3);
  grid->addWidget(DataFim_, 5, 4);
  grid->addWidget(DataDisca_, 5, 5, 1, 3);
  for (int c : {1, 3, 5, 7}) grid->setColumnStretch(c, 1);
}

void ChannelDialingBlock::connectEditors() {
  SettingsEditors& ed = context_.editors;
  const int n = n_;
  const auto handler = [n](const char* base) {
    return QStringLiteral("%1C%2Change").arg(QLatin1String(base)).arg(n);
  };
  connect(cbToques_, &QComboBox::currentIndexChanged, this, [=, this, &ed](int index) {
    context_.run(handler("cbToques"), [&] { ed.cbToquesChange(n, index); });
  });
  const auto text = [&, this](QLineEdit* edit, const char* base,
                              void (SettingsEditors::*change)(int, const QString&)) {
    connect(edit, &QLineEdit::textChanged, this, [=, this, &ed](const QString& value) {
      context_.run(handler(base), [&] { (ed.*change)(n, value); });
    });
  };
  text(edLinha_, "edLinha", &SettingsEditors::edLinhaChange);
  text(edOperadora_, "edOperadora", &SettingsEditors::edOperadoraChange);
  text(edTenta_, "edTenta", &SettingsEditors::edTentaChange);
  text(edNomeCampanha_, "edNomeCampanha", &SettingsEditors::edNomeCampanhaChange);
  for (int k = 1; k <= 3; ++k) {
    connectPeriod(true, k);
    connectPeriod(false, k);
  }
  connect(DataIni_, &QDateEdit::dateChanged, this, [=, this, &ed](const QDate& date) {
    context_.run(handler("DataIni"), [&] { ed.DataIniChange(n, date); });
  });
  connect(DataFim_, &QDateEdit::dateChanged, this, [=, this, &ed](const QDate& date) {
    context_.run(handler("DataFim"), [&] { ed.DataFimChange(n, date); });
  });
  connect(DataDisca_, &QCheckBox::toggled, this, [=, this, &ed](bool on) {
    context_.run(QStringLiteral("DataDiscaC%1Click").arg(n), [&] { ed.DataDiscaClick(n, on); });
  });
}

void ChannelDialingBlock::connectPeriod(bool start, int k) {
  QLineEdit* edit = (start ? PerIni_ : PerFin_).at(static_cast<size_t>(k - 1));
  SettingsEditors& ed = context_.editors;
  const int n = n_;
  // All the period starts share one handler, and all the ends another.
  const QString handler =
      start ? QStringLiteral("PerIni1C1Change") : QStringLiteral("PerFin1C1Change");
  connect(edit, &QLineEdit::textChanged, this, [=, this, &ed] {
    const QString value = periodText(edit);
    context_.run(handler,
                 [&] { start ? ed.PerIniChange(k, n, value) : ed.PerFinChange(k, n, value); });
  });
  edit->installEventFilter(new LeaveWatch(edit, [this, start, k] { periodLeft(start, k); }));
}

void ChannelDialingBlock::periodLeft(bool start, int k) {
  QString& told = (start ? iniNotice_ : finNotice_).at(static_cast<size_t>(k - 1));
  const QString notice = periodNotice(context_.editors, {start, k, n_});
  if (!notice.isEmpty() && notice != told) context_.log.AddMsg(notice);
  told = notice;
}

void ChannelDialingBlock::refresh() {
  const ChannelEditors& e = context_.editors.channel(n_);
  if (cbToques_->currentIndex() != e.cbToques) {
    const QSignalBlocker quiet(cbToques_);
    cbToques_->setCurrentIndex(e.cbToques);
  }
  setTextQuietly(edLinha_, e.edLinha);
  setTextQuietly(edOperadora_, e.edOperadora);
  setTextQuietly(edNomeCampanha_, e.edNomeCampanha);
  setTextQuietly(edTenta_, e.edTenta);
  markInvalid(edTenta_, parseInt(e.edTenta)
                            ? QString()
                            : QStringLiteral("Tentativas não é um número inteiro: o canal "
                                             "discaria cada número sem limite de tentativas."));
  for (size_t i = 0; i < 3; ++i) {
    for (bool start : {true, false}) {
      QLineEdit* edit = (start ? PerIni_ : PerFin_)[i];
      const QString& value = (start ? e.PerIni : e.PerFin)[i];
      const QString shown = value.isEmpty() ? kBlankPeriod : value;
      if (periodText(edit) != shown) {
        const QSignalBlocker quiet(edit);
        edit->setText(value);
      }
      const bool blank = QString(value).remove(QLatin1Char(' ')).remove(QLatin1Char(':')).isEmpty();
      markInvalid(edit, blank || periodComplete(value)
                            ? QString()
                            : QStringLiteral("Hora inválida ou incompleta: o período não vale "
                                             "como digitado na próxima inicialização."));
    }
  }
  const auto setDate = [](QDateEdit* picker, const QDate& date) {
    if (!date.isValid() || picker->date() == date) return;
    const QSignalBlocker quiet(picker);
    picker->setDate(date);
  };
  setDate(DataIni_, e.DataIni);
  setDate(DataFim_, e.DataFim);
  if (DataDisca_->isChecked() != e.DataDisca) {
    const QSignalBlocker quiet(DataDisca_);
    DataDisca_->setChecked(e.DataDisca);
  }
}

}  // namespace doruzudo

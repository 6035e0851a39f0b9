/*
 * Builds one channel's row of editors, fills it from that channel's ChannelEditors in
 * SettingsEditors, and forwards every edit to the matching SettingsEditors change method through
 * PageContext::run. The constructor's order matters: build() creates the widgets, refresh() fills
 * them before any change handler is connected, and connectEditors() wires them, so the first fill
 * never writes back. Later refresh() calls change a widget only when it differs and with its
 * signals blocked, so the model is not echoed into itself. One column table sets the widths of
 * both the block rows and heading(), which keeps each caption over its editors.
 */
#include "dialer/shell/ui/channel_dialing_block.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>
#include <iterator>

#include "common/event_log.h"
#include "common/text_forms.h"
#include "dialer/shell/period_check.h"
#include "dialer/shell/settings_editors.h"
#include "dialer/shell/ui/control_names.h"

namespace doruzudo {

namespace {

// One or two hour digits, ":", two minute digits, blanks shown as "_".
const QString kPeriodMask = QStringLiteral("09:99;_");
// How an empty period shows in the masked editor once its blanks are spaces; refresh() compares
// against it.
const QString kBlankPeriod = QStringLiteral("  :  ");

// The text the masked editor holds, its blanks as spaces (as stored).
QString periodText(const QLineEdit* editor) {
  // displayText() includes the mask's blank characters, which text() leaves out; replacing them
  // turns "1_:__" into "1 :  ".
  return editor->displayText().replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString periodCaption(bool start, int k) {
  // periodCaption(false, 2) gives "Fim do Período 2".
  return QStringLiteral("%1 do Período %2").arg(start ? "Início" : "Fim").arg(k);
}

// Watches the period editors for the moment the operator leaves one (a
// masked editor raises no editingFinished while it is half typed).
class LeaveWatch : public QObject {
 public:
  LeaveWatch(QObject* parent, std::function<void()> left)
      : QObject(parent), left_(std::move(left)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    // Returning false lets the focus-out still reach the editor.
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
  // refresh() runs before connectEditors(), so filling the widgets here triggers no change
  // handler.
  refresh();
  connectEditors();
}

QString ChannelDialingBlock::name(const char* base) const {
  return channelValue(base, n_);
}

namespace {

// The columns of the page, left to right: the caption over the column and
// the width of its editors in digits ("Nome da Campanha" takes what is left).
struct Column {
  const char* caption;
  // A 0 gives just the 24-pixel allowance, so the caption's width decides; the name column then
  // stretches beyond it.
  int digits;
};
// The order must match the order in which build() adds its widgets: title, rings, digits, carrier,
// attempts, name, three periods, two dates, then the check box.
constexpr Column kColumns[] = {{"", 6},
                               {"Toques", 3},
                               {"N.Discar", 5},
                               {"Operadora", 4},
                               {"Tentativas", 3},
                               {"Nome da\nCampanha", 0},
                               {"Período 1", 9},
                               {"Período 2", 9},
                               {"Período 3", 9},
                               {"Data Inicial", 10},
                               {"Data Final", 10},
                               {"Discagem\npor Data", 0}};
// Index of the "Nome da\nCampanha" entry in kColumns; it must move with that entry.
constexpr int kNameColumn = 5;

// A column's width: its editors' or its caption's, the wider.
int columnWidth(const QWidget* on, int column) {
  const QFontMetrics metrics = on->fontMetrics();
  const Column& c = kColumns[column];
  int caption = 0;
  // A multi-line caption counts by its widest line.
  for (const QString& line : QString::fromUtf8(c.caption).split(QLatin1Char('\n')))
    caption = std::max(caption, metrics.horizontalAdvance(line));
  // With a digit 7 pixels wide, the "Toques" column is max(caption, 3 * 7 + 24 = 45) pixels.
  return std::max(caption, metrics.horizontalAdvance(QLatin1Char('0')) * c.digits + 24);
}

// Puts `widget` in `row` at the width of `column` (the name column stretches).
void addColumn(QHBoxLayout* row, int column, QWidget* widget) {
  if (column == kNameColumn) {
    // The name column gets a minimum width and stretch 1 instead of a fixed width, so it takes
    // whatever space the row has left.
    widget->setMinimumWidth(columnWidth(widget, column));
    row->addWidget(widget, 1);
  } else {
    widget->setFixedWidth(columnWidth(widget, column));
    row->addWidget(widget);
  }
}

QHBoxLayout* rowLayout(QWidget* block) {
  auto* row = new QHBoxLayout(block);
  row->setContentsMargins(4, 1, 4, 1);
  row->setSpacing(4);
  return row;
}

}  // namespace

// Uses the same rowLayout margins and addColumn widths as each block, so each caption sits over
// its column.
QWidget* ChannelDialingBlock::heading(QWidget* parent) {
  auto* heading = new QGroupBox(parent);
  heading->setFlat(true);
  auto* row = rowLayout(heading);
  for (int column = 0; column < static_cast<int>(std::size(kColumns)); ++column) {
    auto* label = new QLabel(QString::fromUtf8(kColumns[column].caption), heading);
    label->setAlignment(Qt::AlignCenter);
    addColumn(row, column, label);
  }
  return heading;
}

void ChannelDialingBlock::build() {
  setFlat(true);
  // The title is copied to the accessible name before it is cleared, so the block is still named
  // "Canal <n>".
  setAccessibleName(title());
  setTitle({});  // the row's first column says it
  auto* row = rowLayout(this);
  const auto line = [this](const char* base, const QString& label) {
    auto* edit = new QLineEdit(this);
    nameControl(edit, name(base), label, n_);
    return edit;
  };
  auto* title = new QLabel(QStringLiteral("Canal %1").arg(n_), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  // Item i reads i + 1, and the model's cbToques is compared with the item index.
  cbToques_ = new ChannelList({"1", "2", "3", "4", "5", "6", "7", "8", "9"}, this);
  nameControl(cbToques_, name("cbToques"), QStringLiteral("Toques"), n_);
  edLinha_ = line("edLinha", QStringLiteral("N.Discar"));
  edOperadora_ = line("edOperadora", QStringLiteral("Operadora"));
  edTenta_ = line("edTenta", QStringLiteral("Tentativas"));
  edNomeCampanha_ = line("edNomeCampanha", QStringLiteral("Nome da Campanha"));
  int column = 0;
  // Six widgets fill columns 0 to 5, leaving `column` at 6 for the first period.
  for (QWidget* w : std::initializer_list<QWidget*>{title, cbToques_, edLinha_, edOperadora_,
                                                    edTenta_, edNomeCampanha_}) {
    addColumn(row, column++, w);
  }

  for (int k = 1; k <= 3; ++k) {
    // k (1 to 3) goes into names and captions; i is the zero-based array index.
    const size_t i = static_cast<size_t>(k - 1);
    auto* period = new QWidget(this);
    auto* pair = new QHBoxLayout(period);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(2);
    for (bool start : {true, false}) {
      auto* edit = new QLineEdit(period);
      edit->setInputMask(kPeriodMask);
      // A maximum length of 5 matches the mask's hh:mm.
      edit->setMaxLength(5);
      // PeriodRef{start, k, n_} names the editor; periodLeft() passes the same triple to
      // periodNotice.
      nameControl(edit, PeriodRef{start, k, n_}.name(), periodCaption(start, k), n_);
      (start ? PerIni_ : PerFin_)[i] = edit;
      pair->addWidget(edit);
    }
    addColumn(row, column++, period);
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
  addColumn(row, column++, DataIni_);
  addColumn(row, column++, DataFim_);
  auto* restrict = new QWidget(this);
  auto* centred = new QHBoxLayout(restrict);
  centred->setContentsMargins(0, 0, 0, 0);
  DataDisca_ = new QCheckBox(restrict);
  nameControl(DataDisca_, name("DataDisca"), QStringLiteral("Discagem por Data"), n_);
  centred->addWidget(DataDisca_, 0, Qt::AlignCenter);
  // The check box's column is the last one, index 11, so `column` is not advanced after it.
  addColumn(row, column, restrict);
}

void ChannelDialingBlock::connectEditors() {
  SettingsEditors& ed = context_.editors;
  const int n = n_;
  const auto handler = [n](const char* base) {
    // For channel 3, handler("edLinha") gives "edLinhaC3Change"; this name labels any error sent
    // to the error handler.
    return QStringLiteral("%1C%2Change").arg(QLatin1String(base)).arg(n);
  };
  // Each slot calls the model inside context_.run, so an exception from a store write reaches the
  // error handler instead of escaping the slot.
  connect(cbToques_, &QComboBox::currentIndexChanged, this, [=, this, &ed](int index) {
    context_.run(handler("cbToques"), [&] { ed.cbToquesChange(n, index); });
  });
  // Connects one line edit to a SettingsEditors member-function pointer, so the four text editors
  // share one wiring.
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
    // The check box's handler name ends in Click rather than Change.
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
    // The value is read with its blanks as spaces, the form the model stores.
    const QString value = periodText(edit);
    context_.run(handler,
                 [&] { start ? ed.PerIniChange(k, n, value) : ed.PerFinChange(k, n, value); });
  });
  // The watcher is parented to the editor and is destroyed with it.
  edit->installEventFilter(new LeaveWatch(edit, [this, start, k] { periodLeft(start, k); }));
}

void ChannelDialingBlock::periodLeft(bool start, int k) {
  // `told` holds the notice last logged for this period: an unchanged notice is not logged again,
  // and an empty notice resets `told`, so the same notice is logged again after the period was
  // once valid.
  QString& told = (start ? iniNotice_ : finNotice_).at(static_cast<size_t>(k - 1));
  const QString notice = periodNotice(context_.editors, {start, k, n_});
  if (!notice.isEmpty() && notice != told) context_.log.AddMsg(notice);
  told = notice;
}

void ChannelDialingBlock::refresh() {
  const ChannelEditors& e = context_.editors.channel(n_);
  // Each widget is set only when it differs and with its signals blocked, so refresh() never calls
  // back into SettingsEditors.
  if (cbToques_->currentIndex() != e.cbToques) {
    const QSignalBlocker quiet(cbToques_);
    cbToques_->setCurrentIndex(e.cbToques);
  }
  setTextQuietly(edLinha_, e.edLinha);
  setTextQuietly(edOperadora_, e.edOperadora);
  setTextQuietly(edNomeCampanha_, e.edNomeCampanha);
  setTextQuietly(edTenta_, e.edTenta);
  // parseInt's result is tested as a truth value; attempts text it cannot read as a whole number
  // gets the mark.
  markInvalid(edTenta_, parseInt(e.edTenta)
                            ? QString()
                            : QStringLiteral("Tentativas não é um número inteiro: o canal "
                                             "discaria cada número sem limite de tentativas."));
  for (size_t i = 0; i < 3; ++i) {
    for (bool start : {true, false}) {
      QLineEdit* edit = (start ? PerIni_ : PerFin_)[i];
      const QString& value = (start ? e.PerIni : e.PerFin)[i];
      const QString shown = value.isEmpty() ? kBlankPeriod : value;
      // An empty model value shows as the blank mask, so an empty value against a blank editor
      // counts as no change.
      if (periodText(edit) != shown) {
        const QSignalBlocker quiet(edit);
        edit->setText(value);
      }
      // A period made only of spaces and colons is blank and is not marked; "  :  " is blank,
      // while "8 :3 " is not, and its mark depends on periodComplete.
      const bool blank = QString(value).remove(QLatin1Char(' ')).remove(QLatin1Char(':')).isEmpty();
      markInvalid(edit, blank || periodComplete(value)
                            ? QString()
                            : QStringLiteral("Hora inválida ou incompleta: o período não vale "
                                             "como digitado na próxima inicialização."));
    }
  }
  const auto setDate = [](QDateEdit* picker, const QDate& date) {
    // An invalid model date leaves the picker showing what it already shows.
    if (!date.isValid() || picker->date() == date) return;
    const QSignalBlocker quiet(picker);
    picker->setDate(date);
  };
  setDate(DataIni_, e.DataIni);
  setDate(DataFim_, e.DataFim);
  // The check box follows the model's DataDisca, with its toggled signal blocked while it changes.
  if (DataDisca_->isChecked() != e.DataDisca) {
    const QSignalBlocker quiet(DataDisca_);
    DataDisca_->setChecked(e.DataDisca);
  }
}

}  // namespace doruzudo

/*
 * Builds the "Opções" page as two columns of group boxes. Their widgets pass each operator edit to
 * a SettingsEditors handler through guarded(), so a failed settings write reaches dialogs_.error.
 * After a change the page shows the value held in editors_.general(), not what was typed, through
 * showText or refresh(). refresh() quietly writes every control from that model. It runs on
 * construction, on each show, and after recording and hot key changes. The speech group takes its
 * voice list, outputs and choice functions from OptionsSpeech.
 */
#include "dialer/shell/ui/options_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialer/shell/ui/control_names.h"
#include "dialer/shell/ui/hot_key_code.h"

namespace doruzudo {
namespace {

// "!90:00;1;_": the first hour digit may stay blank, the colon is fixed.
const QString kTimeMask = QStringLiteral("09:99;_");

// Sets the buddy so the label is associated with the control it names.
QLabel* caption(const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text);
  label->setBuddy(buddy);
  return label;
}

// Puts `text` into `editor` without running its change, keeping the caret.
void showText(QLineEdit* editor, const QString& text) {
  // A masked time editor is compared through maskedTime, so a stored " 9:30" equals the display
  // "_9:30". An unchanged text is not set again, since setting it would move the caret while the
  // operator types.
  const QString current =
      editor->inputMask().isEmpty() ? editor->text() : OptionsPage::maskedTime(*editor);
  if (current != text) setTextQuietly(editor, text);
}

}  // namespace

OptionsPage::OptionsPage(SettingsEditors& editors, OfficeDialogs dialogs, OptionsSpeech speech,
                         QWidget* parent)
    : QWidget(parent), editors_(editors), dialogs_(std::move(dialogs)), speech_(std::move(speech)) {
  setObjectName(QStringLiteral("OptionsPage"));
  setAccessibleName(QStringLiteral("Opções"));
  auto* left = new QVBoxLayout;
  left->addWidget(foldersGroup());
  left->addWidget(companyGroup());
  left->addWidget(startGroup());
  left->addWidget(hotKeyGroup());
  left->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(transferGroup());
  right->addWidget(recordingGroup());
  right->addWidget(speechGroup());
  right->addStretch();
  auto* columns = new QHBoxLayout(this);
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  // refresh() needs every control created above, since it dereferences all the widget pointers.
  refresh();
}

// `editor` is a reference to the caller's member pointer, which this call sets; `shown` names the
// GeneralEditors field whose stored value the editor displays.
QWidget* OptionsPage::folderEditor(QLineEdit*& editor, const QString& name, const QString& text,
                                   const QString& dialogTitle,
                                   void (SettingsEditors::*handler)(const QString&),
                                   QString GeneralEditors::*shown) {
  auto* box = new QWidget;
  auto* layout = new QGridLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  editor = named(new QLineEdit, name, text);
  auto* browse = named(new QToolButton, name + QStringLiteral("Dialog"),
                       QStringLiteral("Selecionar pasta, ") + text);
  browse->setText(QStringLiteral("..."));
  layout->addWidget(caption(text, editor), 0, 0, 1, 2);
  layout->addWidget(editor, 1, 0);
  layout->addWidget(browse, 1, 1);
  // A local copy of the pointer is captured, since the reference parameter would dangle once this
  // call returns.
  QLineEdit* e = editor;
  // A typed folder counts when the typing ends (Enter or leaving the editor),
  // not at every key: a half-typed path is no folder to connect to.
  connect(e, &QLineEdit::editingFinished, this,
          [this, e, handler, shown] { commitFolder(e, handler, shown, e->text()); });
  connect(browse, &QToolButton::clicked, this, [this, e, handler, shown, dialogTitle] {
    if (!dialogs_.folder) return;
    // The dialog starts at the editor's current text; an empty answer means cancelled and changes
    // nothing.
    const QString folder = dialogs_.folder(dialogTitle, e->text());
    if (!folder.isEmpty()) commitFolder(e, handler, shown, folder);
  });
  return box;
}

void OptionsPage::commitFolder(QLineEdit* editor, void (SettingsEditors::*handler)(const QString&),
                               QString GeneralEditors::*shown, const QString& folder) {
  // Example: "  /dados " is stored as "/dados". An empty or unchanged folder skips the handler,
  // and the editor is still reset to the stored folder, so a blanked editor shows the previous
  // path again.
  const QString trimmed = folder.trimmed();
  if (!trimmed.isEmpty() && trimmed != editors_.general().*shown) {
    guarded(dialogs_, editor->objectName(), [&] { (editors_.*handler)(trimmed); });
  }
  showText(editor, editors_.general().*shown);
}

QWidget* OptionsPage::foldersGroup() {
  auto* group = new QGroupBox(QStringLiteral("Caminhos"));
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(folderEditor(edPathBD_, QStringLiteral("edPathBD"),
                                 QStringLiteral("Caminho do banco de dados"),
                                 QStringLiteral("Selecione o Diretório do Banco de Dados"),
                                 &SettingsEditors::edPathBDChange, &GeneralEditors::edPathBD));
  layout->addWidget(folderEditor(edPathArquivos_, QStringLiteral("edPathArquivos"),
                                 QStringLiteral("Caminho para gravação dos arquivos de audio"),
                                 QStringLiteral("Selecione o Diretório das Gravações"),
                                 &SettingsEditors::edPathArquivosChange,
                                 &GeneralEditors::edPathArquivos));
  return group;
}

QLineEdit* OptionsPage::companyEditor(const QString& name, const QString& text,
                                      void (SettingsEditors::*handler)(const QString&),
                                      QString GeneralEditors::*shown) {
  auto* editor = named(new QLineEdit, name, QStringLiteral("Dados da Empresa, ") + text);
  // Every change not made by the page itself: typing, pasting, an assistive tool.
  connect(editor, &QLineEdit::textChanged, this, [this, editor, handler, shown](const QString& t) {
    // textChanged fires on each key, so every keystroke reaches the handler. showText sets the
    // text quietly, so writing the stored form back does not run this handler again.
    guarded(dialogs_, editor->objectName(), [&] { (editors_.*handler)(t); });
    showText(editor, editors_.general().*shown);  // shown in upper case
    // Emitted even when the write failed and the editor reverted.
    Q_EMIT companyChanged();
  });
  return editor;
}

QWidget* OptionsPage::companyGroup() {
  auto* group = new QGroupBox(QStringLiteral("Dados da Empresa"));
  auto* layout = new QGridLayout(group);
  edEmpresa_ = companyEditor(QStringLiteral("edEmpresa"), QStringLiteral("Linha 1"),
                             &SettingsEditors::edEmpresaChange, &GeneralEditors::edEmpresa);
  edContato_ = companyEditor(QStringLiteral("edContato"), QStringLiteral("Linha 2"),
                             &SettingsEditors::edContatoChange, &GeneralEditors::edContato);
  edTelefone_ = companyEditor(QStringLiteral("edTelefone"), QStringLiteral("Linha 3"),
                              &SettingsEditors::edTelefoneChange, &GeneralEditors::edTelefone);
  // Captions read Linha 1 to 3 by row, matching the accessible names given above.
  int row = 0;
  for (QLineEdit* e : {edEmpresa_, edContato_, edTelefone_}) {
    layout->addWidget(caption(QStringLiteral("Linha %1").arg(row + 1), e), row, 0);
    layout->addWidget(e, row++, 1);
  }
  return group;
}

QWidget* OptionsPage::startGroup() {
  auto* group = new QGroupBox(QStringLiteral("Opções de Inicialização"));
  auto* layout = new QVBoxLayout(group);
  cbIniciaWindows_ =
      named(new QCheckBox(QStringLiteral("Inicializa com o sistema")),
            QStringLiteral("cbIniciaWindows"), QStringLiteral("Inicializa com o sistema"));
  cbTipoInicio_ = named(new QCheckBox(QStringLiteral("Inicializa Minimizado")),
                        QStringLiteral("cbTipoInicio"), QStringLiteral("Inicializa Minimizado"));
  layout->addWidget(cbIniciaWindows_);
  layout->addWidget(cbTipoInicio_);
  // toggled also fires on setChecked from code, which is why refresh() blocks these check boxes'
  // signals.
  connect(cbIniciaWindows_, &QCheckBox::toggled, this, [this](bool on) {
    guarded(dialogs_, QStringLiteral("cbIniciaWindows"),
            [&] { editors_.cbIniciaWindowsClick(on); });
  });
  connect(cbTipoInicio_, &QCheckBox::toggled, this, [this](bool on) {
    guarded(dialogs_, QStringLiteral("cbTipoInicio"), [&] { editors_.cbTipoInicioClick(on); });
  });
  return group;
}

QWidget* OptionsPage::transferGroup() {
  auto* group = new QGroupBox(QStringLiteral("Bloqueio de Transferêcias por Horário"));
  auto* layout = new QGridLayout(group);
  layout->addWidget(new QLabel(QStringLiteral("Hora ini")), 0, 1);
  layout->addWidget(new QLabel(QStringLiteral("Hora Fim")), 0, 2);
  // Four periods, k from 1 to 4: the editors are named edHoraIni1 to edHoraFim4, the handlers get
  // k as is, and the arrays take k - 1.
  for (int k = 1; k <= 4; ++k) {
    const QString period = QStringLiteral("Período %1").arg(k);
    for (bool start : {true, false}) {
      auto* e =
          named(new QLineEdit,
                (start ? QStringLiteral("edHoraIni%1") : QStringLiteral("edHoraFim%1")).arg(k),
                period + (start ? QStringLiteral(", Hora ini") : QStringLiteral(", Hora Fim")));
      // The mask keeps the colon fixed and shows blanks as '_', which maskedTime turns into spaces
      // before storing.
      e->setInputMask(kTimeMask);
      e->setMaximumWidth(70);
      (start ? edHoraIni_ : edHoraFim_)[k - 1] = e;
      layout->addWidget(e, k, start ? 1 : 2);
      // Every key in a masked editor is stored at once through maskedTime, so a partly typed hour
      // reaches the handler with spaces in place of blanks.
      connect(e, &QLineEdit::textChanged, this, [this, e, k, start] {
        guarded(dialogs_, e->objectName(), [&] {
          start ? editors_.edHoraIniChange(k, maskedTime(*e))
                : editors_.edHoraFimChange(k, maskedTime(*e));
        });
      });
    }
    // Added after both editors of the row exist, since the caption's buddy is the start editor.
    layout->addWidget(caption(period, edHoraIni_[k - 1]), k, 0);
  }
  layout->setColumnStretch(3, 1);
  return group;
}

QString OptionsPage::maskedTime(const QLineEdit& editor) {
  // displayText, not text, keeps the mask's colon and blank positions. Example: an hour with its
  // first digit blank shows "_9:30" and returns " 9:30".
  QString text = editor.displayText();
  text.replace(QLatin1Char('_'), QLatin1Char(' '));
  return text;
}

QWidget* OptionsPage::recordingGroup() {
  auto* group = new QGroupBox(QStringLiteral("Gravação"));
  auto* layout = new QHBoxLayout(group);
  auto* types = named(new QGroupBox(QStringLiteral("Tipo de Arquivo")),
                      QStringLiteral("rgTipoArquivo"), QStringLiteral("Tipo de Arquivo"));
  auto* typeLayout = new QHBoxLayout(types);
  auto* buttons = new QButtonGroup(types);
  const QString items[] = {QStringLiteral("Wave"), QStringLiteral("MP3")};
  for (int i = 0; i < 2; ++i) {
    rgTipoArquivo_[i] =
        named(new QRadioButton(items[i]), QStringLiteral("rgTipoArquivo") + items[i], items[i]);
    buttons->addButton(rgTipoArquivo_[i], i);
    typeLayout->addWidget(rgTipoArquivo_[i]);
  }
  // idToggled fires for the button turned off as well as the one turned on; only the checked one
  // is passed on.
  connect(buttons, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
    if (!checked) return;
    // The handler's bool result says the choice was refused. When guarded catches a settings error
    // it returns false, so no refusal message is shown.
    recordingChanged(guarded(dialogs_, QStringLiteral("rgTipoArquivo"),
                             [&] { return editors_.rgTipoArquivoClick(index); }));
  });
  cbSampleRate_ =
      named(new QComboBox, QStringLiteral("cbSampleRate"), QStringLiteral("Taxa de amostragem"));
  // Item indexes follow kSampleRates, and the index itself is what the handler receives and
  // refresh() restores.
  for (int rate : kSampleRates) cbSampleRate_->addItem(QStringLiteral("%1Hz").arg(rate));
  // activated fires only on the operator's choice, so refresh() setting the index does not come
  // back here.
  connect(cbSampleRate_, &QComboBox::activated, this, [this](int index) {
    recordingChanged(guarded(dialogs_, QStringLiteral("cbSampleRate"),
                             [&] { return editors_.cbSampleRateChange(index); }));
  });
  auto* rate = new QVBoxLayout;
  rate->addWidget(caption(QStringLiteral("Taxa de amostragem"), cbSampleRate_));
  rate->addWidget(cbSampleRate_);
  rate->addWidget(new QLabel(QStringLiteral("Vale a partir da próxima inicialização.")));
  layout->addWidget(types);
  layout->addLayout(rate);
  return group;
}

void OptionsPage::recordingChanged(bool refused) {
  // refresh() runs first, so a refused combination is already undone on screen when the message
  // shows.
  refresh();
  if (refused && dialogs_.message) dialogs_.message(kMp3RateRefused, QString());
}

QWidget* OptionsPage::speechGroup() {
  auto* group = new QGroupBox(QStringLiteral("Voz"));
  auto* layout = new QGridLayout(group);
  cbVoices_ = named(new QComboBox, QStringLiteral("cbVoices"), QStringLiteral("Vozes"));
  // speech_.voices fills cbVoices_ in order, so the combo index is the voice's index.
  for (const VoiceEntry& v : speech_.voices) cbVoices_->addItem(v.description);
  connect(cbVoices_, &QComboBox::activated, this, [this](int index) {
    if (index < 0 || index >= static_cast<int>(speech_.voices.size()) || !speech_.chooseVoice)
      return;
    guarded(dialogs_, QStringLiteral("cbVoices"),
            [&] { speech_.chooseVoice(speech_.voices[index]); });
  });
  cbAudio_ =
      named(new QComboBox, QStringLiteral("cbAudio"), QStringLiteral("Saídas de áudio dos canais"));
  cbAudio_->addItems(speech_.outputs);
  auto* audioNote =
      new QLabel(QStringLiteral("A voz de cada canal fala na linha do próprio canal."));
  audioNote->setObjectName(QStringLiteral("lbAudioNote"));
  audioNote->setWordWrap(true);
  cbAudio2_ =
      named(new QComboBox, QStringLiteral("cbAudio2"), QStringLiteral("Saída da voz de teste"));
  // The first item carries an empty string as data; choosing it passes that empty device name to
  // chooseTestOutput for the system default.
  cbAudio2_->addItem(QStringLiteral("Saída padrão do sistema"), QString());
  for (const QString& output : speech_.outputs) cbAudio2_->addItem(output, output);
  connect(cbAudio2_, &QComboBox::activated, this, [this](int index) {
    if (speech_.chooseTestOutput) speech_.chooseTestOutput(cbAudio2_->itemData(index).toString());
  });
  layout->addWidget(caption(QStringLiteral("Vozes"), cbVoices_), 0, 0);
  layout->addWidget(cbVoices_, 0, 1);
  layout->addWidget(caption(QStringLiteral("Saídas de áudio dos canais"), cbAudio_), 1, 0);
  layout->addWidget(cbAudio_, 1, 1);
  layout->addWidget(audioNote, 2, 1);
  layout->addWidget(caption(QStringLiteral("Saída da voz de teste"), cbAudio2_), 3, 0);
  layout->addWidget(cbAudio2_, 3, 1);
  layout->setColumnStretch(1, 1);
  return group;
}

QWidget* OptionsPage::hotKeyGroup() {
  auto* group = new QGroupBox(QStringLiteral("Retorno modo Oculto"));
  auto* layout = new QGridLayout(group);
  HotKey1_ =
      named(new QKeySequenceEdit, QStringLiteral("HotKey1"), QStringLiteral("Teclas de Atalho"));
  // The placeholder goes on the QLineEdit inside the QKeySequenceEdit; if none is found the field
  // keeps no placeholder.
  if (auto* field = HotKey1_->findChild<QLineEdit*>()) {
    field->setPlaceholderText(QStringLiteral("Pressione as teclas"));
  }
  // editingFinished comes once the operator stops typing the sequence, so the code is read from
  // the finished sequence.
  connect(HotKey1_, &QKeySequenceEdit::editingFinished, this, [this] { hotKeyEdited(); });
  layout->addWidget(caption(QStringLiteral("Teclas de Atalho"), HotKey1_), 0, 0);
  layout->addWidget(HotKey1_, 0, 1);
  layout->addWidget(new QLabel(QStringLiteral("Vale a partir da próxima inicialização.")), 1, 1);
  return group;
}

void OptionsPage::hotKeyEdited() {
  const QKeySequence typed = HotKey1_->keySequence();
  if (!typed.isEmpty()) {
    // Only the first combination of the sequence is kept; a code of 0 means the key has none, and
    // nothing is stored.
    if (const int code = codeOfQtKey(typed[0]); code != 0) {
      guarded(dialogs_, QStringLiteral("HotKey1"), [&] { editors_.HotKey1Change(code); });
    }
  }
  refresh();  // the one combination stored, or the previous one
}

void OptionsPage::refresh() {
  const GeneralEditors& g = editors_.general();
  showText(edPathBD_, g.edPathBD);
  showText(edPathArquivos_, g.edPathArquivos);
  showText(edEmpresa_, g.edEmpresa);
  showText(edContato_, g.edContato);
  showText(edTelefone_, g.edTelefone);
  // Signals are blocked while the check boxes, radio buttons, rate and hot key are set, so showing
  // stored values is not taken for an edit and written back.
  const QSignalBlocker blockStart(cbIniciaWindows_), blockHidden(cbTipoInicio_);
  cbIniciaWindows_->setChecked(g.cbIniciaWindows);
  cbTipoInicio_->setChecked(g.cbTipoInicio);
  for (int k = 0; k < 4; ++k) {
    showText(edHoraIni_[k], g.edHoraIni[k]);
    showText(edHoraFim_[k], g.edHoraFim[k]);
  }
  const QSignalBlocker blockWave(rgTipoArquivo_[0]), blockMp3(rgTipoArquivo_[1]);
  // An rgTipoArquivo outside 0 and 1 leaves both radio buttons as they were.
  if (g.rgTipoArquivo == 0 || g.rgTipoArquivo == 1)
    rgTipoArquivo_[g.rgTipoArquivo]->setChecked(true);
  {
    const QSignalBlocker block(cbSampleRate_);
    cbSampleRate_->setCurrentIndex(g.cbSampleRate);
  }
  const QSignalBlocker block(HotKey1_);
  const auto key = HotKeyCode::fromCode(g.HotKey);
  // A stored code with no known key clears the editor.
  HotKey1_->setKeySequence(key ? QKeySequence(qtKeyOf(*key)) : QKeySequence());
}

void OptionsPage::showEvent(QShowEvent* event) {
  refresh();  // what the start-up or another page stored meanwhile
  QWidget::showEvent(event);
}

}  // namespace doruzudo

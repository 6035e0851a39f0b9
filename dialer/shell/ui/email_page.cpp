/*
 * Builds the "E-mail" settings page and keeps its controls and the SettingsEditors model in step.
 * Every editor and check box passes the user's change to its SettingsEditors handler inside
 * guarded, under the control's objectName, and each editor then shows the model's value back.
 * refresh copies editors_.general() into the controls with signals blocked; it runs at
 * construction and on every show. sendTest builds MailSettings from the texts on the page, checks
 * the port, disables the button and hands the settings to MailSender; the outcome reaches
 * showOutcome only while the page still exists.
 */
#include "dialer/shell/ui/email_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/text_forms.h"
#include "dialer/shell/ui/control_names.h"

namespace doruzudo {
namespace {

// The password editor echoes every typed character as "*".
class StarEchoStyle final : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    // Only the password character is replaced; every other hint comes from the base style.
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

}  // namespace

EmailPage::EmailPage(SettingsEditors& editors, MailSender& mail, OfficeDialogs dialogs,
                     QWidget* parent)
    : QWidget(parent), editors_(editors), mail_(mail), dialogs_(std::move(dialogs)) {
  setObjectName(QStringLiteral("EmailPage"));
  setAccessibleName(QStringLiteral("E-mail"));

  auto* options = new QGroupBox(QStringLiteral("Opções de envio"));
  auto* optionsLayout = new QVBoxLayout(options);
  cbSendMail_ = box(QStringLiteral("cbSendMail"), QStringLiteral("Habilitar envio de e-mails"),
                    &SettingsEditors::cbSendMailClick);
  cbFimCampanha_ =
      box(QStringLiteral("cbFimCampanha"), QStringLiteral("Mensagem de fim de campanha"),
          &SettingsEditors::cbFimCampanhaClick);
  cbInicioCampanha_ =
      box(QStringLiteral("cbInicioCampanha"), QStringLiteral("Mensagem de campanha iniciada"),
          &SettingsEditors::cbInicioCampanhaClick);
  cbPausaCampanha_ =
      box(QStringLiteral("cbPausaCampanha"), QStringLiteral("Mensagem de campanha pausada"),
          &SettingsEditors::cbPausaCampanhaClick);
  for (QCheckBox* b : {cbSendMail_, cbFimCampanha_, cbInicioCampanha_, cbPausaCampanha_})
    optionsLayout->addWidget(b);
  optionsLayout->addStretch();

  auto* account = new QGroupBox(QStringLiteral("Conta SMTP"));
  auto* grid = new QGridLayout(account);
  edSendTo_ = textEditor(QStringLiteral("edSendTo"), QStringLiteral("Enviar para:"),
                         &SettingsEditors::edSendToChange, &GeneralEditors::edSendTo);
  edUserSMTP_ = textEditor(QStringLiteral("edUserSMTP"), QStringLiteral("Usuário SMTP"),
                           &SettingsEditors::edUserSMTPChange, &GeneralEditors::edUserSMTP);
  edSenhaSMTP_ = textEditor(QStringLiteral("edSenhaSMTP"), QStringLiteral("Senha SMTP"),
                            &SettingsEditors::edSenhaSMTPChange, &GeneralEditors::edSenhaSMTP);
  edSenhaSMTP_->setEchoMode(QLineEdit::Password);
  auto* stars = new StarEchoStyle;
  // QWidget::setStyle does not take ownership, so parenting the style to the editor deletes it
  // together with the editor.
  stars->setParent(edSenhaSMTP_);
  edSenhaSMTP_->setStyle(stars);
  edServerSMTP_ = textEditor(QStringLiteral("edServerSMTP"), QStringLiteral("Servidor SMTP"),
                             &SettingsEditors::edServerSMTPChange, &GeneralEditors::edServerSMTP);
  edPortaSMTP_ = textEditor(QStringLiteral("edPortaSMTP"), QStringLiteral("Porta"),
                            &SettingsEditors::edPortaSMTPChange, &GeneralEditors::edPortaSMTP);
  edCertSMTP_ = textEditor(QStringLiteral("edCertSMTP"),
                           QStringLiteral("Certificado do servidor (arquivo PEM)"),
                           &SettingsEditors::edCertSMTPChange, &GeneralEditors::edCertSMTP);
  cbAutenticaSeguro_ =
      box(QStringLiteral("cbAutenticaSeguro"), QStringLiteral("Autenticação Segura"),
          &SettingsEditors::cbAutenticaSeguroClick);
  auto* browse = named(new QToolButton, QStringLiteral("edCertSMTPDialog"),
                       QStringLiteral("Selecionar certificado do servidor"));
  browse->setText(QStringLiteral("..."));
  connect(browse, &QToolButton::clicked, this, [this] {
    // With no file dialog set, the button does nothing; an empty result, such as a cancelled
    // dialog, stores nothing.
    if (!dialogs_.openFile) return;
    const QString file = dialogs_.openFile(QStringLiteral("Certificado do servidor SMTP"),
                                           QStringLiteral("Certificados (*.pem *.crt);;"
                                                          "Todos Arquivos (*)"));
    if (file.isEmpty()) return;
    store(edCertSMTP_, &SettingsEditors::edCertSMTPChange, file);
    // The editor shows what the model kept. The blocked signal keeps textChanged from storing the
    // same text a second time.
    setTextQuietly(edCertSMTP_, editors_.general().edCertSMTP);
  });
  int row = 0;
  // Each editor's caption label reuses its accessible name and has the editor as its buddy. Rows:
  // five editors in rows 0 to 4, Autenticação Segura in 5, the certificate editor and browse
  // button in 6, the note in 7.
  for (QLineEdit* e : {edSendTo_, edUserSMTP_, edSenhaSMTP_, edServerSMTP_, edPortaSMTP_}) {
    auto* label = new QLabel(e->accessibleName());
    label->setBuddy(e);
    grid->addWidget(label, row, 0);
    // The editors span columns 1 and 2; only the certificate editor stops at column 1 to leave
    // room for the browse button.
    grid->addWidget(e, row++, 1, 1, 2);
  }
  grid->addWidget(cbAutenticaSeguro_, row++, 1, 1, 2);
  auto* certLabel = new QLabel(edCertSMTP_->accessibleName());
  certLabel->setBuddy(edCertSMTP_);
  grid->addWidget(certLabel, row, 0);
  grid->addWidget(edCertSMTP_, row, 1);
  grid->addWidget(browse, row++, 2);
  auto* note = new QLabel(
      QStringLiteral("Com \"Autenticação Segura\" a conexão é cifrada desde o início (SMTPS). "
                     "Sem ela, a conexão passa a ser cifrada (STARTTLS) quando o servidor "
                     "oferece; com um usuário, a senha só sai cifrada, e um servidor sem "
                     "STARTTLS é recusado. O certificado do servidor é sempre verificado; o "
                     "arquivo acima serve para um servidor que assina o próprio certificado."));
  note->setObjectName(QStringLiteral("lbStartTls"));
  note->setWordWrap(true);
  grid->addWidget(note, row++, 0, 1, 3);
  grid->setColumnStretch(1, 1);

  AdvGlowButton2_ = named(new QPushButton(QStringLiteral("Teste de Envio")),
                          QStringLiteral("AdvGlowButton2"), QStringLiteral("Teste de Envio"));
  auto* AdvGlowButton5 = named(new QPushButton(QStringLiteral("Limpar")),
                               QStringLiteral("AdvGlowButton5"), QStringLiteral("Limpar"));
  connect(AdvGlowButton2_, &QPushButton::clicked, this, [this] { sendTest(); });
  connect(AdvGlowButton5, &QPushButton::clicked, this, [this] { clear(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(AdvGlowButton2_);
  buttons->addWidget(AdvGlowButton5);

  auto* columns = new QHBoxLayout;
  columns->addWidget(options, 1);
  columns->addWidget(account, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addLayout(buttons);
  layout->addStretch();
  // Must come last: refresh dereferences every control field.
  refresh();
}

// The editor stores the text through `handler`, then shows the model field `shown`, which may
// differ from what was typed. setTextQuietly blocks signals, so this second write does not
// re-enter the lambda, and the caret stays put.
QLineEdit* EmailPage::textEditor(const QString& name, const QString& caption,
                                 void (SettingsEditors::*handler)(const QString&),
                                 QString GeneralEditors::*shown) {
  auto* editor = named(new QLineEdit, name, caption);
  // Every change not made by the page itself: typing, pasting, an assistive tool.
  connect(editor, &QLineEdit::textChanged, this, [this, editor, handler, shown](const QString& t) {
    store(editor, handler, t);
    setTextQuietly(editor, editors_.general().*shown);  // "Enviar para:" in lower case
  });
  return editor;
}

QCheckBox* EmailPage::box(const QString& name, const QString& caption,
                          void (SettingsEditors::*handler)(bool)) {
  auto* b = named(new QCheckBox(caption), name, caption);
  // toggled also fires on setChecked, which is why refresh and clear block these boxes first.
  // `name` is captured by value because the lambda outlives the call.
  connect(b, &QCheckBox::toggled, this, [this, name, handler](bool on) {
    guarded(dialogs_, name, [&] { (editors_.*handler)(on); });
  });
  return b;
}

void EmailPage::store(QLineEdit* editor, void (SettingsEditors::*handler)(const QString&),
                      const QString& text) {
  // The editor's objectName is the name guarded receives, as for the check boxes.
  guarded(dialogs_, editor->objectName(), [&] { (editors_.*handler)(text); });
}

void EmailPage::refresh() {
  const GeneralEditors& g = editors_.general();
  setTextQuietly(edSendTo_, g.edSendTo);
  setTextQuietly(edUserSMTP_, g.edUserSMTP);
  setTextQuietly(edSenhaSMTP_, g.edSenhaSMTP);
  setTextQuietly(edServerSMTP_, g.edServerSMTP);
  setTextQuietly(edPortaSMTP_, g.edPortaSMTP);
  setTextQuietly(edCertSMTP_, g.edCertSMTP);
  // The blockers last to the end of the function. Without them, each setChecked would pass the
  // model's own value back through its click handler.
  const QSignalBlocker b1(cbSendMail_), b2(cbFimCampanha_), b3(cbInicioCampanha_),
      b4(cbPausaCampanha_), b5(cbAutenticaSeguro_);
  cbSendMail_->setChecked(g.cbSendMail);
  cbFimCampanha_->setChecked(g.cbFimCampanha);
  cbInicioCampanha_->setChecked(g.cbInicioCampanha);
  cbPausaCampanha_->setChecked(g.cbPausaCampanha);
  cbAutenticaSeguro_->setChecked(g.cbAutenticaSeguro);
}

void EmailPage::sendTest() {
  // Because sendTest is public, a call while a test is still running returns here instead of
  // starting a second one.
  if (!AdvGlowButton2_->isEnabled()) return;
  MailSettings settings;
  // The recipient is sent in lower case. Host and certificate path are trimmed; user and password
  // go exactly as typed.
  settings.sendTo = edSendTo_->text().toLower();
  settings.account.host = edServerSMTP_->text().trimmed();
  settings.account.user = edUserSMTP_->text();
  settings.account.password = edSenhaSMTP_->text();
  settings.account.secure = cbAutenticaSeguro_->isChecked();
  settings.account.trustedCertificate = edCertSMTP_->text().trimmed();
  // Whether a password may go without TLS to a server on this machine is
  // stored only (SenhaSemTLSLocal), as for every notice.
  if (const auto stored = readMailSettings(editors_.store())) {
    settings.account.plainLoginLocal = stored->account.plainLoginLocal;
  }
  const auto port = parseInt(edPortaSMTP_->text().trimmed());
  // "abc", "0" and "70000" are all rejected. The message quotes the untrimmed text, and the button
  // stays enabled because it has not been disabled yet.
  if (!port || *port < 1 || *port > 65535) {
    showOutcome(
        {false,
         {mail_texts::kTestError},
         QStringLiteral("A porta '%1' não é um número de porta.").arg(edPortaSMTP_->text())});
    return;
  }
  settings.account.port = *port;
  AdvGlowButton2_->setEnabled(false);
  // The callback may come after the page is destroyed; the QPointer is then null and the outcome
  // is dropped.
  QPointer<EmailPage> self(this);
  mail_.sendTest(settings, [self](const MailTestOutcome& outcome) {
    if (self) self->showOutcome(outcome);
  });
}

void EmailPage::showOutcome(const MailTestOutcome& outcome) {
  // Re-enabled before the messages are shown, so a later sendTest is accepted again.
  AdvGlowButton2_->setEnabled(true);
  for (const QString& message : outcome.messages) {
    // The failure reason goes with each message only when the mail was not sent. With no message
    // dialog set, the messages are dropped, but testEnded is still emitted.
    if (dialogs_.message) dialogs_.message(message, outcome.sent ? QString() : outcome.reason);
  }
  Q_EMIT testEnded(outcome.sent);
}

void EmailPage::clear() {
  {
    // The blockers end with this scope. While clearing, the editors' textChanged and the box's
    // toggled handlers do not run, so nothing is stored half-cleared.
    const QSignalBlocker b1(edSendTo_), b2(edUserSMTP_), b3(edServerSMTP_), b4(edSenhaSMTP_),
        b5(edPortaSMTP_), b6(cbAutenticaSeguro_);
    // The certificate editor and the notice check boxes are left as they are; only the account is
    // emptied and the port reset to 25.
    for (QLineEdit* e : {edSendTo_, edUserSMTP_, edServerSMTP_, edSenhaSMTP_}) e->clear();
    edPortaSMTP_->setText(QStringLiteral("25"));
    cbAutenticaSeguro_->setChecked(false);
  }
  // Each value is stored explicitly through guarded under its control's name. Unlike typing, the
  // editors are not refilled from the model afterwards.
  store(edSendTo_, &SettingsEditors::edSendToChange, QString());
  store(edUserSMTP_, &SettingsEditors::edUserSMTPChange, QString());
  store(edServerSMTP_, &SettingsEditors::edServerSMTPChange, QString());
  store(edSenhaSMTP_, &SettingsEditors::edSenhaSMTPChange, QString());
  store(edPortaSMTP_, &SettingsEditors::edPortaSMTPChange, QStringLiteral("25"));
  guarded(dialogs_, QStringLiteral("cbAutenticaSeguro"),
          [&] { editors_.cbAutenticaSeguroClick(false); });
  edSendTo_->setFocus();
}

void EmailPage::showEvent(QShowEvent* event) {
  refresh();  // what the start-up or another page stored meanwhile
  QWidget::showEvent(event);
}

}  // namespace doruzudo

// EmailPage: the page "E-mail": the notice options, the SMTP account, and
// "Teste de Envio", which sends the test message with the texts on the page
// (not the stored ones) on the mail worker thread, the button disabled until
// the outcome is shown; "Limpar" empties the account.
//
// Beside the stored values of the program this page shows CertSMTP, the PEM
// certificate of an office server that signs its own, and says that an
// account without "Autenticação Segura" encrypts with STARTTLS, its password
// going out only over TLS (SenhaSemTLSLocal, not on the page, lets it log in
// without TLS to a server on this machine).
//
// Threads: main thread only.
#pragma once

#include <QWidget>

#include "dialer/campaigns/mail_sender.h"
#include "dialer/shell/settings_editors.h"
#include "dialer/shell/ui/office_message.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace doruzudo {

class EmailPage final : public QWidget {
  Q_OBJECT

 public:
  EmailPage(SettingsEditors& editors, MailSender& mail, OfficeDialogs dialogs,
            QWidget* parent = nullptr);

  // Shows the model's contents again (after the start-up filled it).
  void refresh();
  // AdvGlowButton2Click and AdvGlowButton5Click.
  void sendTest();
  void clear();

 protected:
  void showEvent(QShowEvent* event) override;

 Q_SIGNALS:
  // The test's outcome was shown and the button enabled again.
  void testEnded(bool sent);

 private:
  QLineEdit* textEditor(const QString& name, const QString& caption,
                        void (SettingsEditors::*handler)(const QString&),
                        QString GeneralEditors::*shown);
  QCheckBox* box(const QString& name, const QString& caption,
                 void (SettingsEditors::*handler)(bool));
  void store(QLineEdit* editor, void (SettingsEditors::*handler)(const QString&),
             const QString& text);
  void showOutcome(const MailTestOutcome& outcome);

  SettingsEditors& editors_;
  MailSender& mail_;
  OfficeDialogs dialogs_;
  QLineEdit* edSendTo_ = nullptr;
  QLineEdit* edUserSMTP_ = nullptr;
  QLineEdit* edSenhaSMTP_ = nullptr;
  QLineEdit* edServerSMTP_ = nullptr;
  QLineEdit* edPortaSMTP_ = nullptr;
  QLineEdit* edCertSMTP_ = nullptr;
  QCheckBox* cbSendMail_ = nullptr;
  QCheckBox* cbFimCampanha_ = nullptr;
  QCheckBox* cbInicioCampanha_ = nullptr;
  QCheckBox* cbPausaCampanha_ = nullptr;
  QCheckBox* cbAutenticaSeguro_ = nullptr;
  QPushButton* AdvGlowButton2_ = nullptr;
};

}  // namespace doruzudo

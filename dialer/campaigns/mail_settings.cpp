/*
 * Reads the SMTP account and notice options from a settings key into plain values, and reports
 * failures as results rather than exceptions. readMailSettings gathers every value and stops at
 * the first port or option that does not parse. readMailOption and readMailServer read one value
 * each and turn every failure into off or nullopt. The two helpers in the anonymous namespace are
 * shared by these readers.
 */
#include "dialer/campaigns/mail_settings.h"

#include "common/text_forms.h"

namespace doruzudo {
namespace {

// A port stored as text ("25", as the page writes it) or as an integer.
Result<int> readPort(const SettingsKey& key) {
  const auto stored = key.value(QStringLiteral("PortaSMTP"));
  std::optional<int> port;
  // An integer value is taken as is and a text one is parsed; any other type leaves port empty and
  // fails. The range check rejects 0 and 65536, for example.
  if (stored && stored->type == ValueType::Integer) port = stored->integer;
  if (stored && stored->type == ValueType::Text) port = parseInt(stored->text);
  if (!port || *port < 1 || *port > 65535) {
    return Result<int>::Error(QStringLiteral("PortaSMTP '%1' is not a port number")
                                  .arg(stored ? stored->text : QString()));
  }
  return *port;
}

// An absent option is off; a present one must be a Boolean text.
Result<bool> readOption(const SettingsKey& key, const QString& name) {
  // An absent option is off, but a present one that parseBool rejects is an error, not off.
  if (!key.valueExists(name)) return false;
  const QString text = key.readString(name);
  const auto value = parseBool(text);
  if (!value)
    return Result<bool>::Error(QStringLiteral("%1 '%2' is not a Boolean").arg(name, text));
  return *value;
}

}  // namespace

Result<MailSettings> readMailSettings(SettingsStore& store, const QString& keyPath) {
  try {
    const auto key = store.openKey(keyPath);
    if (!key) return Result<MailSettings>::Error(QStringLiteral("no settings key %1").arg(keyPath));
    MailSettings s;
    // Lower-cased, so mixed-case addresses typed into SendTo reach RCPT TO in lower case.
    s.sendTo = key->readString(QStringLiteral("SendTo")).toLower();
    s.account.host = key->readString(QStringLiteral("ServerSMTP")).trimmed();
    s.account.user = key->readString(QStringLiteral("UserSMTP"));
    s.account.password = key->readString(QStringLiteral("SenhaSMTP"));
    s.account.trustedCertificate = key->readString(QStringLiteral("CertSMTP")).trimmed();
    const auto port = readPort(*key);
    if (!port) return port.status();
    s.account.port = *port;
    const auto secure = readOption(*key, QStringLiteral("AuthSeguro"));
    if (!secure) return secure.status();
    s.account.secure = *secure;
    const auto plainLocal = readOption(*key, QStringLiteral("SenhaSemTLSLocal"));
    if (!plainLocal) return plainLocal.status();
    s.account.plainLoginLocal = *plainLocal;
    return s;
  } catch (const SettingsError& e) {
    return Result<MailSettings>::Error(e.message());
  }
}

bool readMailOption(SettingsStore& store, const QString& name, const QString& keyPath) {
  try {
    const auto key = store.openKey(keyPath);
    if (!key) return false;
    const auto value = readOption(*key, name);
    // An option that is present but not a Boolean reads as off here, whereas readMailSettings
    // would fail on it.
    return value.ok() && *value;
  } catch (const SettingsError&) {
    return false;
  }
}

std::optional<QString> readMailServer(SettingsStore& store, const QString& keyPath) {
  try {
    const auto key = store.openKey(keyPath);
    if (!key) return std::nullopt;
    return key->readString(QStringLiteral("ServerSMTP")).trimmed();
  } catch (const SettingsError&) {
    return std::nullopt;
  }
}

}  // namespace doruzudo

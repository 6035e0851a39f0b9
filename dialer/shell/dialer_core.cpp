/*
 * Implements the windowless dialer core. The constructor connects the settings editors' hooks to
 * the optional Services callbacks and sends every error that escapes the scheduler to EventoErro.
 * FormCreate runs the start-up steps. When a strict read fails, it records the value's name in
 * stoppedAt, sends an admin notice and writes an error line, and it refreshes the editors on every
 * way out. The read helpers go through the key opened at start-up and turn any SettingsError into
 * a StartupReadError naming the value being read.
 */
#include "dialer/shell/dialer_core.h"

#include "common/text_forms.h"
#include "dialer/shell/autostart.h"

namespace doruzudo {

DialerCore::DialerCore(Scheduler& scheduler, EventLog& log, SettingsStore& store, Folders folders,
                       Services services)
    : scheduler_(scheduler),
      log_(log),
      store_(store),
      folders_(std::move(folders)),
      services_(std::move(services)) {
  // Each hook forwards only when the matching service is set, so an edit made before a subsystem
  // exists does nothing instead of calling an empty std::function.
  SettingsEditors::Hooks hooks;
  hooks.setRingCount = [this](int n, int rings) {
    if (services_.ringsEdited) services_.ringsEdited(n, rings);
  };
  hooks.applyRate = [this](int n, int rate) {
    if (services_.applyRate) services_.applyRate(n, rate);
  };
  hooks.applyVolume = [this](int n, int volume) {
    if (services_.applyVolume) services_.applyVolume(n, volume);
  };
  hooks.writeAutostart = [this](bool on) {
    writeAutostartEntry(folders_.autostart, folders_.programFile(QStringLiteral("doruzudo")), on);
  };
  // values_ is updated before the folders are rebuilt. The folders are rebuilt for the date fixed
  // at start-up, not the current date, and only then is the service told.
  hooks.recordingsRootChanged = [this](const QString& root) {
    values_.RecordingsRoot = root;
    values_.today = CriaPasta(root, QDate(values_.TodayYear, values_.TodayMonth, values_.TodayDay));
    if (services_.recordingsRootChanged) services_.recordingsRootChanged();
  };
  hooks.reconnectDatabase = [this](const QString& folder) {
    if (services_.reconnectDatabase) services_.reconnectDatabase(folder);
  };
  editors_ = std::make_unique<SettingsEditors>(store_, channels_, general_, std::move(hooks));
  // Every error that escapes a timer or continuation ends up here.
  scheduler_.setErrorSink([this](const QString& handler, const std::exception* e) {
    // A throw that is not a std::exception arrives with a null pointer and is reported as "unknown
    // error".
    EventoErro(handler, e ? QString::fromUtf8(e->what()) : QStringLiteral("unknown error"));
  });
}

DialerCore::~DialerCore() {
  // The sink captures this, so it is cleared here and the scheduler keeps no callback into a
  // destroyed core.
  scheduler_.setErrorSink(nullptr);
}

void DialerCore::EventoErro(const QString& sender, const QString& message) {
  // Every exception is swallowed so the error handler can never throw back into the scheduler or
  // the start-up.
  try {
    // Keeps the message up to and including its first CR, e.g. "falha\rdetalhe" becomes "falha\r".
    // A message with no CR is kept whole.
    const int cr = message.indexOf(QLatin1Char('\r'));
    const QString first = cr >= 0 ? message.left(cr + 1) : message;
    const QDateTime now = scheduler_.now();
    const QString line = formatDate(now.date()) + QLatin1Char(' ') + formatTime(now.time()) +
                         QLatin1Char(' ') + first + QStringLiteral(" - Controle: ") +
                         focusedControl_;
    if (services_.errorOutput) services_.errorOutput(line);
  } catch (...) {
  }
}

bool DialerCore::FormCreate() {
  struct EditorsFilled {  // the pages show whatever the start-up got to
    SettingsEditors& editors;
    // Because notify runs in a destructor, it also runs when runSteps throws something neither
    // catch clause takes.
    ~EditorsFilled() { editors.notify(0); }
  } filled{*editors_};
  try {
    runSteps();
    return true;
  } catch (const StartupReadError& e) {
    // Only a failed strict read records stoppedAt_. Any other std::exception returns false and
    // leaves it as it was.
    stoppedAt_ = e.valueName();
    if (services_.adminNotice) {
      services_.adminNotice(
          QStringLiteral("doruzudo: start-up stopped at the setting '%1' (%2); set it with "
                         "'doruzudo-admin settings set' or import share/defaults.reg")
              .arg(e.valueName(), e.message()));
    }
    EventoErro(QStringLiteral("FormCreate"), e.message());
  } catch (const std::exception& e) {
    EventoErro(QStringLiteral("FormCreate"), QString::fromUtf8(e.what()));
  }
  return false;
}

void DialerCore::FormDestroy() {
  if (services_.shutdown) services_.shutdown();
}

// --- reads through the key opened at start-up ----------------------------------

namespace {
template <typename Fn>
auto strict(const QString& name, Fn&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (const StartupReadError&) {
    throw;
  } catch (const SettingsError& e) {
    throw StartupReadError(name, e.message());
  }
}
}  // namespace

QString DialerCore::readText(const QString& name) {
  // Only the text read is lenient: with no key it yields an empty string instead of throwing.
  if (!key_) return QString();
  return strict(name, [&] { return key_->readString(name); });
}

int32_t DialerCore::readInt(const QString& name) {
  // With no key, the strict reads throw at once with a fixed message naming the value, so
  // FormCreate stops at that value.
  if (!key_) throw StartupReadError(name, QStringLiteral("Failed to get data for '%1'").arg(name));
  return strict(name, [&] { return key_->readInteger(name); });
}

bool DialerCore::readBool(const QString& name) {
  if (!key_) throw StartupReadError(name, QStringLiteral("'' is not a valid boolean value"));
  return strict(name, [&] { return key_->readBool(name); });
}

QDate DialerCore::readDate(const QString& name) {
  if (!key_) throw StartupReadError(name, QStringLiteral("'' is not a valid date"));
  return strict(name, [&] { return key_->readDate(name); });
}

int DialerCore::readIntText(const QString& name) {
  if (!key_) throw StartupReadError(name, QStringLiteral("'' is not a valid integer value"));
  return strict(name, [&] { return key_->readIntText(name); });
}

void DialerCore::writeDefault(const QString& name, const QString& text) {
  // Writing a default also needs the key; without it the error names kConfigKey.
  if (!key_) {
    throw StartupReadError(name,
                           QStringLiteral("Failed to set data for '%1': the key %2 does not exist")
                               .arg(name, SettingsStore::kConfigKey));
  }
  strict(name, [&] { key_->writeString(name, text); });
}

}  // namespace doruzudo

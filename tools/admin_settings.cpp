// doruzudo-admin settings: read and change the settings store.
#include <QFile>

#include "common/private_files.h"
#include "common/reg_file.h"
#include "common/settings_store.h"
#include "tools/admin_command.h"

namespace doruzudo::admin {
namespace {

// Reads and changes the dialer's settings store from the command line. runSettings parses --key
// and --integer, opens the default store and takes the first positional word as the subcommand.
// Each subcommand is accepted only with its own number of remaining words; a mismatch falls
// through to the closing usage error. Store errors thrown as SettingsError inside the subcommands
// become an ordinary failure with exit status 1.
const char* kHelp =
    "Usage: doruzudo-admin settings [--key KEY] SUBCOMMAND\n"
    "Reads and changes the dialer's settings store ($DORUZUDO_SETTINGS, else\n"
    "~/.config/VantorDoruzudo/settings.db).\n\n"
    "  list                     every value of the key, one per line\n"
    "  get NAME                 the value NAME (names match in any letter case)\n"
    "  set NAME VALUE [--integer]\n"
    "                           stores VALUE as text, or as a 32-bit integer\n"
    "  import FILE              loads a registry-format file; all or nothing\n"
    "  export [FILE]            writes every key in registry format (to FILE or\n"
    "                           standard output)\n\n"
    "  --key KEY                the key to use (default: the dialer's key,\n"
    "                           HKEY_LOCAL_MACHINE\\Software\\VantorDoruzudo\\config)\n";

// Integers are printed in decimal and text values as they are stored.
QString show(const StoredValue& v) {
  return v.type == ValueType::Integer ? QString::number(v.integer) : v.text;
}

}  // namespace

int runSettings(const QStringList& args, Console& io) {
  CommandLine line = groupCommandLine("settings", kHelp);
  line.addValue(QStringLiteral("key"));
  line.addFlag(QStringLiteral("integer"));
  if (const auto rc = line.parse(args, io.outStream(), io.errStream())) return *rc;
  if (line.positional().isEmpty()) {
    return line.usageError(QStringLiteral("which subcommand?"), io.errStream());
  }
  const auto fail = [&](const QString& message) { return io.failure("settings", message); };
  // --key applies to list, get and set; export ignores it and writes every key.
  const QString key = line.isSet(QStringLiteral("key")) ? line.value(QStringLiteral("key"))
                                                        : SettingsStore::kConfigKey;
  const bool integer = line.isSet(QStringLiteral("integer"));
  // The store is opened before the subcommand is checked, so a store that cannot be opened fails
  // (exit 1) even for a wrong subcommand.
  auto opened = SettingsStore::openDefault();
  if (!opened) return fail(opened.message());
  SettingsStore& store = **opened;
  QStringList words = line.positional();
  // takeFirst removes the subcommand, so words holds only its arguments.
  const QString cmd = words.takeFirst();

  try {
    if (cmd == QLatin1String("list") && words.isEmpty()) {
      auto k = store.openKey(key);
      if (!k) return fail(QStringLiteral("no key %1").arg(key));
      // Integer values get an " (integer)" suffix so they can be told apart from text that looks
      // like a number.
      for (const StoredValue& v : k->values()) {
        io.out(QStringLiteral("%1 = %2%3\n")
                   .arg(v.name, show(v), v.type == ValueType::Integer ? " (integer)" : ""));
      }
      return 0;
    }
    if (cmd == QLatin1String("get") && words.size() == 1) {
      auto k = store.openKey(key);
      // A missing key and a missing value give the same failure message.
      const auto v = k ? k->value(words[0]) : std::nullopt;
      if (!v) return fail(QStringLiteral("no value '%1' in %2").arg(words[0], key));
      io.out(show(*v) + QLatin1Char('\n'));
      return 0;
    }
    if (cmd == QLatin1String("set") && words.size() == 2) {
      if (integer) {
        bool ok = false;
        // Parsing as 64-bit first lets out-of-range input be caught: "3000000000" parses but is
        // above INT32_MAX and fails, while "12x" fails to parse at all.
        const qlonglong n = words[1].toLongLong(&ok);
        if (!ok || n < INT32_MIN || n > INT32_MAX) {
          return fail(QStringLiteral("'%1' is not a 32-bit integer").arg(words[1]));
        }
        // --integer changes only set; with text the value is stored as given, digits included.
        writeSetting(store, key, words[0], static_cast<int32_t>(n));
      } else {
        writeSetting(store, key, words[0], words[1]);
      }
      return 0;
    }
    if (cmd == QLatin1String("import") && words.size() == 1) {
      if (Status s = importRegFile(store, words[0]); !s)
        return fail(s.message() + " (nothing imported)");
      return 0;
    }
    if (cmd == QLatin1String("export") && words.size() <= 1) {
      const QByteArray text = exportRegText(store, std::nullopt);
      if (words.isEmpty()) {
        io.out(QString::fromUtf8(text));
        return 0;
      }
      // It holds the SMTP password: the user's alone.
      if (Status s = writePrivateFile(words[0], text); !s) return fail(s.message());
      return 0;
    }
  } catch (const SettingsError& e) {
    return fail(e.message());
  }
  // Reached for an unknown subcommand or a known one with the wrong number of words.
  return line.usageError(QStringLiteral("wrong arguments for '%1'").arg(cmd), io.errStream());
}

}  // namespace doruzudo::admin

/*
 * Turns registry-export text into settings entries and back. decodeLines settles the encoding for
 * the whole file and returns its lines. parseRegText then walks those lines: it requires the
 * header first, tracks the current [key] section, and parses each value with readQuoted or a dword
 * pattern. escape and readQuoted are inverses, so regValueLine's output parses back to the same
 * value. Imports parse everything before writing anything, and write inside one store transaction.
 */
#include "common/reg_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace doruzudo {
namespace {

const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");
// The older header, whose files are in the Windows code page 1252.
const QByteArray kAnsiHeader = "REGEDIT4";

// Code page 1252 at 0x80..0x9F (Latin-1 elsewhere); 0 where it has nothing.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString fromCp1252(const QByteArray& line) {
  QString out;
  out.reserve(line.size());
  for (const char byte : line) {
    const auto b = static_cast<unsigned char>(byte);
    // Bytes 0x80..0x9F are looked up in the table. A 0 entry, like every other byte, keeps its own
    // code point; e.g. 0xC3 becomes U+00C3 'Ã'.
    const char16_t high = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : 0;
    out += QChar(high ? high : char16_t{b});
  }
  return out;
}

// The file's lines as text. UTF-8 (with or without its byte-order mark) is
// the format; a file that begins with the UTF-16 byte-order mark (as the
// registry editor writes) is read as UTF-16, and one whose header is
// REGEDIT4 in code page 1252. Anything else that is not valid UTF-8, and any
// NUL character, is refused with its line number: nothing is guessed.
Result<QStringList> decodeLines(const QByteArray& bytes, const QString& fileName) {
  auto error = [&](int lineNo, const QString& why) {
    return Result<QStringList>::Error(
        QStringLiteral("%1:%2: %3").arg(fileName).arg(lineNo).arg(why));
  };
  QStringList lines;
  // A byte-order mark decides for the whole file: FF FE means little-endian and FE FF big-endian.
  // The text is decoded in one piece, so an error there carries no line number.
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    QStringDecoder decode(bytes.startsWith("\xFF") ? QStringDecoder::Utf16LE
                                                   : QStringDecoder::Utf16BE);
    const QString text = decode(bytes.mid(2));
    if (decode.hasError()) {
      return Result<QStringList>::Error(fileName + QStringLiteral(": not valid UTF-16"));
    }
    lines = text.split(QLatin1Char('\n'));
  } else {
    const QByteArray data = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    const QList<QByteArray> raw = data.split('\n');
    bool ansi = false;
    for (const QByteArray& line : raw) {
      // Only the first line that is neither blank nor a ';' comment is compared with REGEDIT4, and
      // that choice then holds for every line.
      if (line.trimmed().isEmpty() || line.trimmed().startsWith(';')) continue;
      ansi = line.trimmed() == kAnsiHeader;
      break;
    }
    for (int i = 0; i < raw.size(); ++i) {
      if (raw[i].contains('\0')) return error(i + 1, QStringLiteral("a NUL character"));
      if (ansi) {
        lines << fromCp1252(raw[i]);
        continue;
      }
      // Stateless makes a sequence cut off at the line's end an error here, rather than bytes held
      // back waiting for more input. A new decoder per line ties each error to its own line.
      QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      lines << decode(raw[i]);
      if (decode.hasError()) {
        return error(i + 1, QStringLiteral("not UTF-8 text (a file in Latin-1 or code page 1252 "
                                           "must begin with the line REGEDIT4)"));
      }
    }
  }
  // Checked again on the decoded text, where a NUL can still come from UTF-16 input that the byte
  // check never saw.
  for (int i = 0; i < lines.size(); ++i) {
    if (lines[i].contains(QChar(0))) return error(i + 1, QStringLiteral("a NUL character"));
  }
  return lines;
}

// Escapes exactly the four characters that readQuoted unescapes; e.g. a\b followed by CR LF
// becomes a\\b\r\n.
QString escape(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '\\':
        out += QStringLiteral("\\\\");
        break;
      case '"':
        out += QStringLiteral("\\\"");
        break;
      case '\r':
        out += QStringLiteral("\\r");
        break;
      case '\n':
        out += QStringLiteral("\\n");
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Reads a quoted text starting at `pos` (on the opening quote). Returns the
// text and moves `pos` past the closing quote, or nullopt when malformed.
std::optional<QString> readQuoted(const QString& line, int& pos) {
  if (pos >= line.size() || line[pos] != QLatin1Char('"')) return std::nullopt;
  QString out;
  for (int i = pos + 1; i < line.size(); ++i) {
    const QChar c = line[i];
    if (c == QLatin1Char('"')) {
      pos = i + 1;
      return out;
    }
    // A backslash as the last character is malformed, as is one followed by anything but \\, \", r
    // or n. pos moves only on success.
    if (c == QLatin1Char('\\')) {
      if (++i >= line.size()) return std::nullopt;
      switch (line[i].unicode()) {
        case '\\':
          out += QLatin1Char('\\');
          break;
        case '"':
          out += QLatin1Char('"');
          break;
        case 'r':
          out += QLatin1Char('\r');
          break;
        case 'n':
          out += QLatin1Char('\n');
          break;
        default:
          return std::nullopt;
      }
      continue;
    }
    out += c;
  }
  return std::nullopt;
}

std::optional<StoredValue> parseValueLine(const QString& line, QString& why) {
  int pos = 0;
  const auto name = readQuoted(line, pos);
  // An empty name is refused as well as a missing one.
  if (!name || name->isEmpty()) {
    why = QStringLiteral("expected \"Name\"=value");
    return std::nullopt;
  }
  if (pos >= line.size() || line[pos] != QLatin1Char('=')) {
    why = QStringLiteral("expected '=' after the name");
    return std::nullopt;
  }
  ++pos;
  StoredValue value;
  value.name = *name;
  const QString rest = line.mid(pos);
  // The value must follow '=' directly. With a space before it neither branch matches, and the
  // line is refused as unsupported.
  if (rest.startsWith(QLatin1Char('"'))) {
    int p = 0;
    const auto text = readQuoted(rest, p);
    if (!text || !rest.mid(p).trimmed().isEmpty()) {
      why = QStringLiteral("malformed quoted text");
      return std::nullopt;
    }
    value.type = ValueType::Text;
    value.text = *text;
    return value;
  }
  static const QRegularExpression dword(QStringLiteral("^dword:([0-9a-fA-F]{1,8})\\s*$"));
  const auto m = dword.match(rest);
  if (!m.hasMatch()) {
    why = QStringLiteral("unsupported value (only \"text\" and dword:XXXXXXXX)");
    return std::nullopt;
  }
  value.type = ValueType::Integer;
  // One to eight hex digits fit in 32 bits. The unsigned value is reinterpreted as signed, so
  // ffffffff reads as -1.
  value.integer = static_cast<int32_t>(m.captured(1).toUInt(nullptr, 16));
  return value;
}

}  // namespace

QString regValueLine(const StoredValue& value) {
  const QString name = QLatin1Char('"') + escape(value.name) + QStringLiteral("\"=");
  // Printed as eight zero-padded hex digits of the unsigned value, so -1 gives dword:ffffffff and
  // 30 gives dword:0000001e.
  if (value.type == ValueType::Integer) {
    return name + QStringLiteral("dword:%1")
                      .arg(static_cast<uint32_t>(value.integer), 8, 16, QLatin1Char('0'));
  }
  return name + QLatin1Char('"') + escape(value.text) + QLatin1Char('"');
}

Result<std::vector<RegEntry>> parseRegText(const QByteArray& bytes, const QString& fileName) {
  const auto decoded = decodeLines(bytes, fileName);
  if (!decoded) return decoded.status();
  const QStringList& lines = *decoded;
  std::vector<RegEntry> entries;
  QString key;
  bool headerSeen = false;
  for (int i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    // Lines were split on LF, so a CRLF file leaves a CR at the end of each one.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QString trimmed = line.trimmed();
    const int lineNo = i + 1;
    auto error = [&](const QString& why) {
      return Result<std::vector<RegEntry>>::Error(
          QStringLiteral("%1:%2: %3").arg(fileName).arg(lineNo).arg(why));
    };
    // Blank and comment lines are skipped everywhere, even before the header. Line numbers still
    // come from the line index, so skipped lines are counted.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'))) continue;
    if (!headerSeen) {
      if (trimmed != kHeader && trimmed != QLatin1String(kAnsiHeader)) {
        return error(QStringLiteral("expected the line \"%1\"").arg(kHeader));
      }
      headerSeen = true;
      continue;
    }
    if (trimmed.startsWith(QLatin1Char('['))) {
      // There must be at least one character between the brackets, and sections starting with [-
      // are refused. The key text is kept as it stands, backslashes included.
      if (!trimmed.endsWith(QLatin1Char(']')) || trimmed.size() < 3 ||
          trimmed.startsWith(QStringLiteral("[-"))) {
        return error(QStringLiteral("malformed key section"));
      }
      key = trimmed.mid(1, trimmed.size() - 2);
      continue;
    }
    if (key.isEmpty()) return error(QStringLiteral("a value before any [key] section"));
    QString why;
    const auto value = parseValueLine(trimmed, why);
    if (!value) return error(why);
    entries.push_back(RegEntry{key, *value, lineNo});
  }
  // This is also the result for empty input, or input holding only blanks and comments.
  if (!headerSeen) {
    return Result<std::vector<RegEntry>>::Error(
        QStringLiteral("%1: not a settings file (no \"%2\" line)").arg(fileName, kHeader));
  }
  return entries;
}

Status importRegEntries(SettingsStore& store, const std::vector<RegEntry>& entries) {
  try {
    // Every write runs inside one store transaction. A SettingsError thrown from it becomes the
    // returned error; other exceptions pass through.
    store.transaction([&] {
      for (const RegEntry& e : entries) {
        if (e.value.type == ValueType::Integer) {
          writeSetting(store, e.key, e.value.name, e.value.integer);
        } else {
          writeSetting(store, e.key, e.value.name, e.value.text);
        }
      }
    });
  } catch (const SettingsError& e) {
    return Status::Error(e.message());
  }
  return Status::Ok();
}

Status importRegFile(SettingsStore& store, const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    return Status::Error(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
  }
  // The whole file is parsed before anything is written, so a bad line anywhere leaves the store
  // untouched.
  auto entries = parseRegText(file.readAll(), fileName);
  if (!entries) return entries.status();
  return importRegEntries(store, *entries);
}

QByteArray exportRegText(SettingsStore& store, const std::optional<QString>& key) {
  QString out = kHeader + QStringLiteral("\r\n");
  // Without a key, every key the store lists is exported. A key that cannot be opened is skipped
  // without an error.
  const std::vector<QString> keys = key ? std::vector<QString>{*key} : store.keys();
  for (const QString& k : keys) {
    auto open = store.openKey(k);
    if (!open) continue;
    // Each section follows an empty line and uses the opened key's path. Lines end in CR LF, and
    // the result is UTF-8 without a byte-order mark, which parseRegText reads back.
    out += QStringLiteral("\r\n[") + open->path() + QStringLiteral("]\r\n");
    for (const StoredValue& v : open->values()) out += regValueLine(v) + QStringLiteral("\r\n");
  }
  return out.toUtf8();
}

}  // namespace doruzudo

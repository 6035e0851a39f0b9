/*
 * Implements the text rules with ASCII digits only. The name key filter is replayed over a whole
 * string, and one byte-level line walker serves both splitLines and numbersOfFile. campaignNumbers
 * sorts each line's digits into kept numbers, lines without a digit and over-long lines.
 */
#include "dialer/campaigns/campaign_text.h"

namespace doruzudo {

namespace {
bool isAsciiDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
}  // namespace

// Length must be exactly one, so both an empty string and "12" are false.
bool IsDigit(const QString& text) {
  return text.size() == 1 && isAsciiDigit(text[0].unicode());
}

QString SoNumero(const QString& text) {
  QString digits;
  digits.reserve(text.size());
  for (QChar c : text) {
    if (isAsciiDigit(c.unicode())) digits += c;
  }
  return digits;
}

QChar filterNameKey(QChar key) {
  const char16_t c = key.unicode();
  if (c == u'\b' || c == u' ' || isAsciiDigit(c) || (c >= u'A' && c <= u'Z')) return key;
  // Shifts by the letter offset: 'c' minus 'a' is 2, and 'A' plus 2 gives 'C'.
  if (c >= u'a' && c <= u'z') return QChar(c - u'a' + u'A');
  return QChar();
}

QString typedName(const QString& typed) {
  QString name;
  for (QChar key : typed) {
    const QChar kept = filterNameKey(key);
    if (kept.isNull()) continue;
    if (kept == QLatin1Char('\b')) {
      // chop on an empty name leaves it empty, so a leading backspace does nothing.
      name.chop(1);
    } else {
      name += kept;
    }
  }
  return name;
}

QString campaignName(const QString& editorText) {
  QString name = editorText;
  name.replace(QLatin1Char(' '), QLatin1Char('_'));
  return name;
}

namespace {

// Calls `line(begin, end)` for each line of `content`.
template <typename Fn>
void forEachLine(const QByteArray& content, Fn line) {
  const char* p = content.constData();
  const char* end = p + content.size();
  const char* start = p;
  while (p < end) {
    if (*p == '\r' || *p == '\n') {
      line(start, p);
      // A CR directly followed by LF is one break. In "1\r\r\n2" the first CR ends "1" and the CR
      // LF ends an empty line.
      if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;
      start = ++p;
    } else {
      ++p;
    }
  }
  // Text after the last break is a line. A trailing break leaves start at end and adds nothing,
  // and an empty file gives no line.
  if (start < end) line(start, end);
}

}  // namespace

QStringList splitLines(const QByteArray& content) {
  QStringList lines;
  forEachLine(content, [&](const char* b, const char* e) {
    lines << QString::fromUtf8(b, static_cast<qsizetype>(e - b));
  });
  return lines;
}

QStringList numbersOfFile(const QByteArray& content) {
  // Digits are ASCII bytes, which never occur inside a multi-byte character,
  // so the bytes are filtered directly whatever the file's character set.
  QStringList numbers;
  // An upper bound on the number of lines, taking every CR and LF as a break.
  numbers.reserve(content.count('\n') + content.count('\r') + 1);
  char digits[64];
  forEachLine(content, [&](const char* b, const char* e) {
    QString number;
    qsizetype n = 0;
    for (; b < e; ++b) {
      if (*b >= '0' && *b <= '9') {
        // The 64-byte buffer is appended whenever it fills, so no digit is lost. A line of 10,000
        // digits is flushed 156 times and ends with 16 digits still in the buffer.
        if (n == sizeof digits) {
          number += QLatin1StringView(digits, n);
          n = 0;
        }
        digits[n++] = *b;
      }
    }
    number += QLatin1StringView(digits, n);
    numbers << number;
  });
  return numbers;
}

CampaignNumbers campaignNumbers(const QByteArray& content) {
  // Only the first five over-long line numbers go in the message, but every over-long line is
  // counted.
  constexpr qsizetype kLinesNamed = 5;
  CampaignNumbers out;
  const QStringList all = numbersOfFile(content);
  out.numbers.reserve(all.size());
  for (qsizetype i = 0; i < all.size(); ++i) {
    if (all[i].isEmpty()) {
      ++out.withoutDigits;
    } else if (all[i].size() > kMaxNumberDigits) {
      if (++out.tooLong <= kLinesNamed) out.tooLongLines << i + 1;
    } else {
      out.numbers << all[i];
    }
  }
  return out;
}

}  // namespace doruzudo

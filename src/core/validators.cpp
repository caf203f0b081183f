/*
 * Checks form fields against their rules and brings mobile numbers into one form. A validator
 * stops at the first rule that fails, so the user sees one message, looked up in the validator's
 * language. The mobile check accepts exactly what normalizeMobile can convert, and normalizeMobile
 * hands its collected digits to withCountryCode before it counts them.
 */
#include "core/validators.h"

#include "localization/app_localizations.h"
#include "localization/texts/validators_texts.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <algorithm>

namespace quenvar {
namespace {

std::string textIn(const Text& text, AppLanguage language) {
  return lookupAppLocalizations(language).text(text);
}

QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The one trimming of all the rules: Unicode white space at both ends.
QString trimmed(std::string_view text) { return toQString(text).trimmed(); }

bool isBlank(Validators::Text text) { return !text || trimmed(*text).isEmpty(); }

const QRegularExpression& userNamePattern() {
  // Compiled once, on first use. The anchoring makes the whole name match; without it "ab cde"
  // would pass on its last three characters.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._-]{3,64}")));
  return pattern;
}

const QRegularExpression& emailPattern() {
  // The Unicode option widens \s beyond ASCII white space. "a@b" fails for want of a dot after the
  // @.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+")),
      QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

bool containsAsciiIn(std::string_view text, char first, char last) {
  return std::any_of(text.begin(), text.end(), [=](char c) { return c >= first && c <= last; });
}

}  // namespace

Validators::Message Validators::required(Text text) const {
  if (isBlank(text)) return textIn(texts::validators::required, language_);
  return std::nullopt;
}

Validators::Message Validators::userName(Text text) const {
  if (auto message = required(text)) return message;
  if (!userNamePattern().match(trimmed(*text)).hasMatch()) {
    return textIn(texts::validators::userNameChars, language_);
  }
  return std::nullopt;
}

Validators::Message Validators::newPassword(Text text) const {
  // White space counts as content here: ten spaces pass this and the length test, then fail on
  // composition.
  if (!text || text->empty()) return textIn(texts::validators::required, language_);
  // Counted after conversion, as a letter outside ASCII takes several bytes in the UTF-8 text.
  if (toQString(*text).size() < 10) return textIn(texts::validators::passwordLength, language_);
  // UTF-8 encodes ASCII letters and digits as themselves and nothing else with those bytes.
  if (!containsAsciiIn(*text, 'A', 'Z') || !containsAsciiIn(*text, 'a', 'z') ||
      !containsAsciiIn(*text, '0', '9')) {
    return textIn(texts::validators::passwordComposition, language_);
  }
  return std::nullopt;
}

Validators::Message Validators::optionalEmail(Text text) const {
  if (isBlank(text)) return std::nullopt;
  if (!emailPattern().match(trimmed(*text)).hasMatch())
    return textIn(texts::validators::email, language_);
  return std::nullopt;
}

Validators::Message Validators::mobile(Text text) const {
  if (isBlank(text)) return textIn(texts::validators::mobileRequired, language_);
  if (!normalizeMobile(*text)) return textIn(texts::validators::mobileInvalid, language_);
  return std::nullopt;
}

std::optional<std::string> Validators::normalizeMobile(std::string_view text) {
  const QString input = trimmed(text);
  std::string built;
  for (const char32_t c : QStringView(input).toUcs4()) {
    if (c >= U'0' && c <= U'9') {
      built.push_back(static_cast<char>(c));
    } else if (c >= 0x0660 && c <= 0x0669) {
      built.push_back(static_cast<char>('0' + (c - 0x0660)));
    } else if (c >= 0x06F0 && c <= 0x06F9) {
      built.push_back(static_cast<char>('0' + (c - 0x06F0)));
    } else if (c == U'+') {
      // Separators leave `built` empty, so the plus in "(+93" is accepted, but one after a digit
      // or another plus is refused.
      if (!built.empty()) return std::nullopt;
      built.push_back('+');
    } else if (c == U' ' || c == U'(' || c == U')' || c == U'-' || c == U'.') {
      continue;
    } else {
      return std::nullopt;
    }
  }
  std::string result = withCountryCode(built);
  // The limits apply with the country code in place: "050 123 4567" becomes "+966501234567", 12
  // digits. Text without digits ends at zero and is refused.
  const std::size_t digits = result.size() - (result.starts_with('+') ? 1 : 0);
  if (digits < 7 || digits > 15) return std::nullopt;
  return result;
}

std::string Validators::withCountryCode(std::string_view text) {
  std::string_view working = text;
  if (text.starts_with('0') && !text.starts_with("00")) working.remove_prefix(1);
  if (working.starts_with('5')) return "+966" + std::string(working);
  if (working.starts_with('7')) return "+93" + std::string(working);
  // Returns `text`, not `working`, so a leading zero survives when no code is added. A number that
  // already starts with "+" also ends here, so normalizing twice changes nothing.
  return std::string(text);
}

std::optional<std::string> Validators::normalizeOptionalPhone(Text text) {
  if (isBlank(text)) return std::nullopt;
  if (auto mobile = normalizeMobile(*text)) return mobile;
  // Other text, such as a number with an extension, is kept rather than lost.
  return trimmed(*text).toStdString();
}

}  // namespace quenvar

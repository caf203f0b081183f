/*
 * Judges the text of form fields: a rule gives a message in the language its Validators object
 * holds, or nullopt when the text may stand. The rules for names, emails and numbers look at the
 * text with white space trimmed from both ends, while a new password is judged as typed. Mobile
 * numbers go through normalizeMobile, which turns the typed digits into ASCII and passes them to
 * withCountryCode before it counts them. A rule only judges; the number in its normalised form
 * comes from normalizeMobile or normalizeOptionalPhone.
 */
#include "authentication/validators.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <algorithm>

namespace quenvar {
namespace {

// The messages of the validators in English, Dari and Pashto.
struct ValidatorText {
  std::string_view en;
  std::string_view fa;
  std::string_view ps;
};

constexpr ValidatorText kRequired{
    "This field is required",
    "این بخش الزامی است",
    "دا برخه اړینه ده",
};
constexpr ValidatorText kUserNameChars{
    "Username may contain only English letters, digits and . _ -",
    // clang-format off
    "نام کاربری فقط می‌تواند حروف انگلیسی، اعداد و . _ - داشته باشد",
    // clang-format on
    "کارن نوم یوازې انګلیسي توري، عددونه او . _ - لرلی شي",
};
constexpr ValidatorText kPasswordLength{
    "Password must be at least 10 characters",
    "رمز عبور باید حداقل ۱۰ حرف باشد",
    "پټنوم باید لږ تر لږه ۱۰ توري ولري",
};
constexpr ValidatorText kPasswordComposition{
    "Password must contain upper-case and lower-case letters and a digit",
    "رمز عبور باید حروف بزرگ و کوچک انگلیسی و یک عدد داشته باشد",
    "پټنوم باید لوی او واړه انګلیسي توري او یو عدد ولري",
};
constexpr ValidatorText kEmail{
    "Enter a valid email address",
    "یک آدرس ایمیل معتبر وارد کنید",
    "یوه سمه بریښنالیک پته ولیکئ",
};
constexpr ValidatorText kMobileRequired{
    "A mobile number is required",
    "شمارهٔ موبایل الزامی است",
    "ګرځنده شمېره اړینه ده",
};
constexpr ValidatorText kMobileInvalid{
    "Enter a valid mobile number (7–15 digits)",
    "یک شمارهٔ موبایل معتبر وارد کنید (۷ تا ۱۵ رقم)",
    "سمه ګرځنده شمېره ولیکئ (۷ تر ۱۵ عددونه)",
};

// English is also the fallback: its case leaves the switch, as a value outside the listed ones
// would.
std::string textIn(const ValidatorText& text, AppLanguage language) {
  switch (language) {
    case AppLanguage::dari:
      return std::string(text.fa);
    case AppLanguage::pashto:
      return std::string(text.ps);
    case AppLanguage::english:
      break;
  }
  return std::string(text.en);
}

QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The one trimming of all the rules: Unicode white space at both ends.
QString trimmed(std::string_view text) { return toQString(text).trimmed(); }

// Blank means no text at all or nothing but white space. Callers test this first, so *text holds a
// value in the lines after it.
bool isBlank(Validators::Text text) { return !text || trimmed(*text).isEmpty(); }

const QRegularExpression& userNamePattern() {
  // Built once, on the first call. The anchoring makes the whole text match: "user one" is
  // refused, though "user" alone would fit. The length has to be 3 to 64.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._-]{3,64}")));
  return pattern;
}

const QRegularExpression& emailPattern() {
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
  if (isBlank(text)) return textIn(kRequired, language_);
  return std::nullopt;
}

Validators::Message Validators::userName(Text text) const {
  if (auto message = required(text)) return message;
  if (!userNamePattern().match(trimmed(*text)).hasMatch()) {
    return textIn(kUserNameChars, language_);
  }
  return std::nullopt;
}

Validators::Message Validators::newPassword(Text text) const {
  // Only an empty password counts as missing; one made of spaces goes on to the rules below.
  if (!text || text->empty()) return textIn(kRequired, language_);
  // Counts the UTF-16 units of the decoded text, not its UTF-8 bytes: ten Persian letters count as
  // 10, not 20.
  if (toQString(*text).size() < 10) return textIn(kPasswordLength, language_);
  // UTF-8 encodes ASCII letters and digits as themselves and nothing else with those bytes.
  if (!containsAsciiIn(*text, 'A', 'Z') || !containsAsciiIn(*text, 'a', 'z') ||
      !containsAsciiIn(*text, '0', '9')) {
    return textIn(kPasswordComposition, language_);
  }
  return std::nullopt;
}

Validators::Message Validators::optionalEmail(Text text) const {
  if (isBlank(text)) return std::nullopt;
  if (!emailPattern().match(trimmed(*text)).hasMatch()) return textIn(kEmail, language_);
  return std::nullopt;
}

Validators::Message Validators::mobile(Text text) const {
  if (isBlank(text)) return textIn(kMobileRequired, language_);
  if (!normalizeMobile(*text)) return textIn(kMobileInvalid, language_);
  return std::nullopt;
}

// Gives ASCII digits with at most one + in front, or nullopt. Arabic-Indic and Persian digits are
// mapped by their distance from their own zero: "۰۷۰ ۱۲۳ ۴۵۶۷" builds "0701234567" and becomes
// "+93701234567".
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
      // A + may follow skipped signs, as in "(+93)", but not a digit or another +.
      if (!built.empty()) return std::nullopt;
      built.push_back('+');
    } else if (c == U' ' || c == U'(' || c == U')' || c == U'-' || c == U'.') {
      continue;
    } else {
      return std::nullopt;
    }
  }
  std::string result = withCountryCode(built);
  // The limits apply after the country code is added and leave out the +: "7123" becomes
  // "+937123", 6 digits, and is refused. Text made of separators alone arrives here with 0 digits.
  const std::size_t digits = result.size() - (result.starts_with('+') ? 1 : 0);
  if (digits < 7 || digits > 15) return std::nullopt;
  return result;
}

// Drops a single leading 0, then picks the code by the next digit: "0512345678" gives
// "+966512345678". Text starting with "00", "+" or another digit comes back whole, so "0201234567"
// keeps its 0.
std::string Validators::withCountryCode(std::string_view text) {
  std::string_view working = text;
  if (text.starts_with('0') && !text.starts_with("00")) working.remove_prefix(1);
  if (working.starts_with('5')) return "+966" + std::string(working);
  if (working.starts_with('7')) return "+93" + std::string(working);
  return std::string(text);
}

std::optional<std::string> Validators::normalizeOptionalPhone(Text text) {
  if (isBlank(text)) return std::nullopt;
  // A number that cannot be normalised is kept as typed, only trimmed, instead of being refused.
  if (auto mobile = normalizeMobile(*text)) return mobile;
  return trimmed(*text).toStdString();
}

}  // namespace quenvar

/*
 * Converts decimals to and from text, with no rounding step of its own. Typed text is first
 * reduced to ASCII digits, one kind of minus and one kind of point, then checked for shape before
 * Decimal parses it; values from JSON go to Decimal directly or by way of an exponent shift.
 * Display works on the decimal's plain text, digit by digit, with locale symbols from a cache that
 * all threads share under a mutex.
 */
#include "core/decimal_format.h"

#include "platform/json_read.h"
#include "platform/utf8.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <map>
#include <mutex>

namespace quenvar {
namespace {

struct NumberSymbols {
  std::string decimalSeparator;
  std::string groupingSeparator;
  char32_t zeroDigit = U'0';
  std::string minusSign;
};

std::string toUtf8(const icu::UnicodeString& text) {
  std::string result;
  text.toUTF8String(result);
  return result;
}

// Falls back in steps: the tag parsed as a language tag, the tag as an ICU locale name, the root
// locale, and at last plain ASCII symbols. The status is reset before each new attempt because ICU
// functions do nothing when handed a failure code.
NumberSymbols loadSymbols(const std::string& tag) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    locale = icu::Locale(tag.c_str());
  }
  icu::DecimalFormatSymbols symbols(locale, status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    symbols = icu::DecimalFormatSymbols(icu::Locale::getRoot(), status);
  }
  NumberSymbols result;
  if (U_FAILURE(status)) {
    result.decimalSeparator = ".";
    result.groupingSeparator = ",";
    result.minusSign = "-";
    return result;
  }
  result.decimalSeparator =
      toUtf8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
  result.groupingSeparator =
      toUtf8(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
  result.minusSign = toUtf8(symbols.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol));
  const icu::UnicodeString zero = symbols.getSymbol(icu::DecimalFormatSymbols::kZeroDigitSymbol);
  // Only the zero is kept; format() counts the other digits up from it, which relies on a locale's
  // ten digits being consecutive code points.
  if (zero.length() > 0) result.zeroDigit = static_cast<char32_t>(zero.char32At(0));
  return result;
}

// The symbols of a locale, looked up once per tag.
NumberSymbols symbolsFor(std::string_view tag) {
  static std::mutex mutex;
  static std::map<std::string, NumberSymbols, std::less<>> cache;
  // Held through the first load of a tag, so two threads do not load it twice; the result is
  // returned as a copy, which callers can use after the lock is released.
  std::lock_guard lock(mutex);
  auto found = cache.find(tag);
  if (found == cache.end()) {
    std::string key(tag);
    found = cache.emplace(key, loadSymbols(key)).first;
  }
  return found->second;
}

// The decimal of a JSON number's text, which may use an exponent ("1e-07", "2.5E+20").
std::optional<Decimal> parseNumberText(std::string_view text) {
  const auto e = text.find_first_of("eE");
  if (e == std::string_view::npos) return Decimal::tryParse(text);
  auto mantissa = Decimal::tryParse(text.substr(0, e));
  std::string_view exponentText = text.substr(e + 1);
  // std::from_chars accepts a minus but no plus, so the plus is removed first.
  if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
  int exponent = 0;
  const auto [end, error] =
      std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
  // The exponent must be read to its last character and lie within -1000 to 1000, which bounds how
  // far a short text can shift the value. "2.5E+20" gives mantissa 2.5 and exponent 20; "1e5x"
  // gives none.
  if (!mantissa || error != std::errc() || end != exponentText.data() + exponentText.size() ||
      exponentText.empty() || exponent < -1000 || exponent > 1000) {
    return std::nullopt;
  }
  return mantissa->shifted(exponent);
}

}  // namespace

std::optional<Decimal> DecimalFormat::parseInput(std::string_view text) {
  // Malformed UTF-8 becomes U+FFFD here, which the final branch below rejects along with other
  // unknown characters.
  const QString trimmed =
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
  std::string cleaned;
  cleaned.reserve(static_cast<std::size_t>(trimmed.size()));
  for (const char32_t c : QStringView(trimmed).toUcs4()) {
    if (c >= U'0' && c <= U'9') {
      cleaned.push_back(static_cast<char>(c));
    } else if (c >= 0x0660 && c <= 0x0669) {
      cleaned.push_back(static_cast<char>('0' + (c - 0x0660)));
    } else if (c >= 0x06F0 && c <= 0x06F9) {
      cleaned.push_back(static_cast<char>('0' + (c - 0x06F0)));
    } else if (c == U'-' || c == 0x2212) {
      // The hyphen-minus and the minus sign, which Dari shows for a negative amount.
      cleaned.push_back('-');
    } else if (c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x2066 && c <= 0x2069)) {
      // Direction marks and isolates: the locales' minus signs carry them (Dari "\u200E\u2212",
      // Pashto "\u200E-\u200E") and shown amounts sit in isolates; a copied amount brings them.
      continue;
    } else if (c == U'.' || c == 0x066B) {
      cleaned.push_back('.');
    } else if (c == U' ' || c == 0x00A0 || c == U',' || c == 0x066C) {
      // Separators are dropped wherever they stand, without a check of group sizes: "1,234.50" and
      // "12,34.50" both become "1234.50".
      continue;
    } else {
      return std::nullopt;
    }
  }
  // An optional leading "-", one or more digits, optionally "." and one or more digits.
  std::size_t i = cleaned.starts_with('-') ? 1 : 0;
  const auto digitsFrom = [&cleaned](std::size_t at) {
    std::size_t end = at;
    while (end < cleaned.size() && cleaned[end] >= '0' && cleaned[end] <= '9') ++end;
    return end;
  };
  std::size_t end = digitsFrom(i);
  // At least one digit must come before the point, so ".5" and a lone "-" give none.
  if (end == i) return std::nullopt;
  if (end < cleaned.size()) {
    if (cleaned[end] != '.') return std::nullopt;
    const std::size_t fractionEnd = digitsFrom(end + 1);
    // The fraction needs a digit and must reach the end, so "5." and "1.2.3" give none.
    if (fractionEnd == end + 1 || fractionEnd != cleaned.size()) return std::nullopt;
  }
  return Decimal::tryParse(cleaned);
}

std::string DecimalFormat::format(const Decimal& value, std::string_view locale,
                                  int minFractionDigits) {
  const NumberSymbols symbols = symbolsFor(locale);

  std::string plain = value.toString();
  const bool negative = plain.starts_with('-');
  if (negative) plain.erase(0, 1);
  const auto point = plain.find('.');
  const std::string integer = plain.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : plain.substr(point + 1);
  // Pads but does not cut: with a minimum of 2, "5.5" becomes "5.50" and "1.2345" stays.
  if (static_cast<int>(fraction.size()) < minFractionDigits) {
    fraction.append(static_cast<std::size_t>(minFractionDigits) - fraction.size(), '0');
  }

  const auto appendDigit = [&symbols](std::string& out, char digit) {
    utf8::append(out, symbols.zeroDigit + static_cast<char32_t>(digit - '0'));
  };
  std::string result;
  if (negative) result += symbols.minusSign;
  for (std::size_t i = 0; i < integer.size(); ++i) {
    // A separator goes in where the count of digits left is a multiple of three: "1234567" has 6
    // left at i = 1 and 3 at i = 4, giving "1,234,567" in English.
    if (i > 0 && (integer.size() - i) % 3 == 0) result += symbols.groupingSeparator;
    appendDigit(result, integer[i]);
  }
  if (!fraction.empty()) {
    result += symbols.decimalSeparator;
    for (char digit : fraction) appendDigit(result, digit);
  }
  return result;
}

Decimal DecimalFormat::fromApi(const nlohmann::ordered_json& value) {
  std::optional<Decimal> parsed;
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      throw DecimalParseError("Missing decimal value");
    case nlohmann::json::value_t::string:
      parsed = Decimal::tryParse(value.get_ref<const std::string&>());
      break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
    case nlohmann::json::value_t::binary:
      // The number's own text: a long amount or rate keeps every digit (json_read.h).
      if (auto text = json::numberText(value)) parsed = parseNumberText(*text);
      break;
    default:
      break;
  }
  // Booleans, arrays and objects end here, as do numbers and texts that did not parse; the message
  // carries the number's text or else the JSON dump.
  if (!parsed) {
    throw DecimalParseError("Invalid decimal value: " +
                            json::numberText(value).value_or(value.dump()));
  }
  return *parsed;
}

Decimal DecimalFormat::fromApi(const nlohmann::ordered_json* value) {
  if (value == nullptr) throw DecimalParseError("Missing decimal value");
  return fromApi(*value);
}

std::string formatMoney(const DisplayOptions& options, const Decimal& amount,
                        std::string_view currencyCode, bool isSigned) {
  // Without isSigned the sign is dropped: -1234.5 in English with the code USD shows as "1,234.50
  // USD".
  const Decimal shown = isSigned ? amount : amount.abs();
  std::string text = DecimalFormat::format(shown, languageCode(options.language), 2);
  if (options.latinDigits) text = toLatinDigits(text);
  text += ' ';
  text += currencyCode;
  return text;
}

}  // namespace quenvar

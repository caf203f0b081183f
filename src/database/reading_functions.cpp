/*
 * Registers a collation and a digit function on an SQLite connection, and spells a search text in
 * several digit scripts. Each registration keeps its state in an attachment of the Sql object, so
 * it is done once, while the collator behind the collation can be replaced whenever the language
 * changes. SQLite calls back into compareNames and latinDigitsOf while a statement runs, so the
 * matching use function has to run before a statement that names either one.
 */
#include "database/reading_functions.h"

#include "core/date_display.h"
#include "platform/sql.h"

#include <sqlite3.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quenvar {
namespace {

// SQLite holds this object's address as the collation's state, so it must not move or be destroyed
// while the collation can still be called. An empty language makes the first useNameOrder build a
// collator.
struct NameOrder {
  bool registered = false;
  std::optional<AppLanguage> language;
  std::unique_ptr<icu::Collator> collator;
};

int compareNames(void* state, int leftSize, const void* left, int rightSize, const void* right) {
  const auto* order = static_cast<const NameOrder*>(state);
  const std::string_view a(static_cast<const char*>(left), static_cast<std::size_t>(leftSize));
  const std::string_view b(static_cast<const char*>(right), static_cast<std::size_t>(rightSize));
  if (order->collator) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = order->collator->compareUTF8(
        icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    // An ICU error is not passed on to SQLite; it leads to the byte comparison below, which gives
    // 0 only for identical texts.
    if (U_SUCCESS(status) && result != UCOL_EQUAL) return result == UCOL_LESS ? -1 : 1;
  }
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

void latinDigitsOf(sqlite3_context* context, int, sqlite3_value** values) {
  // For NULL, sqlite3_value_text gives a null pointer, which must not reach the string_view.
  if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
  // Asked after sqlite3_value_text, because that call may convert the value and the size must be
  // that of the UTF-8 text.
  const int size = sqlite3_value_bytes(values[0]);
  const std::string latin = toLatinDigits(std::string_view(text, static_cast<std::size_t>(size)));
  // SQLITE_TRANSIENT makes SQLite copy the bytes before latin is destroyed.
  sqlite3_result_text(context, latin.data(), static_cast<int>(latin.size()), SQLITE_TRANSIENT);
}

struct LatinDigits {
  bool registered = false;
};

void check(Sql& sql, int rc, const char* what) {
  if (rc != SQLITE_OK) {
    throw SqlError(rc,
                   std::string("cannot register ") + what + ": " + sqlite3_errmsg(sql.handle()));
  }
}

// "0".."9" as Arabic-Indic digits U+0660..U+0669.
std::string toArabicIndicDigits(std::string_view latin) {
  std::string result;
  result.reserve(latin.size() * 2);
  for (char c : latin) {
    if (c >= '0' && c <= '9') {
      result.push_back(static_cast<char>(0xD9));
      // A digit takes two UTF-8 bytes, the second counted up from 0xA0: '3' becomes D9 A3, which
      // is U+0663.
      result.push_back(static_cast<char>(0xA0 + (c - '0')));
    } else {
      result.push_back(c);
    }
  }
  return result;
}

}  // namespace

void useNameOrder(Sql& sql, AppLanguage language) {
  auto& order = sql.attachment<NameOrder>();
  if (!order.registered) {
    check(sql,
          sqlite3_create_collation_v2(sql.handle(), kNameOrderCollation.data(), SQLITE_UTF8, &order,
                                      &compareNames, nullptr),
          "the name order");
    // Set only after check has passed, so a failed registration throws and is tried again on the
    // next call.
    order.registered = true;
  }
  if (order.language == language) return;
  UErrorCode status = U_ZERO_ERROR;
  const std::string tag = languageTag(language);
  std::unique_ptr<icu::Collator> collator(
      icu::Collator::createInstance(icu::Locale::forLanguageTag(tag, status), status));
  // Without ICU's data for the language the names keep the order of their bytes.
  order.collator = U_SUCCESS(status) ? std::move(collator) : nullptr;
  // Recorded even when no collator could be made, so the same language is not tried again on each
  // call.
  order.language = language;
}

void useLatinDigits(Sql& sql) {
  auto& digits = sql.attachment<LatinDigits>();
  if (digits.registered) return;
  // SQLITE_DETERMINISTIC lets SQLite reuse a result for the same argument, so latinDigitsOf must
  // depend on nothing else.
  check(sql,
        sqlite3_create_function_v2(sql.handle(), "latin_digits", 1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   &latinDigitsOf, nullptr, nullptr, nullptr),
        "latin_digits");
  digits.registered = true;
}

std::vector<std::string> searchForms(std::string_view text) {
  std::vector<std::string> forms{toLatinDigits(text)};
  const std::string latin = forms.front();
  if (std::none_of(latin.begin(), latin.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return forms;
  }
  // A text typed in ASCII digits equals the first form and is skipped; one that mixes scripts
  // stays as a form of its own.
  for (std::string form : {std::string(text), toLocalDigits(latin), toArabicIndicDigits(latin)}) {
    if (std::find(forms.begin(), forms.end(), form) == forms.end())
      forms.push_back(std::move(form));
  }
  return forms;
}

}  // namespace quenvar

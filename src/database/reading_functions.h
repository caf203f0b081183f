// Reading functions: a collation and a function that some reads of the book register on their
// own connection just before they run. The schema, its views and its triggers never name them, so
// every book file, and every backup of one, still opens and reads with plain SQLite.
//
//   COLLATE name_order   orders texts as readers of a language do (ICU's collator for the
//                        language and its region: "fa-AF", "ps-AF", "en"); texts the collator
//                        holds equal fall back to their bytes, so the order is total and stable.
//                        useNameOrder sets the language of the connection's collation; a read
//                        that orders "by name" calls it with the interface's language first.
//   latin_digits(text)   the text with its Persian and Arabic-Indic digits as ASCII digits
//                        (toLatinDigits); letters stay as they are. NULL stays NULL.
//
// searchForms(text) gives what a search text finds under the index's phrase match: the text with
// its digits in each script (ASCII, Persian, Arabic-Indic) and as typed, once each, the ASCII
// form first; a text without digits is its one form.
#pragma once

#include "localization/language.h"

#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

class Sql;

inline constexpr std::string_view kNameOrderCollation = "name_order";

void useNameOrder(Sql& sql, AppLanguage language);
void useLatinDigits(Sql& sql);

std::vector<std::string> searchForms(std::string_view text);

}  // namespace quenvar

// Texts of the common currencies' names: the catalogue's Dari and Pashto names stand where the
// stored (English) name would; the ISO code is shown beside them unchanged. Where a currency's
// symbol is shown, the afghani's is its own sign (؋) in Dari and Pashto, whatever a server's
// catalogue stored for it ("Af", "AFN").
#pragma once

#include "localization/app_localizations.h"
#include "localization/text.h"

#include <string>

#include <string_view>

namespace quenvar::texts::currencies {

QUENVAR_TEXT(afn, "Afghan Afghani", "افغانی", "افغانۍ");
QUENVAR_TEXT(usd, "US Dollar", "دالر امریکایی", "امریکایي ډالر");
QUENVAR_TEXT(eur, "Euro", "یورو", "یورو");
QUENVAR_TEXT(pkr, "Pakistani Rupee", "کلدار پاکستانی", "پاکستانۍ کلدار");
QUENVAR_TEXT(irr, "Iranian Rial", "ریال ایرانی", "ایرانی ریال");
QUENVAR_TEXT(sar, "Saudi Riyal", "ریال سعودی", "سعودي ریال");
QUENVAR_TEXT(aed, "UAE Dirham", "درهم امارات", "د اماراتو درهم");
QUENVAR_TEXT(inr, "Indian Rupee", "روپیه هندی", "هندي روپۍ");
QUENVAR_TEXT(gbp, "British Pound", "پوند انگلیسی", "برتانوي پونډ");
QUENVAR_TEXT(cny, "Chinese Yuan", "یوان چینی", "چینايي یوان");
QUENVAR_TEXT(tryLira, "Turkish Lira", "لیره ترکی", "ترکي لیره");

// The catalogue's name of the currency with that ISO code; null for a currency it does not name.
inline const Text* nameOf(std::string_view code) {
  struct Known {
    std::string_view code;
    const Text* name;
  };
  static constexpr Known kKnown[] = {{"AFN", &afn}, {"USD", &usd}, {"EUR", &eur},    {"PKR", &pkr},
                                     {"IRR", &irr}, {"SAR", &sar}, {"AED", &aed},    {"INR", &inr},
                                     {"GBP", &gbp}, {"CNY", &cny}, {"TRY", &tryLira}};
  for (const Known& known : kKnown) {
    if (known.code == code) return known.name;
  }
  return nullptr;
}

// The name to show for a currency: the catalogue's in Dari and Pashto, else the stored one.
inline std::string shownName(const AppLocalizations& l10n, std::string_view code,
                             const std::string& stored) {
  // In English the stored name stands (it is English already).
  const Text* known = nameOf(code);
  if (known == nullptr) return stored;
  std::string name = tr(l10n, *known);
  return name == known->en ? stored : name;
}

// The symbol to show for a currency: ؋ for the afghani in Dari and Pashto, else the stored one.
inline std::string shownSymbol(const AppLocalizations& l10n, std::string_view code,
                               const std::string& stored) {
  if (code == "AFN" && l10n.language() != AppLanguage::english) return "\u060B";
  return stored;
}

}  // namespace quenvar::texts::currencies

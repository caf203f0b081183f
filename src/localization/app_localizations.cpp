/*
 * Picks the form of a text for a language and hands out one shared object per language. A locale
 * string is cut to its language code, mapped to an AppLanguage and resolved by the enum overload,
 * which holds the three instances. An unsupported locale throws there, so isSupportedLocale is the
 * check for one that may be unknown.
 */
#include "localization/app_localizations.h"

#include <stdexcept>

namespace quenvar {
namespace {

// Both "fa-AF" and "fa_AF" give "fa"; case is kept, so "FA" matches no supported code. The result
// points into the caller's characters.
std::string_view languageCodeOf(std::string_view locale) {
  std::size_t end = locale.find_first_of("-_");
  return end == std::string_view::npos ? locale : locale.substr(0, end);
}

}  // namespace

AppLocalizations::AppLocalizations(AppLanguage language, std::string localeName)
    : language_(language), localeName_(std::move(localeName)) {}

const char* AppLocalizations::text(const Text& text) const {
  switch (language_) {
    case AppLanguage::pashto:
      return text.ps;
    case AppLanguage::dari:
      return text.fa;
    case AppLanguage::english:
      break;
  }
  // English stands after the switch, so a value outside the enumerators also gets it.
  return text.en;
}

AppLocalizationsEn::AppLocalizationsEn() : AppLocalizations(AppLanguage::english, "en") {}
AppLocalizationsFa::AppLocalizationsFa() : AppLocalizations(AppLanguage::dari, "fa") {}
AppLocalizationsPs::AppLocalizationsPs() : AppLocalizations(AppLanguage::pashto, "ps") {}

const AppLocalizations& lookupAppLocalizations(AppLanguage language) {
  // Built on the first call and kept until the program exits, so callers may hold the returned
  // reference.
  static const AppLocalizationsEn en;
  static const AppLocalizationsFa fa;
  static const AppLocalizationsPs ps;
  switch (language) {
    case AppLanguage::dari:
      return fa;
    case AppLanguage::pashto:
      return ps;
    case AppLanguage::english:
      break;
  }
  return en;
}

bool isSupportedLocale(std::string_view locale) {
  std::string_view code = languageCodeOf(locale);
  return code == "en" || code == "fa" || code == "ps";
}

// The codes tested here must stay the same as in isSupportedLocale, or a locale it accepts would
// throw.
const AppLocalizations& lookupAppLocalizations(std::string_view locale) {
  std::string_view code = languageCodeOf(locale);
  if (code == "en") return lookupAppLocalizations(AppLanguage::english);
  if (code == "fa") return lookupAppLocalizations(AppLanguage::dari);
  if (code == "ps") return lookupAppLocalizations(AppLanguage::pashto);
  throw std::invalid_argument("AppLocalizations: unsupported locale \"" + std::string(locale) +
                              "\"; the application speaks only \"en\", \"fa\" and \"ps\"");
}

std::string tr(const AppLocalizations& l10n, const Text& text,
               std::initializer_list<TextArg> args) {
  const char* form = l10n.text(text);
  // Without arguments the form is returned as written, placeholders included.
  if (args.size() == 0) return form;
  return substitutePlaceholders(form, args);
}

}  // namespace quenvar

// The localization object: which of the three languages every user text is shown in.
//
// There are exactly three concrete types, one per language; the type decides the language of a
// text (text.h): the Pashto form for AppLocalizationsPs, the Dari form for AppLocalizationsFa and
// the English form otherwise. The objects hold no state but their language, so one constant
// instance of each serves the whole program (`lookupAppLocalizations`).
#pragma once

#include "localization/language.h"
#include "localization/text.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace quenvar {

class AppLocalizations {
 public:
  AppLocalizations(const AppLocalizations&) = delete;
  AppLocalizations& operator=(const AppLocalizations&) = delete;
  virtual ~AppLocalizations() = default;

  // The canonical locale name of the language: "en", "fa" or "ps".
  const std::string& localeName() const { return localeName_; }
  AppLanguage language() const { return language_; }

  // The form of `text` in this language (a UTF-8 literal that lives as long as the program).
  const char* text(const Text& text) const;

 protected:
  AppLocalizations(AppLanguage language, std::string localeName);

 private:
  AppLanguage language_;
  std::string localeName_;
};

class AppLocalizationsEn final : public AppLocalizations {
 public:
  AppLocalizationsEn();
};

class AppLocalizationsFa final : public AppLocalizations {
 public:
  AppLocalizationsFa();
};

class AppLocalizationsPs final : public AppLocalizations {
 public:
  AppLocalizationsPs();
};

// The localization of a locale by its language code ("en", "fa", "ps"; a region after "-" or "_"
// is ignored: "fa-AF" gives Dari). Any other language is a programming error: throws
// std::invalid_argument naming the locale.
const AppLocalizations& lookupAppLocalizations(std::string_view locale);
// The localization of a language.
const AppLocalizations& lookupAppLocalizations(AppLanguage language);

// True for the language codes that the application speaks: "en", "fa" and "ps".
bool isSupportedLocale(std::string_view locale);

// `text` in the language of `l10n`, with its placeholders replaced by `args`.
std::string tr(const AppLocalizations& l10n, const Text& text,
               std::initializer_list<TextArg> args = {});

}  // namespace quenvar

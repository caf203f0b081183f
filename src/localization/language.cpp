/*
 * Turns the language and calendar choices into short strings and back, answering missing or
 * unknown text with Dari or the shamsi calendar.
 */
#include "localization/language.h"

#include <array>

namespace quenvar {

namespace {
constexpr std::array kLanguages = {AppLanguage::dari, AppLanguage::pashto, AppLanguage::english};
}

std::string_view languageCode(AppLanguage language) {
  switch (language) {
    case AppLanguage::dari:
      return "fa";
    case AppLanguage::pashto:
      return "ps";
    case AppLanguage::english:
      return "en";
  }
  return "fa";
}

std::string_view languageRegion(AppLanguage language) {
  return language == AppLanguage::english ? "" : "AF";
}

std::string languageTag(AppLanguage language) {
  std::string tag(languageCode(language));
  // English has no region, so its tag stays "en"; without this test it would end in a bare hyphen.
  if (!languageRegion(language).empty()) tag += "-" + std::string(languageRegion(language));
  return tag;
}

AppLanguage languageFromTag(std::optional<std::string_view> text) {
  if (!text) return AppLanguage::dari;
  for (AppLanguage language : kLanguages) {
    // The whole text must match, case included: "ps-AF" and "ps" give Pashto, while "en-US"
    // matches nothing and ends as Dari.
    if (languageTag(language) == *text || languageCode(language) == *text) return language;
  }
  return AppLanguage::dari;
}

std::string_view calendarName(AppCalendar calendar) {
  return calendar == AppCalendar::gregorian ? "gregorian" : "shamsi";
}

AppCalendar calendarFromName(std::optional<std::string_view> name) {
  // The presence test comes first because reading an empty optional is undefined.
  return name && *name == "gregorian" ? AppCalendar::gregorian : AppCalendar::shamsi;
}

}  // namespace quenvar

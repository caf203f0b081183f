/*
 * Turns the interface preferences into their stored texts and reads them back. Each reading
 * function accepts a missing text and answers with a default when nothing matches, so damaged
 * settings still give a usable value. A new enumerator needs its case in the switches here, and a
 * new language also its place in the list that the tag search walks.
 */
#include "settings/app_enums.h"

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
  // Reached only by a value outside the enumerators, for instance from a cast.
  return "fa";
}

std::string_view languageRegion(AppLanguage language) {
  return language == AppLanguage::english ? "" : "AF";
}

std::string languageTag(AppLanguage language) {
  std::string tag(languageCode(language));
  // English has no region, so its tag stays "en" without a trailing hyphen; Dari gives "fa" + "-"
  // + "AF".
  if (!languageRegion(language).empty()) tag += "-" + std::string(languageRegion(language));
  return tag;
}

AppLanguage languageFromTag(std::optional<std::string_view> text) {
  if (!text) return AppLanguage::dari;
  for (AppLanguage language : kLanguages) {
    // Matching is exact: "ps-AF" and "ps" both give Pashto, while "en-US" equals neither form and
    // ends as Dari.
    if (languageTag(language) == *text || languageCode(language) == *text) return language;
  }
  return AppLanguage::dari;
}

std::string_view calendarName(AppCalendar calendar) {
  return calendar == AppCalendar::gregorian ? "gregorian" : "shamsi";
}

AppCalendar calendarFromName(std::optional<std::string_view> name) {
  return name && *name == "gregorian" ? AppCalendar::gregorian : AppCalendar::shamsi;
}

std::string_view textSizeName(TextSize size) {
  switch (size) {
    case TextSize::normal:
      return "normal";
    case TextSize::large:
      return "large";
    case TextSize::larger:
      return "larger";
  }
  return "normal";
}

double textScale(TextSize size) {
  switch (size) {
    case TextSize::normal:
      return 1.0;
    case TextSize::large:
      return 1.15;
    case TextSize::larger:
      return 1.3;
  }
  return 1.0;
}

TextSize textSizeFromName(std::optional<std::string_view> name) {
  // An empty optional equals no text, so a missing name falls through to normal.
  if (name == "large") return TextSize::large;
  if (name == "larger") return TextSize::larger;
  return TextSize::normal;
}

std::string_view themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::system:
      return "system";
    case ThemeMode::light:
      return "light";
    case ThemeMode::dark:
      return "dark";
  }
  return "light";
}

ThemeMode themeModeFromName(std::optional<std::string_view> name) {
  if (name == "system") return ThemeMode::system;
  if (name == "dark") return ThemeMode::dark;
  return ThemeMode::light;
}

}  // namespace quenvar

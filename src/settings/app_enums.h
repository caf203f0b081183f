// The enumerations of the device's preferences: interface language, calendar, text size and
// theme. Their stored forms (tags and names) are a file format of the settings table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenvar {

// In search order of fromTag.
enum class AppLanguage { dari, pashto, english };

std::string_view languageCode(AppLanguage language);    // "fa", "ps", "en"
std::string_view languageRegion(AppLanguage language);  // "AF", "AF", "" (no region)
std::string languageTag(AppLanguage language);          // "fa-AF", "ps-AF", "en"
// The first language whose tag or code equals the text; dari when none does.
AppLanguage languageFromTag(std::optional<std::string_view> text);
// Dari and Pashto lay out right to left.
inline bool isRightToLeft(AppLanguage language) { return language != AppLanguage::english; }

enum class AppCalendar { shamsi, gregorian };
std::string_view calendarName(AppCalendar calendar);  // "shamsi", "gregorian"
// The calendar of that name; shamsi when missing or unrecognised.
AppCalendar calendarFromName(std::optional<std::string_view> name);

enum class TextSize { normal, large, larger };
std::string_view textSizeName(TextSize size);  // "normal", "large", "larger"
double textScale(TextSize size);               // 1.0, 1.15, 1.3
// The size of that name; normal when missing or unrecognised.
TextSize textSizeFromName(std::optional<std::string_view> name);

// Which theme is shown: system follows the platform.
enum class ThemeMode { system, light, dark };
std::string_view themeModeName(ThemeMode mode);  // "system", "light", "dark"
// The mode of exactly that name (letter case counts); light when missing or unrecognised.
ThemeMode themeModeFromName(std::optional<std::string_view> name);

}  // namespace quenvar

// The interface's language and calendar: the tags and names stored in the settings table are a
// file format. Every layer may use them, the catalogues first.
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

}  // namespace quenvar

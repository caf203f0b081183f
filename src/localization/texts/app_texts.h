// Texts of the application frame: the display name, the date picker and the confirmation dialog.
#pragma once

#include "localization/text.h"

namespace quenvar::texts::app {

// The application's display name: the window title and the brand block.
QUENVAR_TEXT(displayName, "Tolumbra", "تولمبرا", "تولمبرا");

// The splash page while the opening book's stored figures are built (a book of an earlier
// version, a restored backup); {percent} is the share done, in the interface's digits.
QUENVAR_TEXT(preparingBooks, "Preparing your books… {percent}%",
             "در حال آماده‌سازی دفترهای شما… {percent}٪",
             "ستاسو کتابونه چمتو کېږي… {percent}٪");

// The date pickers.
QUENVAR_TEXT(today, "Today", "امروز", "نن");
QUENVAR_TEXT(ok, "OK", "تأیید", "سمه ده");
QUENVAR_TEXT(previousMonth, "Previous month", "ماه قبلی", "تېره میاشت");
QUENVAR_TEXT(nextMonth, "Next month", "ماه بعدی", "راتلونکې میاشت");

// Weekday headings of the date pickers, Saturday first.
QUENVAR_TEXT(weekdaySaturday, "Sa", "ش", "ش");
QUENVAR_TEXT(weekdaySunday, "Su", "ی", "ی");
QUENVAR_TEXT(weekdayMonday, "Mo", "د", "د");
QUENVAR_TEXT(weekdayTuesday, "Tu", "س", "س");
QUENVAR_TEXT(weekdayWednesday, "We", "چ", "چ");
QUENVAR_TEXT(weekdayThursday, "Th", "پ", "پ");
QUENVAR_TEXT(weekdayFriday, "Fr", "ج", "ج");

}  // namespace quenvar::texts::app

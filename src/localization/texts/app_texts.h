// Texts of the application frame: the display name, the date picker, the confirmation dialog and
// the file choosers.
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
// The date picker's window title.
QUENVAR_TEXT(pickDateTitle, "Choose a date", "انتخاب تاریخ", "نېټه وټاکئ");

// The window title of a confirmation that has no title of its own.
QUENVAR_TEXT(confirmTitle, "Please confirm", "لطفاً تأیید کنید", "مهرباني وکړئ تایید یې کړئ");

// The file choosers' filters; the patterns ("(*.pdf)") follow each.
QUENVAR_TEXT(backupFiles, "Tolumbra backups", "پشتیبان‌های تولمبرا", "د تولمبرا بیک اپونه");
QUENVAR_TEXT(pdfFiles, "PDF documents", "سندهای PDF", "PDF اسناد");
QUENVAR_TEXT(pngFiles, "PNG pictures", "تصویرهای PNG", "PNG انځورونه");
QUENVAR_TEXT(pictureFiles, "Pictures", "تصویرها", "انځورونه");
QUENVAR_TEXT(receiptFiles, "Receipts (PDF or picture)", "رسیدها (PDF یا تصویر)",
             "رسیدونه (PDF یا انځور)");
QUENVAR_TEXT(allFiles, "All files", "همه فایل‌ها", "ټول فایلونه");

// Weekday headings of the date pickers, Saturday first.
QUENVAR_TEXT(weekdaySaturday, "Sa", "ش", "ش");
QUENVAR_TEXT(weekdaySunday, "Su", "ی", "ی");
QUENVAR_TEXT(weekdayMonday, "Mo", "د", "د");
QUENVAR_TEXT(weekdayTuesday, "Tu", "س", "س");
QUENVAR_TEXT(weekdayWednesday, "We", "چ", "چ");
QUENVAR_TEXT(weekdayThursday, "Th", "پ", "پ");
QUENVAR_TEXT(weekdayFriday, "Fr", "ج", "ج");

}  // namespace quenvar::texts::app

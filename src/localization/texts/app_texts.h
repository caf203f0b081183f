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

// The file choosers' own labels, buttons, column heads and sizes (Qt's file dialog: Afghan Dari
// and Pashto words instead of Qt's Iranian Persian). {size} is a number in the display digits;
// {suffix} a file name's suffix ("PDF").
QUENVAR_TEXT(chooserLookIn, "Look in:", "پوشه:", "فولډر:");
QUENVAR_TEXT(chooserFileName, "File name:", "نام فایل:", "د فایل نوم:");
QUENVAR_TEXT(chooserFileType, "Files of type:", "نوع فایل:", "د فایل ډول:");
QUENVAR_TEXT(chooserOpen, "Open", "باز کردن", "پرانیستل");
QUENVAR_TEXT(chooserSave, "Save", "ذخیره", "خوندي کول");
QUENVAR_TEXT(chooserChoose, "Choose", "انتخاب", "ټاکل");
QUENVAR_TEXT(chooserCancel, "Cancel", "لغو", "لغوه");
QUENVAR_TEXT(chooserBack, "Back", "برگشت", "شاته");
QUENVAR_TEXT(chooserForward, "Forward", "پیش", "مخکې");
QUENVAR_TEXT(chooserParent, "Parent folder", "پوشهٔ بالاتر", "پورتنی فولډر");
QUENVAR_TEXT(chooserNewFolder, "New folder", "پوشهٔ نو", "نوی فولډر");
QUENVAR_TEXT(chooserListView, "List", "فهرست", "لړلیک");
QUENVAR_TEXT(chooserDetailView, "Details", "جزئیات", "جزییات");
QUENVAR_TEXT(chooserRename, "Rename", "تغییر نام", "نوم بدلول");
QUENVAR_TEXT(chooserDelete, "Delete", "حذف", "ړنګول");
QUENVAR_TEXT(chooserShowHidden, "Show hidden files", "نمایش فایل‌های پنهان",
             "پټ فایلونه ښودل");
QUENVAR_TEXT(chooserComputer, "Computer", "کمپیوتر", "کمپیوټر");
QUENVAR_TEXT(chooserName, "Name", "نام", "نوم");
QUENVAR_TEXT(chooserSize, "Size", "اندازه", "کچه");
QUENVAR_TEXT(chooserType, "Type", "نوع", "ډول");
QUENVAR_TEXT(chooserModified, "Modified", "تاریخ تغییر", "د بدلون نېټه");
QUENVAR_TEXT(chooserFolder, "Folder", "پوشه", "فولډر");
QUENVAR_TEXT(chooserFile, "File", "فایل", "فایل");
QUENVAR_TEXT(chooserFileOfType, "{suffix} file", "فایل {suffix}", "{suffix} فایل");
QUENVAR_TEXT(chooserBytes, "{size} bytes", "{size} بایت", "{size} بایټ");
QUENVAR_TEXT(chooserKilobytes, "{size} KB", "{size} کیلوبایت", "{size} کیلوبایټ");
QUENVAR_TEXT(chooserMegabytes, "{size} MB", "{size} مگابایت", "{size} میګابایټ");
QUENVAR_TEXT(chooserGigabytes, "{size} GB", "{size} گیگابایت", "{size} ګیګابایټ");

// Weekday headings of the date pickers, Saturday first.
QUENVAR_TEXT(weekdaySaturday, "Sa", "ش", "ش");
QUENVAR_TEXT(weekdaySunday, "Su", "ی", "ی");
QUENVAR_TEXT(weekdayMonday, "Mo", "د", "د");
QUENVAR_TEXT(weekdayTuesday, "Tu", "س", "س");
QUENVAR_TEXT(weekdayWednesday, "We", "چ", "چ");
QUENVAR_TEXT(weekdayThursday, "Th", "پ", "پ");
QUENVAR_TEXT(weekdayFriday, "Fr", "ج", "ج");

}  // namespace quenvar::texts::app

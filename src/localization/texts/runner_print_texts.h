// Texts of the desktop printing plug-in: what it says when the computer has no printer.
#pragma once

#include "localization/text.h"

namespace quenvar::texts::printing {

QUENVAR_TEXT(title, "Print", "چاپ", "چاپ");
QUENVAR_TEXT(noPrinter,
             "No printer is set up on this computer. Add a printer in the system settings, or "
             "share the file and print it from another device.",
             "هیچ چاپگری روی این کمپیوتر تنظیم نشده است. یک چاپگر را در تنظیمات سیستم اضافه کنید، "
             "یا فایل را اشتراک‌گذاری کنید و از دستگاه دیگری چاپ کنید.",
             "په دې کمپیوټر کې هېڅ پرنټر نه دی جوړ شوی. د سیستم په تنظیماتو کې یو پرنټر ورزیات "
             "کړئ، یا فایل شریک کړئ او له بل وسیلې یې چاپ کړئ.");

}  // namespace quenvar::texts::printing

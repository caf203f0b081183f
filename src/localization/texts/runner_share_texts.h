// Texts of the desktop share sheet: what Linux offers in place of a system share sheet.
#pragma once

#include "localization/text.h"

namespace quenvar::texts::shareSheet {

QUENVAR_TEXT(title, "Share", "اشتراک‌گذاری", "شریکول");
QUENVAR_TEXT(saveAs, "Save as…", "ذخیره به‌عنوان…", "په نوم خوندي کول…");
QUENVAR_TEXT(copy, "Copy", "کاپی", "کاپي");
QUENVAR_TEXT(open, "Open", "باز کردن", "پرانیستل");
QUENVAR_TEXT(copyText, "Copy the text", "کاپی متن", "د متن کاپي کول");

}  // namespace quenvar::texts::shareSheet

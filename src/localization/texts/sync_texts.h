#pragma once

#include "localization/text.h"

// The texts of server sync that are not a screen's own.
namespace quenvar::texts::sync {

// A page of the server's changes that this device could not save (the code "sync_page_failed").
QUENVAR_TEXT(pageFailed,
             "Changes from the server could not be saved on this device. The next sync will try "
             "again.",
             "تغییرات سرور در این دستگاه ذخیره نشد. همگام‌سازی بعدی دوباره کوشش "
             "می‌کند.",
             "د سرور بدلونونه په دې وسیله کې خوندي نه شول. راتلونکې همغږي به بیا هڅه وکړي.");

}  // namespace quenvar::texts::sync

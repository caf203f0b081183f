// The shared page widgets of the secondary screens: the page frame, loading and error views.
#pragma once

#include "localization/text.h"

namespace quenvar::texts::pageWidgets {

QUENVAR_TEXT(retry, "Retry", "تلاش دوباره", "بیا هڅه");
QUENVAR_TEXT(back, "Back", "بازگشت", "شاته");
QUENVAR_TEXT(loading, "Loading…", "در حال بارگذاری…", "د پورته کولو په حال کې…");

}  // namespace quenvar::texts::pageWidgets

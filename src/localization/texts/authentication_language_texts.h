// Texts of the application language menu of the top bars.
#pragma once

#include "localization/text.h"

namespace quenvar::texts::languageMenu {

QUENVAR_TEXT(tooltip, "App language", "زبان برنامه", "د اپلیکېشن ژبه");

}  // namespace quenvar::texts::languageMenu

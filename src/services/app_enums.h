// The enumerations of the device's preferences: text size and theme (the interface language and
// calendar are in localization/language.h). Their stored forms (names) are a file format of the
// settings table.
#pragma once

#include "localization/language.h"

#include <optional>
#include <string>
#include <string_view>

namespace quenvar {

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

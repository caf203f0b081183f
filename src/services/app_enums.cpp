/*
 * Converts text sizes and themes to their stored names and back, and text sizes to scale factors;
 * each name written here reads back as the value it came from.
 */
#include "services/app_enums.h"

namespace quenvar {

std::string_view textSizeName(TextSize size) {
  switch (size) {
    case TextSize::normal:
      return "normal";
    case TextSize::large:
      return "large";
    case TextSize::larger:
      return "larger";
  }
  // Reached only by a number cast to the enumeration that matches none of its values.
  return "normal";
}

double textScale(TextSize size) {
  switch (size) {
    case TextSize::normal:
      return 1.0;
    case TextSize::large:
      return 1.15;
    case TextSize::larger:
      return 1.3;
  }
  return 1.0;
}

TextSize textSizeFromName(std::optional<std::string_view> name) {
  // A missing name equals no text, so none, "normal" and unknown names all reach the last return.
  if (name == "large") return TextSize::large;
  if (name == "larger") return TextSize::larger;
  return TextSize::normal;
}

std::string_view themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::system:
      return "system";
    case ThemeMode::light:
      return "light";
    case ThemeMode::dark:
      return "dark";
  }
  return "light";
}

ThemeMode themeModeFromName(std::optional<std::string_view> name) {
  if (name == "system") return ThemeMode::system;
  if (name == "dark") return ThemeMode::dark;
  return ThemeMode::light;
}

}  // namespace quenvar

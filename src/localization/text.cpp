/*
 * Fills placeholders in text forms and keeps the list of registered texts. Replacing and listing
 * placeholders rely on the same recognition of a name, so they agree on what counts as one. Texts
 * enter the registry through the constructor of `TextRegistration`, which runs while the program's
 * globals are initialised.
 */
#include "localization/text.h"

namespace quenvar {
namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The length of the placeholder name that starts at `pattern[start]` (just after a "{"), when a
// non-empty name is closed by "}"; 0 otherwise.
std::size_t placeholderLength(std::string_view pattern, std::size_t start) {
  std::size_t end = start;
  while (end < pattern.size() && isNameChar(pattern[end])) ++end;
  if (end == start || end >= pattern.size() || pattern[end] != '}') return 0;
  return end - start;
}

std::vector<RegisteredText>& registry() {
  // Created on first use, because registrations run during the initialisation of globals, when an
  // ordinary global vector might not exist yet.
  static std::vector<RegisteredText> texts;
  return texts;
}

}  // namespace

std::string substitutePlaceholders(std::string_view pattern, std::initializer_list<TextArg> args) {
  std::string out;
  out.reserve(pattern.size());
  std::size_t i = 0;
  while (i < pattern.size()) {
    if (pattern[i] == '{') {
      if (std::size_t length = placeholderLength(pattern, i + 1)) {
        std::string_view name = pattern.substr(i + 1, length);
        const TextArg* found = nullptr;
        for (const TextArg& arg : args) {
          if (arg.first == name) {
            found = &arg;
            break;
          }
        }
        if (found) {
          out += found->second;
          // Skips the name and both braces: for "{name}" the length is 4 and the step 6. The
          // inserted value is not scanned again, so braces inside it stay as they are.
          i += length + 2;
          continue;
        }
      }
    }
    out += pattern[i];
    ++i;
  }
  return out;
}

std::vector<std::string> placeholderNames(std::string_view pattern) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '{') continue;
    if (std::size_t length = placeholderLength(pattern, i + 1)) {
      names.emplace_back(pattern.substr(i + 1, length));
      // One less than the full width of the placeholder, since the loop's own increment adds the
      // last step.
      i += length + 1;
    }
  }
  return names;
}

const std::vector<RegisteredText>& registeredTexts() { return registry(); }

TextRegistration::TextRegistration(const Text& text, const char* name, const char* file) {
  // Only the address is stored, so the text must outlive the registry's users; constants made by
  // QUENVAR_TEXT do.
  registry().push_back({&text, name, file});
}

}  // namespace quenvar

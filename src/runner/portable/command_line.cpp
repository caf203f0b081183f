/*
 * Turns the program's raw arguments into UTF-8 texts, skipping the first entry, the program name.
 * A null `argv` gives an empty list and a null entry an empty text, so later arguments keep their
 * positions.
 */
#include "runner/portable/command_line.h"

#include "platform/utf8.h"

namespace quenvar::runner {

std::string utf16ToUtf8(std::u16string_view text) {
  if (text.size() > kMaxArgumentUnits) text = text.substr(0, kMaxArgumentUnits);
  std::string out;
  // One unit needs at most three bytes; a surrogate pair needs four for its two units.
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return {};
      // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; `++i` consumes the second
      // half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return {};
    }
    utf8::append(out, c);
  }
  return out;
}

std::string utf16ToUtf8(const char16_t* text) {
  if (!text) return {};
  std::size_t length = 0;
  while (length < kMaxArgumentUnits && text[length] != 0) ++length;
  return utf16ToUtf8(std::u16string_view(text, length));
}

std::vector<std::string> argumentsAfterProgram(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc && argv; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  return args;
}

std::vector<std::string> argumentsAfterProgram(int argc, const char16_t* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc && argv; ++i) args.push_back(utf16ToUtf8(argv[i]));
  return args;
}

}  // namespace quenvar::runner

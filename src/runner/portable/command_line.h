// The runner's portable command-line handling: the arguments after the program name as UTF-8
// texts. On Windows the command line arrives as UTF-16 (split by the system's rules) and every
// argument is converted by `utf16ToUtf8`; on Linux the arguments already are UTF-8.
// Keeps: the order of the arguments, an empty argument as an empty text.
// Refuses: invalid UTF-16 (an unpaired surrogate), which becomes the empty text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar::runner {

// At most this many UTF-16 units of one argument are converted; longer ones are cut there.
inline constexpr std::size_t kMaxArgumentUnits = 32767;

// Converts UTF-16 to UTF-8; invalid UTF-16 (an unpaired surrogate) gives the empty text.
std::string utf16ToUtf8(std::u16string_view text);

// A NUL-terminated UTF-16 argument (as the system hands it) to UTF-8: no text gives the empty
// text, and only its first kMaxArgumentUnits units are read.
std::string utf16ToUtf8(const char16_t* text);

// The arguments after the program name.
std::vector<std::string> argumentsAfterProgram(int argc, const char* const* argv);
std::vector<std::string> argumentsAfterProgram(int argc, const char16_t* const* argv);

}  // namespace quenvar::runner

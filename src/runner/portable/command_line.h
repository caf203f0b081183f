// The runner's portable command-line handling: the arguments after the program name as UTF-8
// texts. On Windows the command line arrives as UTF-16 and is converted by `utf16ToUtf8`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quenvar::runner {

// At most this many UTF-16 units of one argument are converted; longer ones are cut there.
inline constexpr std::size_t kMaxArgumentUnits = 32767;

// Converts UTF-16 to UTF-8; invalid UTF-16 (an unpaired surrogate) gives the empty text.
std::string utf16ToUtf8(std::u16string_view text);

// The arguments after the program name.
std::vector<std::string> argumentsAfterProgram(int argc, const char* const* argv);

}  // namespace quenvar::runner

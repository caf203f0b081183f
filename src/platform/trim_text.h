// Trimming the texts people type: white space as text fields trim it (the Unicode space
// separators, the line and paragraph separators, the ASCII controls TAB to CR, NEL and the
// byte-order mark), on UTF-8 text; a malformed sequence counts as text, never as white space.
#pragma once

#include <string>
#include <string_view>

namespace quenvar {

// The text without Unicode white space at either end.
std::string trimText(std::string_view text);

}  // namespace quenvar

// UTF-8 helpers for texts kept as std::string.
#pragma once

#include <string>

namespace quenvar::utf8 {

// Appends one Unicode code point (at most U+10FFFF) in UTF-8.
void append(std::string& out, char32_t codePoint);

}  // namespace quenvar::utf8

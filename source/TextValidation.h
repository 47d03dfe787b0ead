#pragma once

#include <cstddef>

// True when the bytes are well-formed UTF-8: no stray continuation bytes, no cut-off or
// overlong sequences, no surrogates and nothing above U+10FFFF. State blocks and preset files
// are checked with it before their text is decoded, since decoding malformed UTF-8 can read
// past the end of the text.
bool is_valid_utf8 (const char* text, std::size_t length) noexcept;

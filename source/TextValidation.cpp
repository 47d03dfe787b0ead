/*
 * Walks the text one character at a time, taking the sequence length from the lead byte and
 * judging the assembled code point at the end; an empty text passes.
 */
#include "TextValidation.h"

bool is_valid_utf8 (const char* text, std::size_t length) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    std::size_t i = 0;
    while (i < length)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t extra = 0;
        unsigned int code_point = 0;
        unsigned int smallest = 0;
        if ((lead & 0xe0) == 0xc0)
        {
            extra = 1;
            code_point = lead & 0x1fu;
            smallest = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            extra = 2;
            code_point = lead & 0x0fu;
            smallest = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            extra = 3;
            code_point = lead & 0x07u;
            smallest = 0x10000;
        }
        else
        {
            return false;
        }

        // A two-byte lead as the last byte leaves length - i at 1, no more than extra, and is
        // refused before the loop reads past the end.
        if (length - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            code_point = (code_point << 6) | (next & 0x3fu);
        }
        // C3 A9 assembles to 0xE9 and passes; C0 80 assembles to 0, below the smallest value for
        // two bytes, so it is overlong.
        if (code_point < smallest || code_point > 0x10ffff || (code_point >= 0xd800 && code_point <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

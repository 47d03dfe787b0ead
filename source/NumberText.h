#pragma once

#include <juce_core/juce_core.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

// Reads a number written in a state document or preset, in any locale, without JUCE's own
// reader (which overflows on long runs of digits): the text, less surrounding white space and
// a leading '+', read as far as it is a number. Nothing when it does not start with one.
inline std::optional<double> number_in (const juce::String& text)
{
    auto utf8 = text.trim();
    if (utf8.startsWithChar ('+'))
        utf8 = utf8.substring (1);
    const auto* begin = utf8.toRawUTF8();
    const auto* end = begin + std::strlen (begin);
    double value = 0.0;
    const auto [stop, error] = std::from_chars (begin, end, value);
    if (stop == begin || error == std::errc::invalid_argument)
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
    {
        // Beyond a double: too large is infinite, too small is zero.
        const juce::String number (begin, (size_t) (stop - begin));
        const auto exponent = number.indexOfAnyOf ("eEpP");
        const bool tiny = exponent >= 0 && number.substring (exponent + 1).startsWithChar ('-');
        const bool negative = number.startsWithChar ('-');
        return tiny ? 0.0 : (negative ? -1.0 : 1.0) * std::numeric_limits<double>::infinity();
    }
    return value;
}

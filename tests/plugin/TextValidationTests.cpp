#include "TextValidation.h"

#include <gtest/gtest.h>

#include <string>

TEST (TextValidation, AcceptsWellFormedUtf8Only)
{
    struct Case
    {
        std::string text;
        bool valid;
    };
    const Case cases[] {
        { "", true },
        { "<op presetName=\"Hall\"/>", true },
        { "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9", true }, // 2-, 3- and 4-byte sequences
        { "\x80", false },                                     // stray continuation byte
        { "\xc3", false },                                     // cut off at the end
        { "\xe2\x82", false },
        { "\xc0\xaf", false },             // overlong
        { "\xed\xa0\x80", false },         // surrogate
        { "\xf4\x90\x80\x80", false },     // above U+10FFFF
        { "\xf9\xf9\xf9\xf9\xf9", false }, // five-byte lead
        { "a\xc3(b", false },              // bad continuation
    };
    for (const auto& c : cases)
        EXPECT_EQ (is_valid_utf8 (c.text.data(), c.text.size()), c.valid) << testing::PrintToString (c.text);
}

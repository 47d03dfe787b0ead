/*
 * Turns a state document's bytes into an XML tree, or into null at the first thing it does not
 * accept. parse_state_block() checks the binary header and cuts out the text, parse_state_xml()
 * checks the encoding, and a Reader then parses by recursive descent. Reader's methods share one
 * cursor, position, which moves towards end and is never set back, so a method that fails leaves
 * it where it stopped and the whole parse is given up.
 */
#include "StateXml.h"
#include "TextValidation.h"

namespace
{
// The root is at depth 0, so nine nested levels pass and a tenth is refused. This bounds the
// recursion of element(), and with it the stack a document can use.
constexpr int max_depth = 8;
constexpr int max_elements = 10000;

class Reader
{
public:
    Reader (const char* text, size_t length) : position (text), end (text + length) {}

    std::unique_ptr<juce::XmlElement> document()
    {
        skip_space();
        if (starts_with ("<?xml"))
        {
            const auto* close = find ("?>");
            if (close == nullptr)
                return nullptr;
            position = close + 2;
        }
        skip_space();
        auto root = element (0);
        if (root == nullptr)
            return nullptr;
        // Only white space may follow the root: a second element or stray text after it makes the
        // whole result null.
        skip_space();
        return position == end ? std::move (root) : nullptr;
    }

private:
    static bool is_space (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    // Names are plain ASCII here.
    static bool is_name_start (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
    static bool is_name_char (char c) { return is_name_start (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    void skip_space()
    {
        while (position < end && is_space (*position))
            ++position;
    }

    bool starts_with (const char* prefix) const
    {
        const auto length = std::strlen (prefix);
        return (size_t) (end - position) >= length && std::memcmp (position, prefix, length) == 0;
    }

    const char* find (const char* needle) const
    {
        const auto length = std::strlen (needle);
        for (const auto* p = position; (size_t) (end - p) >= length; ++p)
            if (std::memcmp (p, needle, length) == 0)
                return p;
        return nullptr;
    }

    juce::String name()
    {
        const auto* start = position;
        if (position >= end || ! is_name_start (*position))
            return {};
        while (position < end && is_name_char (*position))
            ++position;
        return juce::String (start, (size_t) (position - start));
    }

    // Decodes one entity after its '&'; false for anything that is not a valid one.
    bool entity (juce::String& out)
    {
        // Looks for the semicolon at most twelve bytes on, so a lone '&' costs no long scan and
        // the digits below stay well within 64 bits.
        const auto* semicolon = position;
        while (semicolon < end && semicolon - position < 12 && *semicolon != ';')
            ++semicolon;
        if (semicolon >= end || *semicolon != ';')
            return false;
        const juce::String body (position, (size_t) (semicolon - position));
        position = semicolon + 1;

        if (body == "amp") out << '&';
        else if (body == "lt") out << '<';
        else if (body == "gt") out << '>';
        else if (body == "quot") out << '"';
        else if (body == "apos") out << '\'';
        else if (body.startsWithChar ('#') && body.length() > 1)
        {
            // "&#38;" gives the body "#38", the digits "38" and code 38, an '&'; "&#x26;" takes
            // the hexadecimal way to the same character.
            const auto hex = body[1] == 'x' || body[1] == 'X';
            const auto digits = body.substring (hex ? 2 : 1);
            if (digits.isEmpty() || ! digits.containsOnly (hex ? "0123456789abcdefABCDEF" : "0123456789"))
                return false;
            const auto code = hex ? digits.getHexValue64() : digits.getLargeIntValue();
            // Surrogate halves and values above 0x10ffff are not Unicode characters, and a zero
            // would end the string early.
            if (code <= 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return false;
            out << juce::String::charToString ((juce::juce_wchar) code);
        }
        else
            return false;
        return true;
    }

    bool attribute_value (juce::String& value)
    {
        if (position >= end || (*position != '"' && *position != '\''))
            return false;
        const auto quote = *position++;
        // Marks the start of the bytes not yet copied. For "a&amp;b" the run "a" is copied at the
        // '&', entity() appends the decoded '&' and a new run starts at "b". Runs are cut at ASCII
        // bytes only, so no multi-byte character is split.
        const auto* run = position;
        while (position < end && *position != quote)
        {
            if (*position == '<')
                return false;
            if (*position == '&')
            {
                value += juce::String::fromUTF8 (run, (int) (position - run));
                ++position;
                if (! entity (value))
                    return false;
                run = position;
                continue;
            }
            ++position;
        }
        if (position >= end)
            return false;
        value += juce::String::fromUTF8 (run, (int) (position - run));
        ++position;
        return true;
    }

    std::unique_ptr<juce::XmlElement> element (int depth)
    {
        // The count spans the whole document, so many shallow siblings are limited as well as deep
        // nesting. Plain text or the end of the input where a child should start fails here; a
        // comment fails at the empty name below.
        if (depth > max_depth || ++elements > max_elements || position >= end || *position != '<')
            return nullptr;
        ++position;
        const auto tag = name();
        if (tag.isEmpty())
            return nullptr;
        auto result = std::make_unique<juce::XmlElement> (tag);

        for (;;)
        {
            const auto* before = position;
            skip_space();
            if (starts_with ("/>"))
            {
                position += 2;
                return result;
            }
            if (position < end && *position == '>')
            {
                ++position;
                break;
            }
            if (position == before)
                return nullptr; // attributes are separated by white space
            const auto attribute = name();
            // A repeated attribute is refused rather than letting the later value replace the
            // earlier one.
            if (attribute.isEmpty() || result->hasAttribute (attribute))
                return nullptr;
            skip_space();
            if (position >= end || *position != '=')
                return nullptr;
            ++position;
            skip_space();
            juce::String value;
            if (! attribute_value (value))
                return nullptr;
            result->setAttribute (attribute, value);
        }

        for (;;)
        {
            skip_space();
            if (starts_with ("</"))
            {
                position += 2;
                if (name() != tag)
                    return nullptr;
                skip_space();
                if (position >= end || *position != '>')
                    return nullptr;
                ++position;
                return result;
            }
            auto child = element (depth + 1);
            if (child == nullptr)
                return nullptr;
            // The parent takes over the child; on the failing returns the unique_ptr frees the
            // partly built tree.
            result->addChildElement (child.release());
        }
    }

    const char* position;
    const char* end;
    int elements = 0;
};
} // namespace

std::unique_ptr<juce::XmlElement> parse_state_block (const void* data, size_t size)
{
    constexpr juce::uint32 magic = 0x21324356;
    // Eight header bytes and at least one of text; this also keeps size - 8 below from wrapping
    // around.
    if (data == nullptr || size < 9)
        return nullptr;
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return nullptr;
    // A block of 20 bytes leaves room for 12 of text, so a stated length of 13 is refused.
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length == 0 || (size_t) length > size - 8)
        return nullptr;

    auto text_length = (size_t) length;
    // The text ends at its terminating zero, if one comes before the stated length.
    for (size_t i = 0; i < text_length; ++i)
        if (bytes[8 + i] == 0)
        {
            text_length = i;
            break;
        }
    return parse_state_xml (bytes + 8, text_length);
}

std::unique_ptr<juce::XmlElement> parse_state_xml (const char* text, size_t length)
{
    // Checked before any decoding, because attribute_value() hands its runs to fromUTF8() without
    // a check of its own.
    if (text == nullptr || ! is_valid_utf8 (text, length))
        return nullptr;
    return Reader (text, length).document();
}

// The strict reader of state documents and preset files.

#include "StateXml.h"

#include <gtest/gtest.h>

namespace
{
// Hands over the bytes with their exact count, so the reader's view of where the text ends comes
// from the size and not from a terminator. A null result means the text was refused.
std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    return parse_state_xml (text.data(), text.size());
}
} // namespace

TEST (StateXml, ReadsWhatThePlugInWrites)
{
    juce::XmlElement written ("op");
    // Quotes, markup characters, a line break and a tab inside an attribute: the writer has to
    // escape them and the reader has to give back the same value.
    written.setAttribute ("presetName", "Tom's \"Hall\" & <Booth>\n\tcaf\xc3\xa9");
    written.setAttribute ("selected_microphone", 12);
    for (const auto* id : { "Input", "Pre Delay" })
    {
        auto* child = written.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", 0.25);
    }

    // Both the state block's one-line form and the preset file's indented form.
    for (const auto& format : { juce::XmlElement::TextFormat().singleLine(), juce::XmlElement::TextFormat() })
    {
        const auto text = written.toString (format).toStdString();
        const auto read = parse (text);
        ASSERT_NE (read, nullptr) << text;
        // With false, the order of the attributes has to match as well as their values.
        EXPECT_TRUE (read->isEquivalentTo (&written, false)) << text;
    }
}

TEST (StateXml, RefusesAnythingElse)
{
    // Besides broken syntax, the list holds well-formed text that must be refused too: text
    // between tags, and the last entry, whose elements nest ten deep.
    const char* const texts[] {
        "",
        "   ",
        "<op",
        "<op>",
        "<op></po>",
        "<op a=\"1\" a=\"2\"/>",
        "<op a=1/>",
        "<op a=\"1\"b=\"2\"/>",
        "<op a=\"&bogus;\"/>",
        "<op a=\"&#0;\"/>",
        "<op a=\"&#xD800;\"/>",
        "<op a=\"<\"/>",
        "<op>text</op>",
        "<op/><op/>",
        "<op/>trailing",
        "<?xml version=\"1.0\"",
        "<op><rr^^^^^^^^^^^^^r^\"rr/rp selorr<?xml version=\"1.0' encoding=\"UOF-8\"?>\r\n@\r\n<op selectei_micro",
        "<op>\xf9\xf9\xf9</op>",
        "<a><b><c><d><e><f><g><h><i><j/></i></h></g></f></e></d></c></b></a>",
    };
    for (const auto* text : texts)
        EXPECT_EQ (parse (text), nullptr) << text;
}

TEST (StateXml, StateBlockMustHoldWhatItsLengthSays)
{
    // Builds a block as two little-endian integers, the text and a closing zero byte. The 29
    // characters of the text below give 4 + 4 + 29 + 1 = 38 bytes.
    auto block_of = [] (juce::uint32 magic, juce::uint32 length, const std::string& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt ((int) length);
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    };
    const std::string text = "<op selected_microphone=\"3\"/>";
    const auto good = block_of (0x21324356, (juce::uint32) text.size(), text);
    EXPECT_NE (parse_state_block (good.getData(), good.getSize()), nullptr);

    // A wrong first integer, then three wrong lengths. The length 31 is one more than the 30 bytes
    // that follow the header, zero byte included.
    for (const auto& bad : { block_of (0x21324357, (juce::uint32) text.size(), text),
                             block_of (0x21324356, 0, text),
                             block_of (0x21324356, (juce::uint32) text.size() + 2, text),
                             block_of (0x21324356, 0xffffffff, text) })
        EXPECT_EQ (parse_state_block (bad.getData(), bad.getSize()), nullptr);
    // Eight bytes hold the two integers and no text at all.
    EXPECT_EQ (parse_state_block (good.getData(), 8), nullptr);
    EXPECT_EQ (parse_state_block (nullptr, 100), nullptr);
}

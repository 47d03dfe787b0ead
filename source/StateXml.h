#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reads the XML of a state document or preset file strictly and in linear time: an optional
// XML declaration, then one element tree of attributes and child elements (white space
// between them, nothing else), character and the five named entities in attribute values.
// JUCE's own XML reader can loop forever or read out of bounds on malformed text, and these
// texts come from hosts and from files anyone can edit. Returns null for anything else.
std::unique_ptr<juce::XmlElement> parse_state_xml (const char* text, size_t length);

// The same for the framework's state block around the XML (a magic number, the text's length,
// the text and a zero): a block that is cut short or longer than it says yields nothing.
std::unique_ptr<juce::XmlElement> parse_state_block (const void* data, size_t size);

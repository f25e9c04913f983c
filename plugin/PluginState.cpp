#include "TonlotseProcessor.h"

#include <algorithm>
#include <cmath>
#include <string>

// The plug-in state: the parameter tree as the framework's binary XML. Layout of a blob:
//   bytes 0..3   magic 0x21324356, little-endian ("VC2!")
//   bytes 4..7   L = blob size - 9, little-endian
//   bytes 8..    L bytes of one-line UTF-8 XML, then one 0 byte
// A blob that is too short, has another magic, a length of zero or below, text that does not
// parse, or another root tag (letter case aside) is ignored without a word; so is text nested
// deeper than any state could be, which would otherwise run the recursive parser out of stack.

namespace
{
constexpr juce::uint32 kStateMagic = 0x21324356;
constexpr int kHeaderSize = 8;
constexpr size_t kMaxNesting = 64; // a state is two elements deep

juce::uint32 readLittleEndian32 (const juce::uint8* bytes) noexcept
{
    return static_cast<juce::uint32> (bytes[0]) | (static_cast<juce::uint32> (bytes[1]) << 8)
           | (static_cast<juce::uint32> (bytes[2]) << 16) | (static_cast<juce::uint32> (bytes[3]) << 24);
}

void writeLittleEndian32 (juce::uint8* bytes, juce::uint32 value) noexcept
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<juce::uint8> (value >> (8 * i));
}

// Length of the valid UTF-8 sequence at bytes[0 .. n), or 0 when it is not one (overlong forms,
// surrogates and code points beyond U+10FFFF included).
size_t validSequenceLength (const juce::uint8* bytes, size_t n) noexcept
{
    const auto lead = bytes[0];
    if (lead < 0x80)
        return 1;

    size_t length = 0;
    juce::uint32 codePoint = 0, minimum = 0;
    if ((lead & 0xe0) == 0xc0)      { length = 2; codePoint = lead & 0x1fu; minimum = 0x80; }
    else if ((lead & 0xf0) == 0xe0) { length = 3; codePoint = lead & 0x0fu; minimum = 0x800; }
    else if ((lead & 0xf8) == 0xf0) { length = 4; codePoint = lead & 0x07u; minimum = 0x10000; }
    else
        return 0;

    if (length > n)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if ((bytes[i] & 0xc0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (bytes[i] & 0x3fu);
    }

    const bool surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
    return (codePoint < minimum || codePoint > 0x10ffff || surrogate) ? 0 : length;
}

// How deeply the elements of an XML text nest, read the way the framework's parser reads markup:
// comments, CDATA sections and processing instructions hold no elements, a closing tag runs to
// its '>', and quoted attribute values may hold any character. Markup the parser would reject
// only ever counts as deeper, never as shallower.
size_t deepestNesting (const std::string& text)
{
    const auto skipPast = [&text] (size_t from, const char* end) {
        const auto found = text.find (end, from);
        return found == std::string::npos ? text.size() : found + std::char_traits<char>::length (end);
    };

    size_t depth = 0, deepest = 0;
    for (size_t i = text.find ('<'); i < text.size(); i = text.find ('<', i))
    {
        if (text.compare (i, 4, "<!--") == 0)
            i = skipPast (i + 4, "-->");
        else if (text.compare (i, 9, "<![CDATA[") == 0)
            i = skipPast (i + 9, "]]>");
        else if (text.compare (i, 2, "<?") == 0)
            i = skipPast (i + 2, "?>");
        else if (text.compare (i, 2, "</") == 0)
        {
            depth = depth > 0 ? depth - 1 : 0;
            i = skipPast (i + 2, ">");
        }
        else
        {
            size_t j = i + 1;
            for (char quote = 0; j < text.size(); ++j)
            {
                const char c = text[j];
                if (quote != 0)
                    quote = (c == quote) ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }
            const bool closesItself = j < text.size() && text[j - 1] == '/';
            if (! closesItself)
                deepest = std::max (deepest, ++depth);
            i = j;
        }
    }
    return deepest;
}

// The text of a blob: n bytes decoded as UTF-8, up to a zero byte if there is one. The framework's
// string class trusts its UTF-8 (it sizes a copy by decoding and then copies bytes), so damaged
// sequences become U+FFFD here, before any framework string sees them, and nothing past the n
// bytes is ever read. The result is valid UTF-8.
std::string decodeUtf8 (const juce::uint8* bytes, size_t n)
{
    static constexpr char kReplacement[] = "\xef\xbf\xbd";

    std::string text;
    text.reserve (n);
    for (size_t i = 0; i < n && bytes[i] != 0;)
    {
        if (const auto length = validSequenceLength (bytes + i, n - i))
        {
            text.append (reinterpret_cast<const char*> (bytes + i), length);
            i += length;
        }
        else
        {
            text.append (kReplacement);
            ++i;
        }
    }
    return text;
}

// A value tree has no text content: text between elements would only be dropped with a complaint.
void dropTextElements (juce::XmlElement& element)
{
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        dropTextElements (*child);
}

// A "value" that reads as not-a-number would reach the parameter unclamped: such a value counts as
// absent, and the parameter it names keeps its current value.
void dropNonNumericValues (juce::XmlElement& root, juce::AudioProcessorValueTreeState& tree)
{
    static const juce::Identifier idAttribute ("id"), valueAttribute ("value");

    for (auto* child : root.getChildIterator())
    {
        if (! child->hasAttribute (valueAttribute.toString()))
            continue;
        if (! std::isnan (child->getDoubleAttribute (valueAttribute.toString())))
            continue;

        if (auto* raw = tree.getRawParameterValue (child->getStringAttribute (idAttribute.toString())))
            child->setAttribute (valueAttribute, static_cast<double> (raw->load()));
        else
            child->removeAttribute (valueAttribute);
    }
}
} // namespace

void TonlotseProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    const auto xml = state.createXml();
    if (xml == nullptr)
        return;

    {
        juce::MemoryOutputStream out (destData, false);
        out.writeInt (static_cast<int> (kStateMagic));
        out.writeInt (0); // length, filled in below once the size is known
        xml->writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }

    writeLittleEndian32 (static_cast<juce::uint8*> (destData.getData()) + 4,
                         static_cast<juce::uint32> (destData.getSize() - 9));
}

void TonlotseProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= kHeaderSize)
        return;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (readLittleEndian32 (bytes) != kStateMagic)
        return;

    const auto storedLength = static_cast<juce::int32> (readLittleEndian32 (bytes + 4));
    if (storedLength <= 0)
        return;

    // A length beyond the data is cut to the data; a shorter one cuts the text.
    const auto n = static_cast<size_t> (std::min (storedLength, sizeInBytes - kHeaderSize));
    const auto text = decodeUtf8 (bytes + kHeaderSize, n);
    if (deepestNesting (text) > kMaxNesting)
        return;

    auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    if (xml == nullptr)
        return;

    if (! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    dropTextElements (*xml);
    dropNonNumericValues (*xml, parameters);
    parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

// The plug-in state: the blob as written, round trips, and every kind of blob that must be ignored.

#include "StateTestSupport.h"

#include <gtest/gtest.h>

using namespace state_test;

namespace
{
// Fresh-processor values in kGrid order, as SavedBlobLayout and RoundTrips expect.
const Values kDefaults { 0, 1, 0, 0, 1, 0, 0, 50, -55, 440, 0 };
const Values kChanged { 3, 2, 1, 1, 0, 2, 1, 17, -31, 452.7f, 7 };

// Formats through juce::String; the 1e-4 tolerance in expectValues absorbs any rounding of the
// text.
std::string valueText (float v) { return juce::String (v).toStdString(); }

// A well-formed state text with the given root tag and values.
std::string stateText (const std::string& root, const Values& v)
{
    // Same prefix as a saved blob: the declaration, one space, then the root tag, all on one line.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">";
    for (size_t i = 0; i < kNumParameters; ++i)
        text += "<PARAM id=\"" + std::string (kGrid[i].id) + "\" value=\"" + valueText (v[i]) + "\"/>";
    return text + "</" + root + ">";
}

void expectValues (TonlotseProcessor& p, const Values& expected)
{
    const auto actual = valuesOf (p);
    // The tolerance absorbs rounding in the text form, and the appended id makes a failure name
    // its parameter.
    for (size_t i = 0; i < kNumParameters; ++i)
        EXPECT_NEAR (actual[i], expected[i], 1e-4f) << kGrid[i].id;
}
} // namespace

TEST (PluginState, SavedBlobLayout)
{
    TonlotseProcessor p;
    const auto blob = saveState (p);
    ASSERT_GT (blob.size(), 9u);

    // Compared as raw bytes, so this also fixes the order in which the header word is stored.
    EXPECT_EQ (Bytes (blob.begin(), blob.begin() + 4), (Bytes { 0x56, 0x43, 0x32, 0x21 }));
    // The stored length counts the text only: the blob minus the 8-byte header and the closing
    // zero.
    EXPECT_EQ (readWord (blob, 4), blob.size() - 9);
    EXPECT_EQ (blob.back(), 0);

    const auto text = textOf (blob);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\r'), std::string::npos);
    // rfind from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TONLOTSE>", 0), 0u) << text;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.c_str()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TONLOTSE");
    EXPECT_EQ (xml->getNumChildElements(), (int) kNumParameters);

    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        // Exactly id and value, nothing more.
        EXPECT_EQ (child->getNumAttributes(), 2);
        ids.add (child->getStringAttribute ("id"));
        const auto* id = child->getStringAttribute ("id").toRawUTF8();
        for (size_t i = 0; i < kNumParameters; ++i)
        {
            if (std::string (kGrid[i].id) == id)
            {
                // Each child's value is checked against the default for its id, whatever order the
                // children come in.
                EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), kDefaults[i]) << id;
            }
        }
    }
    // Every grid id must appear, beyond the child count matching.
    for (const auto& g : kGrid)
        EXPECT_TRUE (ids.contains (g.id)) << g.id;
}

TEST (PluginState, RoundTrips)
{
    TonlotseProcessor fresh, changed, target;
    expectValues (fresh, kDefaults);
    setValues (changed, kChanged);

    // Changed values travel to a fresh processor, and the default values travel back.
    const auto changedBlob = saveState (changed);
    loadState (target, changedBlob);
    expectValues (target, kChanged);
    EXPECT_EQ (saveState (target), changedBlob); // saving what was loaded writes the same bytes

    // Loading defaults over changed values shows that loading overwrites every parameter, not just
    // non-default ones.
    loadState (target, saveState (fresh));
    expectValues (target, kDefaults);

    // Values in the blob reach the raw values the audio thread reads.
    loadState (target, frame (stateText ("TONLOTSE", kChanged)));
    expectValues (target, kChanged);
    // The text form shows the raw value reached the parameter with its unit formatting.
    EXPECT_EQ (target.parameters.getParameter (ParameterIDs::refhz)->getCurrentValueAsText(), "452.7 Hz");
}

TEST (PluginState, RootTagIsComparedWithoutCase)
{
    for (const char* root : { "tonlotse", "Tonlotse", "tOnLoTsE" })
    {
        SCOPED_TRACE (root);
        TonlotseProcessor p;
        loadState (p, frame (stateText (root, kChanged)));
        expectValues (p, kChanged);

        // The loaded tree's type is the tag as written, and later saves write it.
        EXPECT_EQ (p.parameters.state.getType().toString(), root);
        EXPECT_NE (textOf (saveState (p)).find (std::string ("<") + root + ">"), std::string::npos);

        // Further blobs are compared with the new type, still without case.
        loadState (p, frame (stateText ("TONLOTSE", kDefaults)));
        expectValues (p, kDefaults);
    }
}

TEST (PluginState, StoredLengthIsClampedToTheData)
{
    TonlotseProcessor source;
    setValues (source, kChanged);
    const auto valid = saveState (source);
    // Excludes the 8 header bytes and the closing zero.
    const auto textLength = static_cast<uint32_t> (valid.size() - 9);

    const struct
    {
        const char* what;
        uint32_t storedLength;
    } cases[] = {
        { "exact", textLength },
        { "one byte more: the closing zero is read and ends the text", textLength + 1 },
        { "far beyond the data", 0x7fffffffu },
    };

    for (const auto& c : cases)
    {
        TonlotseProcessor p;
        auto blob = valid;
        // Only the length word changes, and each case must still load kChanged in full.
        writeWord (blob, 4, c.storedLength);
        loadState (p, blob);
        expectValues (p, kChanged);
    }
}

TEST (PluginState, IgnoredBlobsChangeNothing)
{
    TonlotseProcessor source;
    setValues (source, kChanged);
    const auto valid = saveState (source);
    const auto validText = textOf (valid);

    // Returns a copy of the valid blob with one 32-bit word overwritten at offset.
    const auto withWord = [&valid] (size_t offset, uint32_t value) {
        auto b = valid;
        writeWord (b, offset, value);
        return b;
    };

    const struct
    {
        const char* what;
        Bytes blob;
    } cases[] = {
        { "empty", {} },
        { "8 bytes: magic and length only", Bytes (valid.begin(), valid.begin() + 8) },
        { "magic with its first byte changed", [&valid] { auto b = valid; b[0] = 0x57; return b; }() },
        { "magic byte-swapped", withWord (0, 0x56433221u) },
        { "stored length 0", withWord (4, 0) },
        { "stored length with bit 31 set", withWord (4, 0x80000000u | (uint32_t) validText.size()) },
        { "stored length -1", withWord (4, 0xffffffffu) },
        { "stored length cuts the text", withWord (4, 40) },
        { "root tag PARAM", frame ("<PARAM id=\"gate\" value=\"-30\"/>") },
        { "root tag with a suffix", frame (stateText ("TONLOTSEX", kDefaults)) },
        { "root tag of another plug-in", frame (stateText ("OTHERPLUGIN", kDefaults)) },
        { "unclosed root", frame ("<TONLOTSE><PARAM id=\"gate\" value=\"-30\"/>") },
        { "not XML at all", frame ("Tonlotse state") },
        { "empty text", frame ("", 1) },
        { "text after a zero byte", frame (std::string ("\0", 1) + stateText ("TONLOTSE", kDefaults)) },
        { "header only", frame ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TonlotseProcessor p;
        setValues (p, kChanged);
        loadState (p, c.blob);
        expectValues (p, kChanged);
        // An ignored blob must not change the tree's type either.
        EXPECT_EQ (p.parameters.state.getType().toString(), "TONLOTSE");
    }

    TonlotseProcessor p;
    setValues (p, kChanged);
    // A null pointer with a nonzero size must be ignored without reading memory.
    p.setStateInformation (nullptr, 100);
    expectValues (p, kChanged);
}

TEST (PluginState, ValuesAreKeptInRangeAndOnTheGrid)
{
    TonlotseProcessor p;
    setValues (p, kChanged);

    // Out of range: clamped; between grid points: snapped; not a number: the value stays.
    const std::string text = "<TONLOTSE>"
                             "<PARAM id=\"instrument\" value=\"17\"/>"
                             "<PARAM id=\"vocab\" value=\"-3\"/>"
                             "<PARAM id=\"smooth\" value=\"12.6\"/>"
                             "<PARAM id=\"gate\" value=\"nan\"/>"
                             "<PARAM id=\"refhz\" value=\"440.04\"/>"
                             "<PARAM id=\"capo\" value=\"inf\"/>"
                             "<PARAM id=\"midiout\" value=\"NaN\"/>"
                             "</TONLOTSE>";
    // Parameters absent from the text keep their kChanged values, and the offGrid loop below still
    // checks them.
    loadState (p, frame (text));

    const auto v = valuesOf (p);
    // The instrument's 17 lands on 3 and vocab's -3 on 0, the ends of their ranges, while smooth's
    // 12.6 snaps to 13.
    EXPECT_EQ (v[0], 3.0f);
    EXPECT_EQ (v[1], 0.0f);
    EXPECT_EQ (v[7], 13.0f);
    // A NaN gate keeps its previous value rather than being clamped.
    EXPECT_EQ (v[8], kChanged[8]);
    EXPECT_NEAR (v[9], 440.0f, 1e-4f);
    // inf is clamped to 11, unlike NaN, which is left alone.
    EXPECT_EQ (v[10], 11.0f);
    EXPECT_EQ (v[5], kChanged[5]);
    for (size_t i = 0; i < kNumParameters; ++i)
        EXPECT_EQ (offGrid (i, v[i]), "");
}

TEST (PluginState, DamagedUtf8IsReadSafely)
{
    // Damaged sequences read as U+FFFD; the rest of the text still counts.
    const struct
    {
        const char* what;
        std::string text;
        bool accepted;
    } cases[] = {
        { "stray byte in a value", "<TONLOTSE><PARAM id=\"capo\" value=\"4\xff\"/></TONLOTSE>", true },
        { "lead byte without its continuation", "<TONLOTSE><PARAM id=\"capo\" value=\"4\xe0\"/></TONLOTSE>", true },
        { "overlong '<' cannot open an element", "\xc0\xbcTONLOTSE/>", false },
        { "encoded surrogate", "<TONLOTSE><PARAM id=\"capo\" value=\"4\xed\xa0\x80\"/></TONLOTSE>", true },
        { "valid umlaut in an unknown attribute", "<TONLOTSE><PARAM id=\"capo\" value=\"4\" x=\"\xc3\xa4\"/></TONLOTSE>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TonlotseProcessor p;
        loadState (p, frame (c.text));
        // Capo reads 4 when the blob is accepted and keeps the fresh default 0 when it is ignored.
        EXPECT_EQ (valuesOf (p)[10], c.accepted ? 4.0f : 0.0f);
    }

    // A multi-byte lead as the very last byte of the data, with the length reaching past it.
    for (uint8_t lead : { 0xc3, 0xe2, 0xf0, 0xff })
    {
        auto blob = frame ("<TONLOTSE><PARAM id=\"capo\" value=\"6\"/></TONLOTSE>");
        // Replaces the closing zero with a lead byte, so the text ends mid-sequence with no
        // terminator inside the data.
        blob.back() = lead;
        // A length far past the data forces the loader to clamp it before decoding.
        writeWord (blob, 4, 0x7fffffffu);
        TonlotseProcessor p;
        loadState (p, blob);
        EXPECT_EQ (valuesOf (p)[10], 6.0f) << (int) lead;
    }
}

TEST (PluginState, DeeplyNestedTextIsIgnoredWithoutExhaustingTheStack)
{
    const auto repeat = [] (const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    const std::string head = "<TONLOTSE><PARAM id=\"capo\" value=\"4\"/>";
    // Each pattern is repeated 200000 times, far beyond the sixty levels the last case shows are
    // accepted.
    const int deep = 200000;

    // Each of these nests far deeper than any state, in ways that look shallower to a careless
    // count of tags; the recursive parser would run out of stack on them.
    const struct
    {
        const char* what;
        std::string text;
        bool accepted;
    } cases[] = {
        { "plain nesting", head + repeat ("<a>", deep) + repeat ("</a>", deep) + "</TONLOTSE>", false },
        { "closing tags that hide more closing tags", head + repeat ("<a><a></q</q>", deep) + "</TONLOTSE>", false },
        { "closing tags in comments", head + repeat ("<a><!--</a>-->", deep) + "</TONLOTSE>", false },
        { "closing tags in CDATA", head + repeat ("<a><![CDATA[</a>]]>", deep) + "</TONLOTSE>", false },
        { "closing tags in attribute values", head + repeat ("<a x=\"</a>\" y='/>'>", deep) + "</TONLOTSE>", false },
        { "self-closing elements are flat", head + repeat ("<a/>", deep) + "</TONLOTSE>", true },
        { "sixty levels are fine", head + repeat ("<a>", 60) + repeat ("</a>", 60) + "</TONLOTSE>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TonlotseProcessor p;
        setValues (p, kChanged);
        loadState (p, frame (c.text));
        // A rejected text leaves capo at kChanged's 7, while an accepted one gives the 4 from
        // head.
        EXPECT_EQ (valuesOf (p)[10], c.accepted ? 4.0f : kChanged[10]);
    }
}

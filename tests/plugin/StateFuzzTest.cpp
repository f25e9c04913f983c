// Randomly damaged state blobs: loading never crashes, never puts a parameter outside its range or
// off its grid, and a blob that is ignored leaves every value as it was.

#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace state_test;

namespace
{
// Kinds rotate with the iteration number, so at this count each of the eight mutation kinds is
// used 12500 times.
constexpr int kIterations = 100000;

enum Mutation
{
    bitFlips,
    truncation,
    extension,
    lengthField,
    randomBytes,
    randomHeaderThenBytes,
    xmlValues,
    xmlStructure,
    numMutations
};

// Indexed by Mutation, so the order must follow the enum.
const char* const kMutationNames[numMutations] = {
    "bit flips", "truncation", "extension", "length field", "random bytes", "magic + random bytes",
    "XML values", "XML structure",
};

// All randomness comes from one seeded engine in call order. The same seed therefore yields the
// same blobs, and any added or reordered call changes every later one.
class Fuzzer
{
public:
    explicit Fuzzer (uint32_t seed) : rng (seed) {}

    // Uniform in 0..n-1, so n must be at least 1; every blob passed in here is a non-empty saved
    // blob.
    int below (int n) { return std::uniform_int_distribution<int> (0, n - 1) (rng); }
    bool chance (double p) { return std::bernoulli_distribution (p) (rng); }
    uint8_t byte() { return static_cast<uint8_t> (below (256)); }

    Values randomValues()
    {
        Values v {};
        for (size_t i = 0; i < kNumParameters; ++i)
        {
            const auto& g = kGrid[i];
            // For a range 0..12 with interval 1, steps is 12 and below(13) picks one of the 13
            // grid points, so every value is in range and on the grid.
            const int steps = (int) std::lround ((g.end - g.start) / g.interval);
            v[i] = g.start + g.interval * (float) below (steps + 1);
        }
        return v;
    }

    // A value text as a damaged or hand-edited state might hold.
    std::string valueText()
    {
        static const char* const odd[] = { "nan", "NaN", "-nan", "inf", "-inf", "1e40", "-1e40", "", " ",
                                           "abc", "0x10", "  12", "5. Bund", "442 Hz", "ohne", "1e-45",
                                           "3.4028235e38", "-0", "+7", "1,5", "\xc3\xa4", "\xff\xfe" };
        // Three kinds, equally likely: an odd literal, a random double in -1000..1000 as
        // juce::String formats it, or an integer from -100 to 499.
        switch (below (3))
        {
            case 0: return odd[below ((int) std::size (odd))];
            case 1: return juce::String (std::uniform_real_distribution<double> (-1000.0, 1000.0) (rng)).toStdString();
            default: return std::to_string (below (600) - 100);
        }
    }

    std::string idText()
    {
        static const char* const other[] = { "", "GATE", "byps", "bypass", "capo ", "x", "refHz" };
        // Four times in five this is a real parameter id, so damaged values still reach a
        // parameter; otherwise it is one of the stray ids.
        return chance (0.8) ? kGrid[(size_t) below ((int) kNumParameters)].id : other[below ((int) std::size (other))];
    }

    Bytes mutate (const Bytes& valid, Mutation kind)
    {
        auto b = valid;
        switch (kind)
        {
            case bitFlips:
            {
                const int flips = 1 + below (8);
                for (int i = 0; i < flips; ++i)
                    b[(size_t) below ((int) b.size())] ^= static_cast<uint8_t> (1u << below (8));
                break;
            }
            case truncation:
                // Keeps 0 to size-1 bytes, so the result is always shorter than the valid blob.
                b.resize ((size_t) below ((int) b.size()));
                break;
            case extension:
            {
                const int extra = 1 + below (64);
                for (int i = 0; i < extra; ++i)
                    b.push_back (chance (0.5) ? byte() : static_cast<uint8_t> ("<>/=\" PARAM"[below (11)]));
                if (chance (0.5))
                    writeWord (b, 4, static_cast<uint32_t> (b.size() - 9)); // length covers the new bytes
                break;
            }
            case lengthField:
            {
                const uint32_t textLength = static_cast<uint32_t> (b.size() - 9);
                // Edge values, a near miss from 8 below to 7 above the true length, a fully random
                // word, and a small length that may fall inside or just past the data.
                const uint32_t choices[] = { 0u, 1u, 0x80000000u, 0xffffffffu, 0x7fffffffu,
                                             textLength + (uint32_t) below (16) - 8u, (uint32_t) rng(),
                                             (uint32_t) below ((int) b.size() + 16) };
                writeWord (b, 4, choices[below ((int) std::size (choices))]);
                break;
            }
            case randomBytes:
            {
                // 0 to 299 random bytes, so the header rarely survives and most of these are
                // ignored.
                b.resize ((size_t) below (300));
                for (auto& x : b)
                    x = byte();
                break;
            }
            case randomHeaderThenBytes:
            {
                // The first four bytes stay as in the valid blob; the length is rewritten below
                // and everything from byte 8 on is random.
                b.resize (8 + (size_t) below (300));
                for (size_t i = 8; i < b.size(); ++i)
                    b[i] = byte();
                // Half the time the length counts exactly the random bytes; otherwise it is a
                // random word.
                writeWord (b, 4, chance (0.5) ? static_cast<uint32_t> (b.size() - 8) : (uint32_t) rng());
                break;
            }
            case xmlValues:
            case xmlStructure:
                b = mutateXml (valid, kind == xmlStructure);
                break;
            // Never reached, since kind comes from n % numMutations; listed so the switch names
            // every enumerator.
            case numMutations:
                break;
        }
        return b;
    }

private:
    // Edits the parsed text and frames it again, so that the framing stays right and the XML itself
    // carries the damage.
    Bytes mutateXml (const Bytes& valid, bool structure)
    {
        // Only given blobs from saveState, whose text parses, so xml is used without a null check.
        auto xml = juce::parseXML (juce::String::fromUTF8 (textOf (valid).c_str()));
        const int edits = 1 + below (4);
        for (int e = 0; e < edits; ++e)
        {
            // The index runs one past the last child, where getChildElement yields nullptr, so
            // some edits find no child and value edits skip.
            auto* child = xml->getChildElement (below (xml->getNumChildElements() + 1));
            if (! structure)
            {
                if (child == nullptr)
                    continue;
                switch (below (4))
                {
                    case 0: child->setAttribute ("value", juce::String::fromUTF8 (valueText().c_str())); break;
                    case 1: child->setAttribute ("id", juce::String::fromUTF8 (idText().c_str())); break;
                    // Leaves a PARAM with only one of its two attributes.
                    case 2: child->removeAttribute (chance (0.5) ? "value" : "id"); break;
                    default: child->setAttribute ("attr" + juce::String (below (5)), juce::String::fromUTF8 (valueText().c_str())); break;
                }
                continue;
            }

            switch (below (6))
            {
                case 0:
                {
                    auto* extra = xml->createNewChildElement (chance (0.8) ? "PARAM" : "OTHER");
                    extra->setAttribute ("id", juce::String::fromUTF8 (idText().c_str()));
                    extra->setAttribute ("value", juce::String::fromUTF8 (valueText().c_str()));
                    break;
                }
                case 1:
                    if (child != nullptr)
                        xml->removeChildElement (child, true);
                    break;
                case 2:
                    if (child != nullptr)
                        xml->addChildElement (new juce::XmlElement (*child));
                    break;
                case 3:
                {
                    static const char* const roots[] = { "tonlotse", "Tonlotse", "TONLOTSE", "PARAM", "TONLOTS", "X" };
                    // Case variants of the expected tag, which must still load, mixed with near
                    // misses that must not.
                    xml->setTagName (roots[below ((int) std::size (roots))]);
                    break;
                }
                case 4:
                    if (child != nullptr)
                        child->addTextElement ("text");
                    break;
                default:
                    if (child != nullptr)
                        child->createNewChildElement ("PARAM")->setAttribute ("id", juce::String::fromUTF8 (idText().c_str()));
                    break;
            }
        }
        // singleLine matches the layout saveState writes, with no line breaks.
        const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
        return frame (text);
    }

    std::mt19937 rng;
};

// unknown means the oracle declines to judge, and the test then only checks ranges and the grid.
enum class Verdict { accept, ignore, unknown };

// What the rules say about a blob, decided independently of the code under test where that is
// simple: the framing by hand, the text by the framework's parser. Texts with bytes above 0x7f get
// no verdict (the framework's string class must not see damaged UTF-8; the loader replaces it).
Verdict verdictFor (const Bytes& blob, const juce::Identifier& stateType)
{
    // Blobs of 8 bytes or fewer hold no text, so only a header followed by at least one byte can
    // be accepted.
    if (blob.size() <= 8 || readWord (blob, 0) != 0x21324356u)
        return Verdict::ignore;
    const auto storedLength = static_cast<int32_t> (readWord (blob, 4));
    // Read as signed, so a stored length with bit 31 set counts as negative and is ignored like
    // zero.
    if (storedLength <= 0)
        return Verdict::ignore;

    // The length is clamped to the bytes present: a stored 0x7fffffff on a 100-byte blob reads 92
    // bytes, and the loop below stops earlier at the first zero byte.
    const auto n = std::min (static_cast<size_t> (storedLength), blob.size() - 8);
    std::string text;
    for (size_t i = 8; i < 8 + n && blob[i] != 0; ++i)
    {
        if (blob[i] > 0x7f)
            return Verdict::unknown;
        text.push_back (static_cast<char> (blob[i]));
    }

    const auto xml = juce::parseXML (juce::String (text.c_str()));
    // The comparison ignores case and uses the current state type, which an earlier accepted blob
    // may have changed.
    return (xml != nullptr && xml->getTagName().equalsIgnoreCase (stateType.toString())) ? Verdict::accept
                                                                                          : Verdict::ignore;
}
} // namespace

TEST (PluginStateFuzz, DamagedBlobsNeverBreakTheParameters)
{
    // A fixed seed makes every run damage the same blobs, so a reported failure number can be
    // reproduced.
    Fuzzer fuzz (20261214u);
    TonlotseProcessor p;

    // A few valid blobs of different values to damage.
    std::vector<Bytes> valid;
    {
        // A separate processor supplies the blobs, so p's values are not disturbed.
        TonlotseProcessor source;
        valid.push_back (saveState (source));
        for (int i = 0; i < 7; ++i)
        {
            setValues (source, fuzz.randomValues());
            valid.push_back (saveState (source));
        }
    }

    int tried = 0, accepted = 0, ignored = 0, withoutVerdict = 0;
    // Column 0 counts accepted blobs, column 1 ignored ones.
    int perKind[numMutations][2] = {};
    int failures = 0;

    // Stops after 20 failures, so one broken rule does not flood the output.
    for (int n = 0; n < kIterations && failures < 20; ++n)
    {
        // Now and then a fresh random starting point, so that accepted blobs visibly change things.
        if (n % 16 == 0)
            setValues (p, fuzz.randomValues());

        const auto kind = static_cast<Mutation> (n % numMutations);
        const auto blob = fuzz.mutate (valid[(size_t) fuzz.below ((int) valid.size())], kind);
        // Judged before loading, against the tree type the load will compare with.
        const auto verdict = verdictFor (blob, p.parameters.state.getType());

        const auto before = valuesOf (p);
        // A ValueTree copy shares the same underlying tree, and == compares identity. The state
        // therefore still equals treeBefore only if no new tree was installed.
        const auto treeBefore = p.parameters.state;
        loadState (p, blob);
        const auto after = valuesOf (p);

        // A loaded blob replaces the parameter tree; an ignored one leaves it alone.
        const bool wasIgnored = p.parameters.state == treeBefore;
        ++tried;
        ++(wasIgnored ? ignored : accepted);
        ++perKind[kind][wasIgnored ? 1 : 0];

        const auto fail = [&] (const std::string& what) {
            ADD_FAILURE() << kMutationNames[kind] << " #" << n << ": " << what;
            ++failures;
        };

        for (size_t i = 0; i < kNumParameters; ++i)
            if (const auto problem = offGrid (i, after[i]); ! problem.empty())
                fail (problem);

        // Compares exact floats, so an ignored blob must not even re-snap a value.
        if (wasIgnored && before != after)
            fail ("an ignored blob changed the values");

        // Unknown verdicts are counted but not compared, so those blobs are held only to the grid
        // check above.
        if (verdict == Verdict::unknown)
            ++withoutVerdict;
        else if (wasIgnored != (verdict == Verdict::ignore))
            fail (wasIgnored ? "a valid blob was ignored" : "a blob that breaks the rules was loaded");
    }

    std::printf ("state fuzz: %d blobs tried, %d accepted, %d ignored (%d checked against the rules, "
                 "%d with damaged UTF-8 only range-checked)\n",
                 tried, accepted, ignored, tried - withoutVerdict, withoutVerdict);
    for (int k = 0; k < numMutations; ++k)
        std::printf ("  %-22s accepted %6d  ignored %6d\n", kMutationNames[k], perKind[k][0], perKind[k][1]);

    // Fails if the loop stopped early after 20 failures.
    EXPECT_EQ (tried, kIterations);
    // Both outcomes must be common, or the fuzzer would test less than it claims.
    EXPECT_GT (accepted, kIterations / 10);
    EXPECT_GT (ignored, kIterations / 10);
}

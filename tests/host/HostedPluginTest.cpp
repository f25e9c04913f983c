// The built Tonlotse.vst3 bundle, loaded the way a host loads it: through the framework's VST 3
// hosting, from the file on disk, with its own copy of everything inside the module.

#include "GuitarSynth.h"
#include "HostActionRun.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// Parameter names and texts such as "Glättung" or "Präzise" hold non-ASCII characters, so the
// literals are decoded as UTF-8 before they are compared with the plug-in's strings.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

using hostedplugin::createInstance;
using hostedplugin::description;
using hostedplugin::kBlockSize;
using hostedplugin::kSampleRate;

// One block of silence: the host hands queued parameter changes to the plug-in's processor
// with the next block it processes.
void processOneBlock (juce::AudioPluginInstance& instance)
{
    // Buses are enabled and the instance is prepared before the block, then released after it, so
    // only one block of silence passes through.
    instance.enableAllBuses();
    instance.prepareToPlay (kSampleRate, kBlockSize);
    juce::AudioBuffer<float> buffer (2, kBlockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
    instance.releaseResources();
}

//==================================================================================================
struct ExpectedParameter
{
    const char* name;
    const char* defaultText;
    std::vector<const char*> choiceTexts;               // choice parameters: the text of every index
    std::vector<std::pair<float, const char*>> floatTexts; // float parameters: (normalised value, text)
};

const std::vector<ExpectedParameter>& expectedParameters()
{
    // Rows follow the plug-in's parameter order, so row i is checked against parameter i; a float
    // row pins the text at given normalised values, e.g. Kapodaster at 1/11 reads "1. Bund", so
    // each step of 1/11 is one fret.
    static const std::vector<ExpectedParameter> table {
        { "Instrument", "Akustikgitarre",
          { "Akustikgitarre", "E-Gitarre clean", "E-Gitarre verzerrt", "Anderes Instrument" }, {} },
        { "Akkordvorrat", "Standard (+ 7, maj7, sus, dim, 6)",
          { "Einfach (Dur, Moll, 5)", "Standard (+ 7, maj7, sus, dim, 6)", "Erweitert (+ 9, m7b5, dim7 …)" }, {} },
        { "Reaktion", "Präzise", { "Präzise", "Schnell" }, {} },
        { "Notation", "Deutsch (H, B)", { "Deutsch (H, B)", "International (B, Bb)" }, {} },
        { "Umkehrungen", "Mit Basston (C/E)", { "Ohne Basston", "Mit Basston (C/E)" }, {} },
        { "MIDI-Ausgabe", "Aus", { "Aus", "Akkord", "Nur Basston" }, {} },
        { "Stimmung", "Automatisch", { "Automatisch", "Kammerton fest" }, {} },
        { "Glättung", "50 %", {}, { { 0.0f, "0 %" }, { 1.0f, "100 %" } } },
        { "Schwelle", "-55 dB", {}, { { 0.0f, "-80 dB" }, { 1.0f, "-20 dB" } } },
        { "Kammerton", "440.0 Hz", {}, { { 0.0f, "415.0 Hz" }, { 1.0f, "466.0 Hz" } } },
        { "Kapodaster", "ohne", {}, { { 1.0f / 11.0f, "1. Bund" }, { 1.0f, "11. Bund" } } },
    };
    return table;
}

// The sixth row, "MIDI-Ausgabe", whose three choices sit at normalised 0, 0.5 and 1.
constexpr int kMidiOutIndex = 5;
// Number of rows in the table; the host shows one more parameter after these, which is checked to
// be Bypass.
constexpr int kNumOwnParameters = 11;
} // namespace

//==================================================================================================
TEST (HostedPlugin, BundleDescribesOnePluginWithItsIdentity)
{
    const auto& d = description();
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.name, "Tonlotse");
    EXPECT_EQ (d.manufacturerName, "Moravel Zari");
    EXPECT_EQ (d.version, "1.0.1");
    EXPECT_EQ (d.category, "Fx|Analyzer"); // exactly these sub-categories, nothing added
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

// The audio module's event buses: one MIDI output of 16 channels, no MIDI input.
void expectEventBuses (Steinberg::IPluginFactory2& factory, const Steinberg::TUID cid)
{
    using namespace Steinberg;
    Vst::IComponent* component = nullptr;
    // A fresh component is created straight from the factory by class ID and initialised without a
    // host context, apart from the framework's hosting.
    ASSERT_EQ (factory.createInstance (cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component)), kResultOk);
    ASSERT_NE (component, nullptr);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);

    EXPECT_EQ (component->getBusCount (Vst::kEvent, Vst::kInput), 0);
    ASSERT_EQ (component->getBusCount (Vst::kEvent, Vst::kOutput), 1);
    Vst::BusInfo bus {};
    ASSERT_EQ (component->getBusInfo (Vst::kEvent, Vst::kOutput, 0, bus), kResultOk);
    // The bus name comes back as a UTF-16 array and is converted so it compares as a string.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (bus.name))),
               "MIDI Output");
    EXPECT_EQ (bus.channelCount, 16);
    EXPECT_EQ (bus.busType, Vst::kMain);
    EXPECT_NE (bus.flags & Vst::BusInfo::kDefaultActive, 0u);

    // terminate pairs with the initialize above and comes before release drops the component.
    component->terminate();
    component->release();
}

// The module's factory, read directly through the exported entry points as a host does.
TEST (HostedPlugin, FactoryNamesTheMakerAndItsTwoClasses)
{
    // The shared library sits inside the bundle under the 64-bit Linux architecture folder;
    // RTLD_LOCAL keeps its symbols out of the global namespace, apart from the test's own copy of
    // the framework.
    const auto module = juce::File (TONLOTSE_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux/Tonlotse.so");
    void* handle = dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    // The three exported entry points are looked up by name and cast to the signatures the test
    // calls them with.
    const auto moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
    const auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
    const auto getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*)()> (dlsym (handle, "GetPluginFactory"));
    ASSERT_NE (moduleEntry, nullptr);
    ASSERT_NE (moduleExit, nullptr);
    ASSERT_NE (getFactory, nullptr);
    // ModuleEntry receives the library handle and runs before the factory is requested; ModuleExit
    // runs only after both factory references are released below.
    ASSERT_TRUE (moduleEntry (handle));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Moravel Zari");
    EXPECT_STREQ (info.url, "https://moravel-zari.example");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // The second factory interface gives class info with categories and sub-categories; it holds
    // its own reference, which is released separately at the end.
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)),
               Steinberg::kResultOk);
    ASSERT_EQ (factory2->countClasses(), 2);

    std::set<std::string> categories;
    // Both classes must carry the same name, version and sub-categories, while their categories
    // must differ, as the set comparison below requires.
    for (Steinberg::int32 i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 classInfo;
        ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);
        categories.insert (classInfo.category);
        // Only the audio module class has buses to check; the controller class is skipped.
        if (std::string (classInfo.category) == kVstAudioEffectClass)
            expectEventBuses (*factory2, classInfo.cid);
        EXPECT_STREQ (classInfo.name, "Tonlotse");
        EXPECT_STREQ (classInfo.subCategories, "Fx|Analyzer");
        EXPECT_STREQ (classInfo.version, "1.0.1");
        EXPECT_STREQ (classInfo.vendor, "Moravel Zari");
        EXPECT_EQ (classInfo.classFlags, 0u);
        EXPECT_EQ (classInfo.cardinality, Steinberg::PClassInfo::kManyInstances);
        // rfind with start position 0 can match only at index 0, so this is a prefix test on the
        // SDK version string.
        EXPECT_EQ (std::string (classInfo.sdkVersion).rfind ("VST 3.", 0), 0u) << classInfo.sdkVersion;
    }
    EXPECT_EQ (categories, (std::set<std::string> { "Audio Module Class", "Component Controller Class" }));

    factory2->release();
    factory->release();
    EXPECT_TRUE (moduleExit());
    dlclose (handle);
}

TEST (HostedPlugin, ShowsElevenParametersThenBypass)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Tonlotse");

    const auto& params = instance->getParameters();
    // Eleven own parameters plus one at the end; any other count fails here, before the table is
    // indexed.
    ASSERT_EQ (params.size(), kNumOwnParameters + 1);

    const auto& table = expectedParameters();
    for (int i = 0; i < kNumOwnParameters; ++i)
    {
        const auto& expected = table[(size_t) i];
        auto* p = params[i];
        SCOPED_TRACE (expected.name);
        EXPECT_EQ (p->getName (100), utf8 (expected.name));
        // The text at the default value and the current text must agree, which holds only while a
        // new instance is still at its defaults.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), utf8 (expected.defaultText));
        EXPECT_EQ (p->getCurrentValueAsText(), utf8 (expected.defaultText));
        EXPECT_TRUE (p->isAutomatable());

        const auto numChoices = (int) expected.choiceTexts.size();
        for (int c = 0; c < numChoices; ++c)
            EXPECT_EQ (p->getText ((float) c / (float) (numChoices - 1), 100), utf8 (expected.choiceTexts[(size_t) c]));
        for (const auto& [normalised, text] : expected.floatTexts)
            EXPECT_EQ (p->getText (normalised, 100), utf8 (text));
    }

    EXPECT_EQ (params[kNumOwnParameters]->getName (100), "Bypass");
}

TEST (HostedPlugin, AcceptsStereoAndMonoPairsOnly)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    using Set = juce::AudioChannelSet;

    // Only matching mono or stereo pairs are accepted; mixed widths and surround formats are
    // refused.
    const struct
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    } cases[] = {
        { "stereo to stereo", layout (Set::stereo(), Set::stereo()), true },
        { "mono to mono", layout (Set::mono(), Set::mono()), true },
        { "stereo to mono", layout (Set::stereo(), Set::mono()), false },
        { "mono to stereo", layout (Set::mono(), Set::stereo()), false },
        { "5.1 to 5.1", layout (Set::create5point1(), Set::create5point1()), false },
        { "quadraphonic to quadraphonic", layout (Set::quadraphonic(), Set::quadraphonic()), false },
    };

    // Asked while the plug-in is not active, the host passes the question on to the plug-in.
    for (const auto& c : cases)
        EXPECT_EQ (instance->checkBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

TEST (HostedPlugin, HasAMidiOutputAndNoMidiInput)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    // The plug-in sends MIDI but takes none, and it still processes audio, so it is not a
    // MIDI-only effect.
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_TRUE (instance->producesMidi());
    EXPECT_FALSE (instance->isMidiEffect());
}

TEST (HostedPlugin, StrummedCMajorSendsItsNotesAndPassesTheAudioThrough)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    auto* midiOut = instance->getParameters()[kMidiOutIndex];
    midiOut->setValueNotifyingHost (0.5f); // index 1 of 0..2: "Akkord"
    EXPECT_EQ (midiOut->getCurrentValueAsText(), "Akkord");

    GuitarSynth guitar ({ kSampleRate });
    guitar.strum ("x32010", 0.25, 2.5);
    const auto audio = guitar.render (3.0);

    instance->enableAllBuses();
    instance->prepareToPlay (kSampleRate, kBlockSize);

    // sounding holds notes switched on and not yet off; the channel and velocity sets collect
    // every value any note-on used.
    std::set<int> sounding, soundingAfterOneSecond;
    std::set<int> noteOnChannels, noteOnVelocities;
    bool passedThrough = true;
    juce::AudioBuffer<float> buffer (2, kBlockSize);
    juce::MidiBuffer midi;

    // Three seconds at 48 kHz give 144000 samples; the loop processes 281 full blocks of 512 and
    // leaves the last 128 samples out.
    for (size_t start = 0; start + kBlockSize <= audio.size(); start += kBlockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, audio.data() + start, kBlockSize);
        midi.clear();

        instance->processBlock (buffer, midi);

        // Exact float equality on both channels: the plug-in must leave the input audio untouched,
        // not merely close to it.
        for (int ch = 0; ch < 2; ++ch)
            passedThrough = passedThrough
                            && std::equal (audio.begin() + (long) start, audio.begin() + (long) start + kBlockSize,
                                           buffer.getReadPointer (ch));

        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            // Setting TONLOTSE_TRACE_MIDI prints each event with its time in seconds, counted from
            // the start of the signal.
            if (getenv ("TONLOTSE_TRACE_MIDI") != nullptr)
                std::printf ("%.3f s: %s\n", (double) (start + (size_t) metadata.samplePosition) / kSampleRate,
                             message.getDescription().toRawUTF8());
            if (message.isNoteOn())
            {
                sounding.insert (message.getNoteNumber());
                noteOnChannels.insert (message.getChannel());
                noteOnVelocities.insert (message.getVelocity());
            }
            else if (message.isNoteOff())
            {
                sounding.erase (message.getNoteNumber());
            }
        }
        // Picks the last block that ends by one second: start 47104 passes, since 47104 + 512 =
        // 47616 ≤ 48000 and 47104 + 1024 > 48000, so the set is captured at about 0.99 s.
        if (start + kBlockSize <= (size_t) kSampleRate && start + 2 * kBlockSize > (size_t) kSampleRate)
            soundingAfterOneSecond = sounding;
    }
    instance->releaseResources();

    EXPECT_TRUE (passedThrough);
    // The chord the plug-in settles on within a second of the strum, and holds: the bass C2 and
    // C4 E4 G4. (Its very first hop, in the middle of the strum, may briefly send another chord.)
    const std::set<int> cMajor { 36, 60, 64, 67 };
    EXPECT_EQ (soundingAfterOneSecond, cMajor);
    // The same set at the end shows the chord was still held through the last processed block.
    EXPECT_EQ (sounding, cMajor);
    // Every note-on goes out on MIDI channel 1 with velocity 96.
    EXPECT_EQ (noteOnChannels, (std::set<int> { 1 }));
    EXPECT_EQ (noteOnVelocities, (std::set<int> { 96 }));
}

// The host prepares the plug-in again or bypasses it while a chord sounds: the instrument that
// receives the chord MIDI never gets a second note-on for a note it holds, no note is left hanging,
// and nothing but the release goes out while bypassed.
TEST (HostedPlugin, HostActionsMidChordLeaveNoNoteHanging)
{
    // Each row gets a fresh instance, so no state carries over from one host-action scenario to
    // the next.
    for (const auto& row : hostactions::rows())
    {
        SCOPED_TRACE (row.name);
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        const auto outcome = hostactions::play (*instance, row);
        EXPECT_TRUE (outcome.faults.empty()) << outcome.describe();
        EXPECT_GE (outcome.noteOns, 16) << "every chord of the progression should have sounded";
        if (getenv ("TONLOTSE_TRACE_MIDI") != nullptr)
            for (const auto& line : outcome.trace)
                std::printf ("%s\n", line.c_str());
    }
}

TEST (HostedPlugin, StateSavedFromOneInstanceRestoresAnother)
{
    auto source = createInstance();
    // Two separate instances of the same module; only the saved state links them.
    auto target = createInstance();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    // Normalised values on each parameter's grid, none of them a default.
    const float changed[kNumOwnParameters] = { 2.0f / 3.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f,
                                               0.3f, 40.0f / 60.0f, 27.0f / 51.0f, 5.0f / 11.0f };
    // Worked values: 2/3 picks index 2 of the four instruments, 0.3 is 30 % smoothing, 40/60 puts
    // the threshold at -80 + 40 = -40 dB, 27/51 gives 415 + 27 = 442 Hz, and 5/11 is the fifth
    // fret.
    const auto& sourceParams = source->getParameters();
    for (int i = 0; i < kNumOwnParameters; ++i)
        sourceParams[i]->setValueNotifyingHost (changed[i]);
    // Changes set on the host side reach the processor only with a processed block, so one block
    // runs before the state is taken.
    processOneBlock (*source);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // The target never processes a block; the values below must come from the restored state
    // alone.
    target->setStateInformation (state.getData(), (int) state.getSize());

    const auto& targetParams = target->getParameters();
    for (int i = 0; i < kNumOwnParameters; ++i)
    {
        SCOPED_TRACE (expectedParameters()[(size_t) i].name);
        // The 1e-4 tolerance allows for float round-off in saved values; the text check confirms
        // each one lands on the same grid step.
        EXPECT_NEAR (targetParams[i]->getValue(), changed[i], 1e-4f);
        EXPECT_EQ (targetParams[i]->getCurrentValueAsText(), sourceParams[i]->getCurrentValueAsText());
    }
    // Spot checks of the derived texts: 0.3 gives 30 %, 27/51 gives 442.0 Hz, 5/11 gives 5. Bund.
    EXPECT_EQ (targetParams[7]->getCurrentValueAsText(), "30 %");
    EXPECT_EQ (targetParams[9]->getCurrentValueAsText(), "442.0 Hz");
    EXPECT_EQ (targetParams[10]->getCurrentValueAsText(), "5. Bund");
}

TEST (HostedPlugin, EditorIsCreatedAndDestroyed)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);

    // The instance is told before the editor is destroyed, after which it reports no active
    // editor.
    instance->editorBeingDeleted (editor.get());
    editor.reset();
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
}

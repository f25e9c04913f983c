// Loads the Windows Tonlotse.vst3 through JUCE's VST 3 hosting (run under Wine) and checks what a
// host sees: the module's classes, the twelve parameters, the buses, the chord MIDI of a strummed
// C major, the plug-in state, the editor, and the chord MIDI through re-prepares and a bypass.
//
//   tonlotse_wine_host.exe <path of the DLL inside the bundle: Tonlotse.vst3\Contents\x86_64-win\Tonlotse.vst3>
//                          [output dir for wine-host-editor.png, a screenshot of the module's editor]
//
// Prints one line per check and closes with "N passed, N failed"; exits non-zero on a failure.

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstcomponent.h>

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "GuitarSynth.h"
#include "HostActionRun.h"

#include <iostream>
#include <memory>
#include <vector>

namespace
{
// Tallies results; each check prints one line, and the totals decide main's exit code.
struct Checks
{
    int passed = 0;
    int failed = 0;

    // Returns ok so callers can skip checks that depend on this one. The detail prints only on
    // failure, and endl flushes each line so output survives a later crash.
    bool expect (bool ok, const juce::String& what, const juce::String& detail = {})
    {
        ++(ok ? passed : failed);
        std::cout << (ok ? "ok    " : "FAIL  ") << what.toStdString();
        if (! ok && detail.isNotEmpty())
            std::cout << "  (" << detail.toStdString() << ")";
        std::cout << std::endl;
        return ok;
    }
};

// Used to create and prepare instances and to size the buffers passed to processBlock here.
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

// What a host shows: the eleven parameters in layout order, then the client's own bypass.
const char* const kParameterNames[] = {
    "Instrument", "Akkordvorrat", "Reaktion", "Notation", "Umkehrungen", "MIDI-Ausgabe",
    "Stimmung", "Gl\xc3\xa4ttung", "Schwelle", "Kammerton", "Kapodaster", "Bypass"
};
// Must equal the length of kParameterNames, because checkParameters indexes both up to it.
constexpr int kParameterCount = 12;

// Positions in the host's parameter order, matching kParameterNames: 3 is Notation, 5
// MIDI-Ausgabe, 8 Schwelle, 9 Kammerton and 10 Kapodaster.
enum ParameterIndex { kNotation = 3, kMidiOut = 5, kGate = 8, kRefHz = 9, kCapo = 10 };

// Value texts of the defaults, through the module's own text functions.
struct DefaultText { int index; const char* text; };
// Compared exactly with each parameter's current text after UTF-8 decoding, so formatting such as
// the space before dB matters.
const DefaultText kDefaultTexts[] = {
    { 1, "Standard (+ 7, maj7, sus, dim, 6)" },
    { kGate, "-55 dB" },
    { kRefHz, "440.0 Hz" },
    { kCapo, "ohne" },
};

// Decodes the literal as UTF-8, so escaped bytes in kParameterNames compare as the characters the
// module reports.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// VST 3 names are null-terminated UTF-16 arrays; the cast only reinterprets the element type.
juce::String toString (const Steinberg::Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::VST3PluginFormat& format,
                                                           const juce::PluginDescription& description,
                                                           juce::String& error)
{
    // Returns null and fills error on failure; each call yields an independent instance.
    return format.createInstanceFromDescription (description, kSampleRate, kBlockSize, error);
}

// Maps a choice index onto the normalised 0..1 range: with 12 steps, choice 3 becomes 3/11, and
// with 2 steps, choice 1 becomes 1.0. A parameter with one step or none gets 0.
void setChoice (juce::AudioPluginInstance& plugin, int index, int choice)
{
    auto* parameter = plugin.getParameters()[index];
    const int steps = parameter->getNumSteps();
    parameter->setValueNotifyingHost (steps > 1 ? (float) choice / (float) (steps - 1) : 0.0f);
}

// Runs one silent block so that parameter changes reach the module's processor (prepared).
void processSilence (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, kBlockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    // The input is silent stereo and the MIDI buffer is empty; any MIDI the module writes back is
    // discarded.
    plugin.processBlock (buffer, midi);
}

void checkModule (Checks& checks, const juce::PluginDescription& d)
{
    // Compares the scanned description's strings exactly; each mismatch prints what was found.
    checks.expect (d.name == "Tonlotse", "class name is Tonlotse", d.name);
    checks.expect (d.manufacturerName == "Moravel Zari", "vendor is Moravel Zari", d.manufacturerName);
    checks.expect (d.version == "1.0.1", "class version is 1.0.1", d.version);
    checks.expect (d.category == "Fx|Analyzer", "sub-categories are Fx|Analyzer", d.category);
    checks.expect (! d.isInstrument, "not an instrument");
}

void checkParameters (Checks& checks, juce::AudioPluginInstance& plugin)
{
    const auto& parameters = plugin.getParameters();
    // The lookups below index up to kParameterCount, so a wrong count ends this check early.
    if (! checks.expect (parameters.size() == kParameterCount, "twelve parameters",
                         juce::String (parameters.size()) + " found"))
        return;

    juce::StringArray wrong;
    for (int i = 0; i < kParameterCount; ++i)
    {
        const auto name = parameters[i]->getName (100);
        // Mismatches are collected as index and found name, so one line reports all of them.
        if (name != utf8 (kParameterNames[i]))
            wrong.add (juce::String (i) + ": " + name);
    }
    checks.expect (wrong.isEmpty(), "parameter names in layout order, Bypass last", wrong.joinIntoString ("; "));

    wrong.clear();
    for (const auto& expected : kDefaultTexts)
    {
        // Read before any parameter is changed in main's sequence, so these are the defaults.
        const auto text = parameters[expected.index]->getCurrentValueAsText();
        if (text != utf8 (expected.text))
            wrong.add (juce::String (expected.index) + ": " + text);
    }
    checks.expect (wrong.isEmpty(), "default value texts", wrong.joinIntoString ("; "));
}

void checkBuses (Checks& checks, juce::AudioPluginInstance& plugin)
{
    using namespace Steinberg::Vst;
    // The component stays null unless the instance reports itself to the visitor as a VST 3
    // client.
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        IComponent* component = nullptr;
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    } finder;
    plugin.getExtensions (finder);
    auto* component = finder.component;
    if (! checks.expect (component != nullptr, "module's component reachable"))
        return;

    checks.expect (component->getBusCount (kEvent, kInput) == 0, "no event input bus");
    const bool oneOutput = component->getBusCount (kEvent, kOutput) == 1;
    checks.expect (oneOutput, "one event output bus");
    // Bus info is read only when exactly one event output exists, so index 0 is that bus.
    if (oneOutput)
    {
        BusInfo info {};
        component->getBusInfo (kEvent, kOutput, 0, info);
        const auto name = toString (info.name);
        checks.expect (name == "MIDI Output" && info.channelCount == 16 && info.busType == kMain
                           && (info.flags & BusInfo::kDefaultActive) != 0,
                       "event output bus \"MIDI Output\", 16 channels, main, active",
                       name + ", " + juce::String (info.channelCount) + " channels");
    }

    checks.expect (plugin.getTotalNumInputChannels() == 2 && plugin.getTotalNumOutputChannels() == 2,
                   "stereo input and output");
    checks.expect (plugin.producesMidi() && ! plugin.acceptsMidi(), "produces MIDI, accepts none");
}

// A strummed C major (x32010) in mode "Akkord": the first chord the module sends is C with bass C.
void checkChordMidi (Checks& checks, juce::AudioPluginInstance& plugin)
{
    if (! checks.expect (plugin.getParameters().size() == kParameterCount, "chord MIDI test has its parameters"))
        return;

    // Renders the strummed shape to mono samples; the same samples feed both input channels below.
    GuitarSynth guitar ({ kSampleRate });
    guitar.strum ("x32010", 0.1, 3.0);
    const auto audio = guitar.render (3.5);

    // Switches the MIDI output to choice 1 before any audio flows, so every block runs in that
    // mode.
    setChoice (plugin, kMidiOut, 1);

    std::vector<int> noteOns;
    bool velocity96 = true;
    bool passedThrough = true;
    juce::AudioBuffer<float> buffer (2, kBlockSize);
    juce::MidiBuffer midi;
    // Only whole blocks are processed; a trailing remainder shorter than 512 samples is dropped.
    for (size_t start = 0; start + kBlockSize <= audio.size(); start += kBlockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, audio.data() + start, kBlockSize);
        midi.clear();
        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kBlockSize; ++i)
                passedThrough = passedThrough && buffer.getSample (ch, i) == audio[start + (size_t) i];

        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            // Only channel-1 note-ons count, and every one of them must carry velocity 96, not
            // just those of the first chord.
            if (message.isNoteOn() && message.getChannel() == 1)
            {
                noteOns.push_back (message.getNoteNumber());
                velocity96 = velocity96 && message.getVelocity() == 96;
            }
        }
    }
    juce::StringArray sent;
    for (int note : noteOns)
        sent.add (juce::String (note));
    const std::vector<int> expected { 36, 60, 64, 67 };
    // Only the first four note-ons are compared, so later chords or repeats do not affect this
    // check.
    const bool firstChordIsC = noteOns.size() >= expected.size()
                            && std::equal (expected.begin(), expected.end(), noteOns.begin());
    checks.expect (firstChordIsC && velocity96, "strummed C major sends note-ons 36 60 64 67, velocity 96, channel 1",
                   "note-ons: " + sent.joinIntoString (" ") + (velocity96 ? "" : ", another velocity"));
    checks.expect (passedThrough, "audio passes through unchanged");
}

// The host prepares the module again or bypasses it while a chord sounds (the table the Linux host
// tests run too): no note-on for a note that is on, no note left hanging, nothing sent while bypassed.
void checkHostActions (Checks& checks, juce::VST3PluginFormat& format, const juce::PluginDescription& description)
{
    // Each row gets a fresh instance, so parameters and notes left by one row cannot leak into the
    // next; a failed instance skips only its own row.
    for (const auto& row : hostactions::rows())
    {
        juce::String error;
        auto plugin = createInstance (format, description, error);
        if (! checks.expect (plugin != nullptr, juce::String ("instance for host actions: ") + row.name, error))
            continue;
        const auto outcome = hostactions::play (*plugin, row);
        // Besides having no faults, a row must produce at least 16 note-ons, so a silent run
        // cannot pass.
        checks.expect (outcome.faults.empty() && outcome.noteOns >= 16,
                       juce::String ("no hanging or doubled notes: ") + row.name,
                       outcome.describe() + ", " + std::to_string (outcome.noteOns) + " note-ons");
    }
}

// The component's chunk inside the host's state: the framework's binary XML of "TONLOTSE".
juce::MemoryBlock componentChunk (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock chunk;
    // Yields an empty block when the state is not the framework's binary XML or has no IComponent
    // child; the child's text is base64.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (child->getAllSubText());
    return chunk;
}

void checkState (Checks& checks, juce::AudioPluginInstance& plugin, juce::VST3PluginFormat& format,
                 const juce::PluginDescription& description)
{
    auto& parameters = plugin.getParameters();
    if (! checks.expect (parameters.size() == kParameterCount, "state test has its parameters"))
        return;

    // Non-default values make the round trip show a real change: notation choice 1, capo 3/11 for
    // fret 3, and gate (-40 + 80) / 60 ≈ 0.667 for -40 dB.
    setChoice (plugin, kNotation, 1);
    parameters[kCapo]->setValueNotifyingHost (3.0f / 11.0f);            // 0 to 11 frets
    parameters[kGate]->setValueNotifyingHost ((-40.0f + 80.0f) / 60.0f); // -80 to -20 dB
    processSilence (plugin);

    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    // The processor's blob leads the chunk (the VST 3 client appends its own private data):
    // "VC2!", the XML length L, L bytes of one-line XML, a NUL.
    const auto chunk = componentChunk (state);
    const auto* bytes = static_cast<const char*> (chunk.getData());
    // The length is read only when more than 8 bytes exist, since the magic and the length take
    // the first eight.
    const auto length = chunk.getSize() > 8 ? (size_t) juce::ByteOrder::littleEndianInt (bytes + 4) : 0;
    // For L = 100, the XML fills bytes 8 to 107 and the NUL sits at 108, so the chunk needs at
    // least 109 bytes. An unframed chunk leaves xml empty and fails the check.
    const bool framed = chunk.getSize() > 8 && std::memcmp (bytes, "VC2!", 4) == 0
                        && length > 0 && 8 + length < chunk.getSize() && bytes[8 + length] == 0;
    const auto xml = framed ? juce::String::fromUTF8 (bytes + 8, (int) length) : juce::String();
    // The capo match needs only a value starting with 3, whatever digits follow in the saved
    // number.
    checks.expect (xml.startsWith ("<?xml") && xml.contains ("<TONLOTSE") && xml.contains ("id=\"capo\" value=\"3")
                       && ! xml.containsChar ('\n'),
                   "saved state leads with the one-line binary XML of TONLOTSE",
                   juce::String ((int) chunk.getSize()) + " bytes: " + xml.substring (0, 100));

    juce::String error;
    auto restored = createInstance (format, description, error);
    if (! checks.expect (restored != nullptr, "second instance for the restore", error))
        return;
    // The restore uses the whole host state, not just the extracted chunk, as a host would.
    restored->setStateInformation (state.getData(), (int) state.getSize());

    juce::StringArray differing;
    // The last index, Bypass, is left out; values must agree within 1e-5 to allow for float
    // rounding.
    for (int i = 0; i < kParameterCount - 1; ++i)
    {
        const auto a = parameters[i]->getValue();
        const auto b = restored->getParameters()[i]->getValue();
        if (std::abs (a - b) > 1.0e-5f)
            differing.add (parameters[i]->getName (100) + " " + juce::String (a) + " vs " + juce::String (b));
    }
    checks.expect (differing.isEmpty(), "restored instance has the saved parameter values",
                   differing.joinIntoString ("; "));
    checks.expect (restored->getParameters()[kCapo]->getCurrentValueAsText() == "3. Bund",
                   "restored capo reads 3. Bund", restored->getParameters()[kCapo]->getCurrentValueAsText());
}
// Pumps the thread's window messages (and with them the framework's) for a while.
void pumpMessages (int milliseconds)
{
    // The loop compares against an end time rather than counting iterations, so the wait lasts at
    // least the given milliseconds whatever the queue holds.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        MSG message;
        // Dispatching on this thread lets the editor's window, created here, process its messages
        // while main waits.
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        Sleep (10);
    }
}

// What the screen shows inside a top-level window (the module draws into its own child window,
// which the framework's component snapshots would miss).
juce::Image grabWindow (HWND window)
{
    RECT r {};
    GetWindowRect (window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // A zero or negative size returns an invalid image, which fails the screenshot check.
    if (w <= 0 || h <= 0)
        return {};

    // Copies the screen pixels under the window rectangle into a 32-bit DIB section whose bits are
    // then read directly.
    HDC screen = GetDC (nullptr);
    HDC memory = CreateCompatibleDC (screen);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* previous = SelectObject (memory, bitmap);
    BitBlt (memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // Flushes pending GDI work so the copied bits are complete before they are read.
    GdiFlush();

    juce::Image image (juce::Image::RGB, w, h, false);
    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        const auto* pixels = static_cast<const juce::uint8*> (bits);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto* p = pixels + ((size_t) y * (size_t) w + (size_t) x) * 4; // B G R x
                data.setPixelColour (x, y, juce::Colour (p[2], p[1], p[0]));
            }
    }

    // The old object is selected back before the bitmap is deleted, since a bitmap still selected
    // into a DC should not be deleted.
    SelectObject (memory, previous);
    DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return image;
}

// The module's editor in a host window: it opens with a size, draws, and closes again.
void checkEditor (Checks& checks, juce::AudioPluginInstance& plugin, const juce::File& outputDir)
{
    // The caller owns the editor through the unique_ptr and must tell the plugin before destroying
    // it.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (! checks.expect (editor != nullptr, "module's editor created"))
        return;

    editor->setTopLeftPosition (40, 40);
    editor->setVisible (true);
    // Adding the editor to the desktop gives it a native window, which isShowing needs for the
    // check and the screenshot needs for its handle.
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    // Two seconds of message pumping give the window time to open, size itself and draw before it
    // is measured.
    pumpMessages (2000);

    const auto size = juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight());
    checks.expect (editor->isShowing() && editor->getWidth() > 100 && editor->getHeight() > 100,
                   "editor window opens in the host (" + size + ")", size);

    // A default File means no output directory was given, so no screenshot is taken.
    if (outputDir != juce::File())
    {
        const auto image = grabWindow (static_cast<HWND> (editor->getWindowHandle()));
        const auto file = outputDir.getChildFile ("wine-host-editor.png");
        // The file is deleted first because FileOutputStream appends to an existing file.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        checks.expect (image.isValid() && stream.openedOk() && png.writeImageToStream (image, stream),
                       "editor screenshot written", file.getFullPathName());
    }

    // The plugin drops its pointer to the editor before the unique_ptr destroys it; the short pump
    // afterwards lets the close messages be handled.
    plugin.editorBeingDeleted (editor.get());
    editor.reset();
    pumpMessages (200);
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 marks a usage error, kept apart from 1 for failed checks.
    if (argc < 2)
    {
        std::cerr << "usage: tonlotse_wine_host <Tonlotse.vst3 DLL inside the bundle> [output dir]" << std::endl;
        return 2;
    }

    // Sets up the framework's message and GUI subsystems that the editor check needs. It must
    // outlive every instance, hence the inner scope below.
    juce::ScopedJuceInitialiser_GUI juceInit;
    Checks checks;
    {
        const auto modulePath = juce::String::fromUTF8 (argv[1]);
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, modulePath);

        // Every later check depends on the module offering exactly one class.
        if (checks.expect (types.size() == 1, "module offers one plug-in class", modulePath))
        {
            const auto description = *types[0];
            checkModule (checks, description);

            juce::String error;
            auto plugin = createInstance (format, description, error);
            if (checks.expect (plugin != nullptr, "instance created", error))
            {
                checkParameters (checks, *plugin);
                checkBuses (checks, *plugin);
                // Prepared once here; the chord MIDI check and the state check's silent block both
                // call processBlock on this prepared instance.
                plugin->prepareToPlay (kSampleRate, kBlockSize);
                checkChordMidi (checks, *plugin);
                checkState (checks, *plugin, format, description);
                checkEditor (checks, *plugin, argc > 2 ? juce::File (juce::String::fromUTF8 (argv[2])) : juce::File());
                // Released after the editor closes; the host-action rows then build and drive
                // their own instances.
                plugin->releaseResources();
                checkHostActions (checks, format, description);
            }
        }
    }

    std::cout << "wine-host: " << checks.passed << " passed, " << checks.failed << " failed" << std::endl;
    return checks.failed == 0 ? 0 : 1;
}

// End to end in the real deliverable: the built Tonlotse.vst3, hosted through the framework's
// VST 3 hosting, with its editor open in a real window while a strummed progression plays through
// it. A real mouse click on the copy button puts the progression on the clipboard; a screenshot of
// the window lands in the test output. Needs an X display (the test script starts Xvfb) and the
// xdotool and xclip programs.

#include "GuitarSynth.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace juce
{
// The framework's own step of its message loop (what runDispatchLoopUntil repeats).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double kRate = hostedplugin::kSampleRate;
constexpr int kBlock = hostedplugin::kBlockSize;
constexpr int kMidiOutIndex = 5;

bool haveProgram (const char* name)
{
    return juce::File::createFileWithoutCheckingPath ("/usr/bin").getChildFile (name).existsAsFile();
}

void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Runs a program while the message loop keeps going (the plug-in answers X requests on it).
juce::String runWhilePumping (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return "<not started>";
    for (int i = 0; i < 200 && process.isRunning(); ++i)
        pumpMessages (10);
    return process.readAllProcessOutput();
}

// The window's pixels as the X server shows them, plug-in view included.
juce::Image grabWindow (juce::Component& window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};
    const auto handle = (::Window) (juce::pointer_sized_uint) window.getWindowHandle();
    const int w = window.getWidth(), h = window.getHeight();
    juce::Image result;
    if (auto* ximage = XGetImage (display, handle, 0, 0, (unsigned) w, (unsigned) h, AllPlanes, ZPixmap))
    {
        result = juce::Image (juce::Image::RGB, w, h, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                result.setPixelAt (x, y, juce::Colour ((juce::uint32) (XGetPixel (ximage, x, y) | 0xff000000u)));
        XDestroyImage (ximage);
    }
    XCloseDisplay (display);
    return result;
}

std::vector<float> progressionAudio()
{
    GuitarOptions options;
    options.sampleRate = kRate;
    GuitarSynth guitar (options);
    guitar.progression ({ "320003", "xx0232", "022000", "x32010" }, 2.0); // G D Em C
    return guitar.render (8.5);
}

// Chords sent as MIDI: the note sets that followed each other, with the time each one lasted.
struct SentChord
{
    std::set<int> notes;
    double seconds = 0.0;
};
} // namespace

TEST (HostedEditor, ProgressionPlaysThroughTheOpenEditorAndIsCopiedByAClick)
{
    if (std::getenv ("DISPLAY") == nullptr || ! haveProgram ("xdotool") || ! haveProgram ("xclip"))
        GTEST_SKIP() << "needs an X display, xdotool and xclip";

    auto instance = hostedplugin::createInstance();
    ASSERT_NE (instance, nullptr);
    instance->getParameters()[kMidiOutIndex]->setValueNotifyingHost (0.5f); // "Akkord"

    // Two copies of the framework share this process's Xlib; when the plug-in's copy shuts down its
    // windowing it hands Xlib back its default error handler, which ends the process on the
    // harmless errors the framework expects to ignore (an atom that a bare Xvfb lacks).
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    juce::DocumentWindow window ("Tonlotse", juce::Colours::black, 0, true);
    window.setTitleBarHeight (0);
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);
    pumpMessages (300);
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 780);

    instance->enableAllBuses();
    instance->prepareToPlay (kRate, kBlock);
    const auto audio = progressionAudio();
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    std::map<double, std::set<int>> switches; // time of each chord switch -> the notes switched on
    for (size_t start = 0; start + kBlock <= audio.size(); start += kBlock)
    {
        buffer.copyFrom (0, 0, audio.data() + start, kBlock);
        buffer.copyFrom (1, 0, audio.data() + start, kBlock);
        midi.clear();
        instance->processBlock (buffer, midi);
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            const double t = (double) (start + (size_t) meta.samplePosition) / kRate;
            if (m.isNoteOn())
                switches[t].insert (m.getNoteNumber());
            else if (m.isNoteOff())
                switches[t]; // a switch to no chord sends only note-offs
        }
        if ((start / kBlock) % 3 == 0)
            pumpMessages (2); // the editor's timer runs while the audio plays
    }
    std::vector<SentChord> chords;
    for (auto it = switches.begin(); it != switches.end(); ++it)
    {
        const auto next = std::next (it);
        const double end = next != switches.end() ? next->first : (double) audio.size() / kRate;
        chords.push_back ({ it->second, end - it->first });
    }

    // Chords that held for 0.35 s or more, in order: G, D, Em, C with their bass notes.
    std::vector<std::set<int>> held;
    for (const auto& c : chords)
        if (c.seconds >= 0.35 && (held.empty() || held.back() != c.notes))
            held.push_back (c.notes);
    const std::vector<std::set<int>> expected { { 43, 67, 71, 74 }, { 38, 62, 66, 69 }, { 40, 64, 67, 71 }, { 36, 60, 64, 67 } };
    EXPECT_EQ (held, expected);

    pumpMessages (300);

    // A real click on "AKKORDFOLGE KOPIEREN" (design bounds 852, 20, 230, 32).
    const auto copyCentre = editor->getScreenPosition() + juce::Point<int> (852 + 115, 20 + 16);
    runWhilePumping ({ "xdotool", "mousemove", juce::String (copyCentre.x), juce::String (copyCentre.y), "click", "1" });
    pumpMessages (300);
    const auto clipboard = runWhilePumping ({ "xclip", "-o", "-selection", "clipboard" });
    EXPECT_EQ (clipboard, "| G | D | Em | C |");

    const auto shot = grabWindow (window);
    ASSERT_TRUE (shot.isValid());
    if (const char* dir = std::getenv ("TONLOTSE_TEST_OUTPUT"))
    {
        auto file = juce::File (juce::String::fromUTF8 (dir)).getChildFile ("hosted-editor.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }
    // The plug-in drew its window: navy background, not the host window's black.
    const auto bg = shot.getPixelAt (550, 105);
    EXPECT_GT (bg.getBlue(), 40);

    instance->releaseResources();
    window.clearContentComponent();
    instance->editorBeingDeleted (editor.get());
    editor.reset();
}

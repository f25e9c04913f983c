// Prints the cost of one editor tick plus a full software repaint of the 1100 x 780 window,
// after a strummed progression so that every view has something to draw.
#include "GuitarSynth.h"
#include "TonlotseEditor.h"
#include "TonlotseProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <typeinfo>
#include <vector>

int main()
{
    // Sets up the framework's GUI and message-manager state that components and images need; it
    // lives until main returns, after the editor has been reset.
    juce::ScopedJuceInitialiser_GUI juceInit;
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    TonlotseProcessor processor;
    processor.prepareToPlay (rate, block);

    GuitarOptions options;
    options.sampleRate = rate;
    GuitarSynth guitar (options);
    guitar.progression ({ "320003", "xx0232", "022000", "x32010", "x02210", "133211" }, 1.5);
    const auto audio = guitar.render();

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // pos persists across calls of feed, so each call resumes where the last one stopped.
    size_t pos = 0;
    auto feed = [&] (size_t samples) {
        // Each call hands the processor chunks of at most block samples, clamped to the end of the
        // rendered audio; one tick of 1584 samples goes in as 512, 512, 512 and 48.
        for (size_t end = std::min (audio.size(), pos + samples); pos < end; pos += block)
        {
            const int n = (int) std::min<size_t> (block, end - pos);
            // Resizes to n samples without keeping contents or reallocating, so a short last chunk
            // is processed at its true length.
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, audio.data() + pos, n);
            buffer.copyFrom (1, 0, audio.data() + pos, n);
            processor.processBlock (buffer, midi);
        }
    };
    // Half the progression is analysed before the editor exists, so its views start with history
    // to draw.
    feed (audio.size() / 2);

    auto editor = std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor());
    // An opaque window paints into an RGB back buffer, as the framework's Linux and Windows peers do.
    juce::Image image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());

    std::vector<double> ms;
    // About 30 ticks a second: 0.033 s at 48 kHz is 1584 samples.
    const size_t perTick = (size_t) (rate * 0.033);
    for (int i = 0; i < 120; ++i)
    {
        feed (perTick); // the audio moves on between ticks, as it does live
        const auto start = std::chrono::steady_clock::now();
        // No message loop runs here, so the editor's timer is called directly and its cost falls
        // inside the same measurement as the repaint.
        static_cast<TonlotseEditor*> (editor.get())->timerCallback();
        {
            // The inner scope ends the Graphics context before the stop time is read.
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }
        ms.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    // Where the time goes: each child view painted alone, and the window background alone.
    for (auto* child : editor->getChildComponent (0)->getChildren())
    {
        if (child->getWidth() < 200)
            continue;
        juce::Image part (juce::Image::ARGB, child->getWidth(), child->getHeight(), true, juce::SoftwareImageType());
        std::vector<double> t;
        for (int i = 0; i < 30; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            juce::Graphics g (part);
            child->paintEntireComponent (g, true);
            t.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }
        std::sort (t.begin(), t.end());
        // With 30 sorted times, t[15] is the upper of the two middle values.
        std::printf ("  %-14s %4dx%-4d paint median %.2f ms\n", typeid (*child).name(), child->getWidth(), child->getHeight(), t[t.size() / 2]);
    }
    {
        std::vector<double> t;
        auto* content = editor->getChildComponent (0);
        for (int i = 0; i < 30; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            juce::Graphics g (image);
            // paint alone draws the content's own background and none of its children.
            content->paint (g);
            t.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }
        std::sort (t.begin(), t.end());
        std::printf ("  window background alone: median %.2f ms\n", t[t.size() / 2]);
    }
    std::sort (ms.begin(), ms.end());
    std::printf ("editor tick + full repaint at %dx%d (software renderer): median %.2f ms, 90th percentile %.2f ms, max %.2f ms\n",
                 editor->getWidth(), editor->getHeight(), ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back());
    editor.reset();
    return 0;
}

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// One JUCE GUI initialiser for the whole test process: message manager, fonts, look-and-feel.
int main (int argc, char** argv)
{
    // Pinned fonts make rendered images the same on every machine; the framework reads the
    // variable when it first looks for fonts (also inside a hosted plug-in of this process).
    setenv ("JUCE_FONT_PATH", TONLOTSE_FONT_PATH, 0);
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}

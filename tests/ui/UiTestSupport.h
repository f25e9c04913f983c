#pragma once

// Rendering helpers for the tests of the views, the look and the editor.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace uitest
{
inline juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

template <typename PaintFn>
juce::Image render (int width, int height, PaintFn&& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

// The component painted over an opaque backdrop (the views are translucent cards).
inline juce::Image renderOn (juce::Component& c, juce::Colour backdrop)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (backdrop);
    c.paintEntireComponent (g, false);
    return image;
}

// Red, green and blue within tolerance of each other.
inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    const int d = juce::jmax (std::abs (actual.getRed() - expected.getRed()),
                              std::abs (actual.getGreen() - expected.getGreen()),
                              std::abs (actual.getBlue() - expected.getBlue()));
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not near "
                                         << expected.toDisplayString (true);
}

// The image composited over an opaque colour, for looking at translucent views.
inline juce::Image onBackground (const juce::Image& image, juce::Colour background)
{
    juce::Image out (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    juce::Graphics g (out);
    g.fillAll (background);
    g.drawImageAt (image, 0, 0);
    return out;
}

// Writes name.png into $TONLOTSE_TEST_OUTPUT, when it is set.
inline void save (const juce::Image& image, const juce::String& name)
{
    const char* dir = std::getenv ("TONLOTSE_TEST_OUTPUT");
    if (dir == nullptr || *dir == 0)
        return;
    const juce::File file = juce::File (juce::String::fromUTF8 (dir)).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk())
        png.writeImageToStream (image, out);
}

inline ::testing::AssertionResult colourNear (const juce::Image& image, int x, int y, juce::Colour expected,
                                              int tolerance = 2)
{
    const auto c = image.getPixelAt (x, y);
    const int d = juce::jmax (std::abs (c.getRed() - expected.getRed()), std::abs (c.getGreen() - expected.getGreen()),
                              std::abs (c.getBlue() - expected.getBlue()), std::abs (c.getAlpha() - expected.getAlpha()));
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << c.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

// Compares red, green and blue only (the pixel may be partly covered).
inline ::testing::AssertionResult rgbNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    return colourNear (image, x, y, expected.withAlpha (image.getPixelAt (x, y).getAlpha()), tolerance);
}

// Number of pixels in r whose colour is within tolerance of c.
inline int countColour (const juce::Image& image, juce::Rectangle<int> r, juce::Colour c, int tolerance = 24)
{
    int n = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - c.getRed()) <= tolerance && std::abs (p.getGreen() - c.getGreen()) <= tolerance
                && std::abs (p.getBlue() - c.getBlue()) <= tolerance)
                ++n;
        }
    return n;
}

// Greatest brightness (max of r, g, b, weighted by alpha) in r.
inline int maxBrightness (const juce::Image& image, juce::Rectangle<int> r)
{
    int best = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            best = juce::jmax (best, juce::jmin ((int) p.getRed(), (int) p.getGreen(), (int) p.getBlue()));
        }
    return best;
}
} // namespace uitest

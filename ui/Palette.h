#pragma once

#include <juce_graphics/juce_graphics.h>

// The fifteen opaque colours of the user interface.
namespace Palette
{
inline const juce::Colour accent { 0xff2aa7ff };
inline const juce::Colour bgDeep { 0xff061430 };
inline const juce::Colour bgTop { 0xff12386e };
inline const juce::Colour bgMid { 0xff0a2147 };
inline const juce::Colour textLight { 0xffcfe3ff };
inline const juce::Colour textDim { 0xffa9bbd6 };
inline const juce::Colour label { 0xff8fd0ff };
inline const juce::Colour white { 0xffffffff };
inline const juce::Colour outline { 0xff2f5f9e };
inline const juce::Colour panelOutline { 0xff1d3b66 };
inline const juce::Colour rule { 0xff2f7fc4 };
inline const juce::Colour amber { 0xffffcf3f };
inline const juce::Colour orange { 0xffff7a2a };
inline const juce::Colour keyWhite { 0xffd9e6f7 };
inline const juce::Colour warn { 0xffff8a6a };
} // namespace Palette

// The one font of subsystem 3: "Segoe UI" at size x 1.02; styleFlags 0 plain, 1 bold, 2 italic.
juce::Font uiFont (float size, int styleFlags);

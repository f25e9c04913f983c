#include "TonlotseProcessor.h"

// Temporary: the plug-in state is written and loaded in PluginState.cpp, which replaces this file.
void TonlotseProcessor::getStateInformation (juce::MemoryBlock&) {}
void TonlotseProcessor::setStateInformation (const void*, int) {}

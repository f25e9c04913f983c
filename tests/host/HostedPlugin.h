/*
 * Loads the built bundle's plug-in description once and creates fresh instances from it at 48 kHz
 * with 512-sample blocks; every createInstance() call reuses the cached description instead of
 * scanning the bundle again.
 */
#pragma once

// The built Tonlotse.vst3, loaded as a host loads it: through the framework's VST 3 hosting.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace hostedplugin
{
inline constexpr double kSampleRate = 48000.0;
inline constexpr int kBlockSize = 512;

inline juce::PluginDescription loadDescription()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, TONLOTSE_VST3_BUNDLE);
    // Zero or several classes are recorded as a test failure, not an abort; with none found, an
    // empty description is returned and createInstance then fails.
    if (types.size() != 1)
        ADD_FAILURE() << "expected one plug-in class in " << TONLOTSE_VST3_BUNDLE << ", found " << types.size();
    return types.isEmpty() ? juce::PluginDescription {} : *types[0];
}

inline const juce::PluginDescription& description()
{
    static const auto d = loadDescription();
    return d;
}

inline std::unique_ptr<juce::AudioPluginInstance> createInstance()
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (description(), kSampleRate, kBlockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}
} // namespace hostedplugin

#pragma once

// The editor window: a placeholder until the pages are here. It sets the processor's message channel
// and shows the last message it got.

#include "ui/demo/Director.h"
#include "ui/look/SkyvendaleLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class SkyvendaleProcessor;

class SkyvendaleEditor : public juce::AudioProcessorEditor
{
public:
    explicit SkyvendaleEditor (SkyvendaleProcessor& owner);
    ~SkyvendaleEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    SkyvendaleProcessor& processor;
    SkyvendaleLookAndFeel lookAndFeel; // before the children, so it outlives them
    juce::Label title, message;
    // The scripted demo, when SV_DEMO_SCRIPT started one; last, so it goes before everything it drives.
    std::unique_ptr<sv::demo::Director> director;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkyvendaleEditor)
};

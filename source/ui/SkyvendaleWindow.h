#pragma once

// The window the host (or the standalone shell) shows: it holds the one editor, laid out at the
// design size of 1120 x 760 and scaled to the window, and remembers the scale and size in the
// settings. In the standalone application it takes the keyboard focus so the space bar plays and
// stops. With SV_DEMO_SCRIPT set it starts the scripted demo 2.5 s after it was built. Message thread.

#include "ui/SkyvendaleEditor.h"
#include "ui/WindowScale.h"
#include "ui/demo/DemoWords.h"
#include "ui/demo/Director.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class SkyvendaleProcessor;

class SkyvendaleWindow : public juce::AudioProcessorEditor
{
public:
    /** Builds the editor, sizes the window from the settings and, in the standalone application,
        takes the focus. Only the processor's createEditor builds one. */
    explicit SkyvendaleWindow (SkyvendaleProcessor& processor);
    ~SkyvendaleWindow() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** Whether this window runs in the standalone application. */
    bool standalone() const;

    SkyvendaleEditor editor;
    bool ready = false;                           // sizing finished: resized may write settings
    std::unique_ptr<sv::demo::Director> director; // the scripted demo, when one was started
    double lastScale = -1.0;                      // the scale and size last written to the settings
    int lastWidth = 0, lastHeight = 0;

private:
    sv::demo::Word sizedWord; // "wait sized": a resize has been written to the settings

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkyvendaleWindow)
};

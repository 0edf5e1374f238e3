#pragma once

// One row per finished version of the helper's newest job: its scores and heard words, the prepared
// copy laid on song time (file and audio), and its play, add, drag and edit controls. The page
// creates, fills, prepares and lays out the rows; they only place their children. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/voice/VoicePage.h"
#include "ui/widgets/FilePill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VoicePage::ResultRow : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit ResultRow (const sv::ui::Theme*& theme);

    void resized() override;

    /** Whether file names an existing file (not a folder). */
    bool hasFile() const;
    /** Back to an empty row for another job or version. */
    void reset();

    const sv::ui::Theme*& theme;
    int version = 0;
    juce::String heard;
    int wordsScore = 0, keyScore = 0;
    juce::String jobId;
    juce::String file; // the prepared copy's full path
    std::shared_ptr<juce::AudioBuffer<float>> audio;
    double startSeconds = 0.0;
    bool preparing = false;
    juce::Time failedFrom; // the fetched file's time when preparing it failed: tried again once it changes

    juce::TextButton playButton, addButton, editButton;
    FilePill pill;

private:
    juce::StringArray pillFiles; // the pill asks at every paint: kept up to date by hasFile's callers
    friend class VoicePage;
};

#pragma once

// The processor's side of the shared widgets' controls: each call is one named operation on the
// processor, so its fields and their order of writes stay here, not in the widgets.

#include "ui/widgets/processor/ProcessorControls.h"

class SkyvendaleProcessor;

class EditorControls final : public sv::ui::ProcessorControls
{
public:
    explicit EditorControls (SkyvendaleProcessor& processor);

    juce::AudioProcessorValueTreeState& parameters() override;
    int themeIndex() const override;
    void setThemeIndex (int index) override;
    bool songPlaying() const override;
    bool livePlaying() const override;
    void toggleSong() override;
    int weatherSound() const override;
    bool midiTakeOn() const override;
    TakeStart startMidiTake() override;
    void stopRecording() override;
    void copySamplePeaks (std::vector<float>& into) const override;
    juce::String sampleInfo() const override;
    int recentNoteCount() const override;
    juce::File exportRecentNotes() override;

private:
    SkyvendaleProcessor& processor;
};

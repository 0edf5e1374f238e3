#pragma once

// The auto-tune panel of one tuned vocal, over the whole editor: key, scale, retune speed, humanize,
// amount and the notes of the key left out, with the take's pitch as sung and as tuned, a tuning meter
// at the playhead and a one-octave keyboard. Its take is pitch-tracked on a counted worker; changes go
// to the song job after a quiet spell with no dial held, or at once when the panel goes. It works on
// the part it opened on: when the song puts another take or part at its index it closes and sends
// nothing. Its owner deletes it. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/PageContext.h"
#include "ui/pages/vocals/TunePanelRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TunePanel : public juce::Component, public juce::Timer
{
public:
    TunePanel (sv::ui::PageContext& context, int track, std::function<void()> onClose);
    ~TunePanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;

    /** The loader's result: the take's pitch per 5 ms frame. */
    void takeSung (std::vector<double> pitch);
    sv::ui::autotune::Card card() const { return sv::ui::autotune::cardOf (getWidth(), getHeight()); }

    sv::ui::PageContext& context;
    const int track;
    int seenEdits = -1;
    int pitchLo = 52, pitchHi = 72;
    std::function<void()> onClose; // the owner removes the panel (never inside this call)
    sv::song::VocalTune tune;      // the working copy
    std::vector<double> sung, targets;
    std::vector<float> correction;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true); // shared with the loader
    bool dirty = false, jobBusy = false;
    juce::uint32 lastChangeMs = 0;
    juce::TextButton naturalButton{ "Natural" }, extremeButton{ "Extreme" }, playButton{ "Play" };
    juce::ComboBox keyBox, scaleBox;
    juce::Slider speedDial, humanizeDial, amountDial;
    juce::Rectangle<int> closeBox;
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); }; // a test's own

private:
    void makeDial (juce::Slider& dial, const juce::String& name, std::function<juce::String (double)> text);
    void syncControls();
    void markChanged();
    void recompute();
    void preset (float speed, float humanize);
    void togglePlay();
    bool dialHeld() const;
    /** Whether the part at the panel's index still names the take and the name it opened on (the
        take's file may be missing: its settings still go to the song). */
    bool samePart (const sv::song::job::TuneView& view) const;
    /** Sends the pending change, unless the part at the index is no longer the panel's. */
    void commit();
    void startLoading();

    void paintMeter (juce::Graphics& g, const sv::ui::Theme& theme, const sv::ui::autotune::Reading& reading, bool playing) const;
    void paintGraph (juce::Graphics& g, const sv::ui::Theme& theme, double seconds, bool playing) const;
    void paintKeys (juce::Graphics& g, const sv::ui::Theme& theme) const;

    juce::String takeFile, partName; // what the panel opened on
};

#pragma once

// The drum pads panel: a drum track's kit on nine pads, played with the mouse, the keys z x c / a s d /
// q w e (laid out as the pads are) or MIDI, and recorded into the track's notes, snapped to 1/16. It
// holds the drum pads as open while it lives, so the track editor leaves the pad hits to it, and it
// closes when the song no longer has its part at its index. Message thread.

#include "ui/pages/pads/PadPanel.h"

#include <map>

class DrumPadPanel : public sv::ui::pads::PadPanel
{
public:
    DrumPadPanel (sv::ui::PageContext& context, int track, std::function<void()> onClose);
    ~DrumPadPanel() override;

    /** Pad i's bounds (0-8, row 0 at the bottom). */
    juce::Rectangle<int> padBounds (int i) const;
    /** The pad's drum note and its key letter. */
    static int padNote (int i);
    static char padKeyOf (int i);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;
    /** Adds the take's hits to the track's notes (never to another part that took its index). */
    void finishTake() override;

    juce::String name;                   // shown under the title
    std::map<int, juce::uint32> lastHit; // drum note: when it was last hit

private:
    void hitTaken (const sv::ui::PadHit& hit, juce::uint32 now) override;
    /** Whether the track still holds the drum part the panel opened on. */
    bool samePart (const sv::song::job::PartView& view) const;
    /** Closes for good when the song's edits took the part away: its take is dropped. */
    void followSong();

    juce::String partName, songTitle; // the part the panel opened on
    int seenVersion = 0;
    int claim = 0; // the drum pads' open flag, while it is still this panel's
    bool partGone = false;
};

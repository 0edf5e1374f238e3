#pragma once

// What the pad panels draw their pads with: drawPad paints one pad with its glow, badge, dot, name and
// detail, and padBaseColours are the four pad colours the panels cycle through. Then the chop pads
// panel: a vocal's chops on 16 pads, played with the mouse, the keys "zxcvasdfqwer1234" or MIDI,
// moved and resized on the vocal's waveform, and recorded into the track's notes over the bars a take
// covers. Its vocal is read on a counted worker; until it arrives the pads play nothing and nothing is
// committed. Message thread.

#include "song/job/SongJobStatus.h"
#include "ui/pages/pads/ChopRules.h"
#include "ui/pages/pads/PadPanel.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace sv::ui
{
/** Violet, green, amber and blue: pad i takes entry i mod 4. */
inline constexpr std::array<juce::uint32, 4> padBaseColours{ 0xff8b6cf6, 0xff5fbf8f, 0xffd9a05b, 0xff6aaed6 };

/** Paints one pad into area: glow runs from 0 (idle) to 1 (just hit) and above 0.6 presses the pad in;
    badge (top left) and detail (under the name) may be empty; an area too small for its content box
    cuts the texts rather than drawing a negative box. */
void drawPad (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float glow, const juce::String& name,
              const juce::String& badge, const juce::String& detail, bool selected, const juce::Font& nameFont, const juce::Font& smallFont,
              juce::Colour textColour, juce::Colour detailColour);
} // namespace sv::ui

class ChopPanel : public sv::ui::pads::PadPanel
{
public:
    ChopPanel (sv::ui::PageContext& context, int track, std::function<void()> onClose);
    ~ChopPanel() override;

    /** The waveform's rectangle and its time map. */
    juce::Rectangle<float> waveArea() const;
    sv::ui::pads::WaveMap waveMap() const;
    /** Pad i's bounds (0-15, pad 1 bottom-left, pad 16 top-right). */
    juce::Rectangle<float> padBounds (int i) const;
    juce::Rectangle<int> helpArea() const;

    /** The chop under x and the part of it hit (-1 and none for no chop). */
    int chopAt (float x, sv::ui::pads::ChopPart& part) const;
    /** Gives the chop pads the sounds of the working chops. */
    void cutPads();
    /** Hands the working chops to the song with the remap of their origins; they are clean then. */
    void commitChops();
    /** The chops found in the vocal again, committed at once. */
    void findAgain();
    /** A chop added at x on the waveform (as a double-click does). */
    void addChopAt (float x);
    /** The take over the bars it covered, written into the track's notes. */
    void finishTake() override;
    /** The vocal read on the worker arrived (no samples when it couldn't be read); found holds the
        chops found in it when the song had none. */
    void vocalRead (juce::AudioBuffer<float> vocal, std::vector<sv::song::ChopSlice> found);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;

    sv::song::job::ChopView view;
    juce::AudioBuffer<float> audio{ 2, 0 }; // the vocal at 48 kHz
    bool loading = false;                   // the worker still reads it
    std::vector<float> peaks;
    int peaksWidth = -1;
    std::vector<sv::song::ChopSlice> chops;
    std::vector<int> origin; // each chop's index in view.slices, -1 for a new one
    bool dirty = false;
    juce::uint32 lastEditMs = 0;
    int picked = -1;
    int dragIndex = -1;
    sv::ui::pads::ChopPart dragMode = sv::ui::pads::ChopPart::none;
    bool dragMoved = false;
    int seenEdits = 0;
    double dragStartTime = 0.0;
    sv::song::ChopSlice dragStart;
    std::array<juce::uint32, 16> hitMs{};
    bool mutedTrack = false;
    double takeStart = -1.0, takeEnd = -1.0;
    juce::uint32 lastRepaintMs = 0;
    juce::TextButton findButton{ "Find chops again" };

private:
    void hitTaken (const sv::ui::PadHit& hit, juce::uint32 now) override;
    double duration() const { return audio.getNumSamples() / sv::ui::pads::chopRate; }
    bool inWaveZone (juce::Point<float> at) const;
    void takeInChops (std::vector<sv::song::ChopSlice> slices, bool fromSong);
    void unmute();
    /** While a take records: its first and last beat, and the track muted under it. */
    void followTake();
    /** The song's new versions: a part gone or replaced closes the panel (false), another chop count
        is taken in while clean. */
    bool followSong();
    void paintWave (juce::Graphics& g, const sv::ui::Theme& theme, juce::uint32 now);
    void paintPads (juce::Graphics& g, const sv::ui::Theme& theme, juce::uint32 now);

    juce::String partName, partFile; // the part the panel opened on
    int checkedVersion = 0;          // the song version the part was last checked at
    int claim = 0;                   // the chop pads' hold, while it is still this panel's
    bool partGone = false;
    int hitsThisTick = 0;
    juce::uint32 lastHitMs = 0;
};

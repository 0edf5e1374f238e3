#pragma once

// The drum step grid of the studio dock: one row per drum voice and one column per step on the shared
// grid frame. Hits are added, erased and painted with the mouse, made harder or softer with Option
// and the wheel, played from the row labels and the computer keys, recorded into the loop, and the
// song's feel shapes the audition loop. A row's sound can be swapped, and the kit is rendered on a
// counted worker. Message thread.

#include "ui/pages/track/DrumGridRules.h"
#include "ui/pages/track/GridFrame.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class DrumGrid : public GridFrame
{
public:
    DrumGrid (sv::ui::PageContext& context, const sv::ui::Theme*& theme);

    static constexpr int labelLeft = 12, labelRight = 82, keyLeft = 70, keyRight = 84;
    static constexpr int swapLeft = 84, swapRight = 106, swapWidth = 19, swapHeight = 16;

    /** The feel button's text and tooltip from feel (the dock calls it after copying the feel in). */
    void updateFeelText();
    /** The pad hits the processor kept since the last call: labels flash, new notes become rows and,
        while recording with the loop playing, the hits land in the loop snapped to the grid. */
    void takeHits (const std::vector<sv::ui::PadHit>& hits);
    /** Renders the open track's kit on a counted worker and hands it to the drum player. */
    void loadKit();
    /** The rec button: recording on starts the loop when none plays. */
    void toggleRecording();
    /** The feel button: the next amount, stored and queued for the song, heard in the loop at once. */
    void cycleFeel();

    /** The row under y, held to the rows; -1 without rows. */
    int rowAt (float y) const;
    float rowHeight() const;
    float rowTop (int row) const;
    /** The swap arrow box of row: direction -1 "<", +1 ">". */
    juce::Rectangle<float> swapBox (int row, int direction) const;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;

    juce::TextButton recButton{ "rec" }, feelButton{ "feel 100%" };
    std::function<void (int)> onPick; // the picked row's note, -1 when the pick is cleared
    int pickedNote = -1;
    std::set<int> voicesWithFx; // rows whose voice has effects of its own
    bool canSwap = false;       // the rows offer the sound-swap arrows
    int swappedNote = -1;       // row whose sound was last swapped, heard once its kit is in
    int kitGenerationAtSwap = 0;
    int nowCount = 0; // the song job's swap counter last seen
    // Raised by the kit worker when its kit is in the drum player; shared so a worker outlives the grid.
    std::shared_ptr<std::atomic<int>> kitGeneration = std::make_shared<std::atomic<int>> (0);
    juce::String nowMessage;   // the dock's latest news, shown while fresh
    juce::uint32 nowUntil = 0; // millisecond counter until which it is fresh
    juce::String kitKey;       // the kit last loaded
    int paintRow = -1;         // the row a drag paints, -1 none
    bool paintValue = true;    // a drag paints hits in, else erases
    std::vector<int> rows;     // each row's note, top to bottom
    bool recording = false;
    std::set<int> heldKeys;              // key codes held down
    std::map<int, juce::uint32> lastHit; // when each note was last played (the label flash)
    sv::song::Groove feel;               // the song's groove, copied in by the dock
    static constexpr juce::uint32 flashMs = 220;

protected:
    juce::String hintText() const override;
    std::vector<LiveDrums::Hit> loopHitsFor (sv::ui::grid::Range range) const override;
    std::vector<size_t> notesUnder (juce::Point<float> at) const override;
    void paintContent (juce::Graphics& g) override;
    void contentMouseDown (const juce::MouseEvent& e) override;
    void contentMouseDrag (const juce::MouseEvent& e) override;
    void contentMouseUp (const juce::MouseEvent& e) override;

private:
    /** The step under x inside the grid and the song, or empty. */
    std::optional<int> stepAtX (float x) const;
    void paintCell (int step);
    void paintRowLabels (juce::Graphics& g);

    juce::Point<float> hover{ -1.0f, -1.0f };
    std::array<int, 128> rowOfNote{}; // reused by the paint

    JUCE_DECLARE_NON_COPYABLE (DrumGrid)
};

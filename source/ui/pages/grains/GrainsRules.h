#pragma once

// The grains page's rules, as pure functions: the dials' value texts, the density's two units, which
// values a dial edits and shows, the page's layout and its own undo history of whole settings.

#include "audio/grains/GrainSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace sv::ui::grains
{
//==================================================================================================
// Value texts of the dials.

/** "grains": the note value (sync) or the grains a second (free, "N /s"). */
juce::String densityText (float v, bool sync);
/** "length": whole milliseconds, " ms". */
juce::String lengthText (float v);
/** "position", "space", "chaos": whole percent, " %". */
juce::String spacedPercentText (float v);
/** "tune": "+2 st +50c", "0 st -30c", "-1 st -25c"; cents only when they are not 0. */
juce::String tuneText (float v);
/** "low cut", "high cut": "200", "1.0k". */
juce::String hzText (float v);
/** "res", "drive", "mix": whole percent, "%". */
juce::String percentText (float v);
/** "output": "+3.0 dB", "0.0 dB", "-12.5 dB". */
juce::String outputText (float v);

//==================================================================================================
// The density's units.

/** The step index a synced density names (0 the fastest, 16 the slowest). */
int syncStep (float v);
/** A synced density as grains a second at bpm, in the free dial's 0..1. */
float syncedToFree (float v, double bpm);
/** A free density as the nearest of the 17 note values at bpm (on a log scale; a tie takes the faster). */
float freeToSynced (float v, double bpm);
/** Flips sync, converting the shared and every cell's density so the rate stays about the same. */
void toggleSync (sv::grains::Settings& settings, double bpm);

//==================================================================================================
// The six large dials.

/** The cell a dial edits and shows: the selected one, at most the last; negative for none. */
int editedCell (int selectedCell);
/** Writes dial knob's value: the shared value and every cell while linked or no cell is selected,
    else only the selected cell's. */
void editKnob (sv::grains::Settings& settings, int knob, float value, int selectedCell);
/** The value dial knob shows. */
float shownKnob (const sv::grains::Settings& settings, int knob, int selectedCell);

/** The preset button's text: the name without trailing stars, with " *" while changed. */
juce::String presetText (const juce::String& current, bool changed);

//==================================================================================================
// Layout.

struct Layout
{
    juce::Rectangle<int> prevPreset, preset, nextPreset, save, helpDot, load, song, library, hold, add;
    std::array<juce::Rectangle<int>, 3> modes;
    std::array<juce::Rectangle<int>, 2> chops;
    juce::Rectangle<int> slower, faster, reset, undo, redo, sync;
    std::array<juce::Rectangle<int>, 6> knobs;
    std::array<juce::Rectangle<float>, 6> dots; // the link dots under the six dials
    juce::Rectangle<int> reverse, choke, shapePrev, shapeNext, lowCut, highCut;
    std::array<juce::Rectangle<int>, 5> filterDials; // low cut, high cut, res, drive, mix
    juce::Rectangle<int> output;
};

/** Where every control of a page w x h goes. */
Layout layout (int w, int h);

//==================================================================================================
// Undo.

/** The page's own history of whole settings records, apart from the song's undo: at most 120 steps
    back; a new step clears the way forward. */
class History
{
public:
    static constexpr size_t limit = 120;

    /** Records the state to return to, before a change. */
    void push (const sv::grains::Settings& before);
    /** Swaps current for the newest step back; false when there is none. */
    bool undo (sv::grains::Settings& current);
    /** Swaps current for the newest step undone; false when there is none. */
    bool redo (sv::grains::Settings& current);

    bool canUndo() const noexcept { return !back.empty(); }
    bool canRedo() const noexcept { return !forward.empty(); }
    size_t size() const noexcept { return back.size(); }
    /** The newest step back; only while canUndo. */
    const sv::grains::Settings& newest() const noexcept { return back.back(); }

private:
    std::vector<sv::grains::Settings> back, forward;
};
} // namespace sv::ui::grains

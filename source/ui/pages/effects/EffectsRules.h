#pragma once

// The effect list and the effects browser's rules: where each entry sits, which entry a point is on,
// its tip, when a press becomes a drag, and where a double-click puts an effect. Pure; any thread.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace sv::fx
{
/** Track number that stands for the master chain. */
inline constexpr int masterTrack = 1000;

/** One effect of the list: its id (drag texts are "fx:" + id), its name, its tip, and its group (0 a
    module of the chain, 1 a mix effect of a song track). */
struct Kind
{
    const char* id;
    const char* name;
    const char* tip;
    int group;
};

/** The fourteen effects in the order the browser lists them: the eight chain modules, then the six mix
    effects. Built once; lives as long as the program. */
const std::vector<Kind>& kinds();

/** Entry i's place in a browser width wide: 30 px high on a 34 px pitch from y 44, the mix effects 30
    px lower under their own heading. */
juce::Rectangle<float> itemRect (int i, float width);

/** The first entry whose place holds point (left and top edges in, right and bottom out); -1 for none. */
int entryAt (juce::Point<float> point, float width);

/** The top of the "COLOUR" heading, 20 px above the first mix effect. */
float mixHeadingY (float width);

/** The tip of the entry under point; empty between entries. */
juce::String tipAt (juce::Point<float> point, float width);

/** A press held and moved this far (whole pixels, rounded) starts a drag. */
inline constexpr int dragStartDistance = 5;
bool startsDrag (float distance);

/** Where the browser's double-click puts an effect: the master while its chain shows in the dock's
    rack, else the open track when the song has it; -1: nowhere. */
int pickTarget (bool masterInRack, int openTrack, int songTracks);
} // namespace sv::fx

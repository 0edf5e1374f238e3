#pragma once

// What the song panel's drawing decides, as pure functions: a length as m:ss, the reference's
// read-out, the stem balance's lit segments, the status line and the sample-library line with its
// link rectangles. Any thread.

#include "song/compose/PromptParser.h"
#include "song/model/Profile.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace sv::ui::write
{
/** A length as minutes and seconds, m:ss, rounded to the nearest second (halves to even); no hours
    field. A negative or non-finite length gives "0:00". */
juce::String timeText (double seconds);

/** The reference's line: tempo, key, scale, section count and length ("92 BPM  ·  A MINOR  ·  6
    SECTIONS  ·  3:24"). */
juce::String referenceReadout (const sv::song::Profile& reference);

/** The stem balance: how many of the ten segments light for a stem at level dB when the loudest stem
    is at loudest dB; a missing stem (vocals without vocals) lights none. */
int litSegments (float level, float loudest, bool missing);

/** The loudest of the four stem levels, never below -100 dB. */
float loudestStem (const std::array<float, sv::song::numLayers>& levels);

/** Which colour the status line takes. */
enum class StatusInk
{
    plain,  // the job's sentence: white, dimmed
    making, // what the prompt is understood as: the light accent
    failed, // a failed job's sentence: #ff7a59
    busy,   // the job's sentence under the progress track
};

struct StatusLine
{
    juce::String text; // upper-cased, as drawn
    StatusInk ink = StatusInk::plain;
    float progressWidth = 0.0f; // the track's filled part, 0 to 260 px; busy only
};

inline constexpr float progressTrackWidth = 260.0f;
inline constexpr juce::uint32 failedInk = 0xffff7a59;

/** The status line for the job's stage, sentence and progress and the parsed prompt: while the job is
    busy its sentence and progress; otherwise its sentence, unless the prompt is understood and the
    sentence is no hint ("set your project", ". no ", or a failure), when it is "Making: " and what
    was understood. */
StatusLine statusLine (int stage, const juce::String& message, float progress, const sv::song::Prompt& prompt);

/** The sample library's line in the settings card: its text, the links and their click rectangles. */
struct LibraryLine
{
    juce::String text; // drawn only when showText
    bool showText = false;
    juce::Rectangle<float> textArea;
    juce::String folderText; // "ADD FOLDER", or "+ FOLDER" when there is little room
    juce::Rectangle<float> scanArea, addFolderArea, sourcesArea, songsArea;
};

/** "SCANNING...", "NO LIBRARY YET", n + " SAMPLES" or n + " SAMPLES · LISTENING TO " + q. */
juce::String libraryText (bool scanning, int librarySize, int toHear);

/** The line along the bottom of the settings card, with width giving a text's width in the
    line's font. */
LibraryLine libraryLine (juce::Rectangle<float> card, bool scanning, int librarySize, int toHear,
                         const std::function<float (const juce::String&)>& width);
} // namespace sv::ui::write

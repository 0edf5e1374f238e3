#pragma once

// What the studio draws, as pure functions: the ruler's label step, the texts of its hints, buttons,
// pill, pan readout, master row and clip drags, the FEEL marks, and the lanes' contents: MIDI clips as
// runs of bars, audio clips cut at sections, silenced spans and split points, and the waveform's
// envelope columns. Ticks count 1024 a bar; note times count beats, 4 a bar.

#include "song/analysis/WaveEnvelope.h"
#include "song/model/Song.h"
#include "song/model/Spans.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace sv::ui::studio
{
/** c with alpha a (0..1) as its alpha byte, the nearest whole number to a * 255. */
juce::Colour alphaOf (juce::Colour c, float a);

/** A track's colour (0xRRGGBB), or the accent brightened by .15 for a track without one. */
juce::Colour trackColour (std::uint32_t colour, juce::Colour accent);

//==================================================================================================
// Ruler, header and texts.

/** Bars between numbers on the ruler: 1 at 44 px a bar, else the first of 2, 4 ... 64 that spans 44 px. */
int labelStep (double pixelsPerBar);

/** "6 above, 2 below (scroll)", "6 below (scroll)" ...; empty when no row is hidden. */
juce::String scrollHint (int rowsAbove, int rowsBelow);

/** The rewrite button: "write the rest again", or "rewrite the rest (k locked)". */
juce::String rewriteText (int lockedTracks);

/** The status pill: the view's status text, else "updating..." while edits are pending; failure when
    it tells of an edit that didn't work. Empty text: no pill. */
struct Pill
{
    juce::String text;
    bool failure = false;
};
Pill statusPill (const juce::String& statusText, bool editsPending);

/** The pan readout: "L 25", "R 50", "C" (pan -1..1 as -50..50). */
juce::String panReadout (float pan);

/** A track's title: its name, " (rev)" when reversed, " +n" or " -n" for a pitch shift. */
juce::String trackTitle (const juce::String& name, bool reversed, int pitchSemis);

/** The master row's text: the effects on (or the no-effects sentence), a middle dot, the volume. */
juce::String masterText (const juce::StringArray& effectsOn, float gainDb);

/** The width of a volume bar 54 px wide from -30 dB to +6 dB, at least 8. */
float volumeWidth (float gainDb);

/** The master clip bar's fraction of a linear level on a -60..0 dB scale. */
float clipFraction (float level);

/** A length of ticks as "1 bar 0.50 beats", "2 bars 2 beats", "3 bars", "1 beat"; "0" for none. */
juce::String lengthText (int ticks);

/** A clip drag's text: the length while an edge moves, else "move to bar 3 beat 2" or "copy to bar 5". */
juce::String dragText (int newStart, int newEnd, bool edgeDrag, bool copy);

/** One FEEL slider as drawn: its label, whether it sits at neutral, and its value box (empty when a
    neutral PUMP, SPARSE or PUNCH shows none). slider 0 pump, 1 bright (stored -1..1), 2 sparse, 3 punch. */
struct FeelMark
{
    juce::String label;
    bool neutral = true;
    juce::Rectangle<float> value;
};
FeelMark feelMark (int slider, float stored, juce::Rectangle<float> groove);

//==================================================================================================
// Lanes.

/** One clip of a lane: its section (-1 for a MIDI clip) and ticks [first, end). */
struct ClipSpan
{
    int section = -1;
    int first = 0, end = 0;

    bool operator== (const ClipSpan&) const = default;
};

/** A MIDI part's clips: each run of consecutive bars holding notes (a note's end taken 1e-6 beats early,
    so one ending on a bar line stays out of the next). out is cleared and refilled. */
void midiClips (const std::vector<sv::song::Note>& notes, std::vector<ClipSpan>& out);

/** The pitch rows a MIDI lane spreads over: lowest and highest, at least 7 semitones. */
std::pair<int, int> pitchSpan (const std::vector<sv::song::Note>& notes);

/** An audio lane's clips: per section in order, skipped when its mean is below .12 of the loudest, cut
    at every silenced span boundary (silenced stretches give none) and at split points strictly after
    where a clip starts. means holds one mean per section. out is cleared and refilled. */
void audioClips (const std::vector<sv::song::Section>& sections, const std::vector<float>& means, const sv::song::Spans& silent,
                 const std::set<int>& splits, std::vector<ClipSpan>& out);

/** Whether an audio clip whose box spans x1 to x2 is drawn (and hit): at least 1 px wide, and not
    wholly left of the lanes (laneLeft) or right of lanesRight. MIDI clips are hit on screen or not. */
bool audioClipShown (float x1, float x2, float lanesRight);

/** Envelope frames per bar: 240 / max(tempo, 40) bars' seconds at the envelope's rate. */
double framesPerBar (double tempo, double sampleRate);

/** The envelope point of bar b: clamp(int(b * framesPerBar / max(1, length) * n), 0, n). */
int envelopeIndex (double bar, double framesPerBar, std::int64_t length, int points);

/** The mean of peak over the points of bars [startBar, startBar + bars); 0 for an empty range. */
float sectionMean (const sv::song::WaveEnvelope& env, double framesPerBar, int startBar, int bars);

/** The waveform's high and low between bars a and b: the largest high and smallest low over their
    points (both from 0), or, when both fall on one point, a linear interpolation between it and the
    next. Zero past the end. */
std::pair<float, float> columnRange (const sv::song::WaveEnvelope& env, double framesPerBar, double barA, double barB);
} // namespace sv::ui::studio

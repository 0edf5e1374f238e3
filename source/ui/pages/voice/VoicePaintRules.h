#pragma once

// What the voice page paints, as pure functions of its state: the words-pace hint, the guide take's
// line, the helper panel's title, timer, wave, stage steps and hints, and the sentence for a helper
// that isn't there. Any thread.

#include "services/VoiceSnapshot.h"
#include "ui/pages/common/HelperPlatform.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::ui::voicepage
{
/** How a painted line is coloured: the theme's text, its dim text, or one of the fixed colours. */
enum class Tone
{
    text,
    dim,
    red,
    amber,
    recording,
};

/** A line of text, its colour and whether it is set in the medium weight. */
struct PaintedLine
{
    juce::String text;
    Tone tone = Tone::dim;
    bool medium = false;
};

/** The hint under the words: how the sung lines fit the chosen stretch of seconds at bpm. mode 0
    writes a melody, 1 sings the user's take; demo never warns. */
PaintedLine paceHint (int lyricLines, double seconds, double bpm, int mode, bool demo);

/** The guide take's line in "I sing it": the recording's count-in and clock (song position t in
    seconds), else the last take's note, else how to record. */
struct TakeLineInputs
{
    bool recording = false;
    double position = 0.0; // seconds
    double recordFrom = 0.0, recordUntil = 0.0;
    double bpm = 120.0;
    juce::String takeNote;
    bool hasInput = false;
};
PaintedLine takeLine (const TakeLineInputs& in);

/** The job the panel draws: the snapshot's first; null when it has none. */
const sv::voice::Job* shownJob (const sv::voice::Snapshot& snapshot);

/** Whether a job is still on its way ("queued" or "running"). */
bool jobUnderWay (const sv::voice::Job& job);

/** The helper panel's title. */
juce::String statusTitle (bool connected, const sv::voice::Job* job);

/** "m:ss" since the job was created, while connected and it is under way; empty for a job with no
    creation time or one in the future. */
juce::String elapsedText (bool connected, const sv::voice::Job* job, double now);

/** The live wave's height (a fraction of its band, at most 1) and speed. */
struct WaveMotion
{
    float amplitude = 0.08f;
    float speed = 0.5f;
};
WaveMotion waveMotion (const sv::voice::Snapshot& snapshot);

/** The index of stage among the helper's stages (the last entry with that id); -1 when none. */
int stageIndex (const std::vector<std::pair<juce::String, juce::String>>& stages, const juce::String& stage);

/** One stage step of the panel. */
struct StageStep
{
    juce::String label;
    int stage = 0; // its place among the helper's stages
    bool done = false, active = false;
};

/** The steps shown for the job (null: none yet, in mode). */
std::vector<StageStep> stageSteps (const std::vector<std::pair<juce::String, juce::String>>& stages, const sv::voice::Job* job, int mode);

/** The panel's hint, and whether it is the long retry text; empty text when no hint shows. */
struct PanelHint
{
    juce::String text;
    bool retry = false;
};
PanelHint panelHint (const sv::voice::Job* job);

/** Whether the client's sentence shows: there is one, and no job or it failed or a request is sent. */
bool statusLineShown (const sv::voice::Snapshot& snapshot);

/** Why there is no helper on platform, or where to get it; site is the maker's address. */
juce::String helperExplanation (sv::ui::HelperPlatform platform, const juce::String& site);
} // namespace sv::ui::voicepage

#pragma once

// The voice page's rules as pure functions: the words' tag chips and the style chips, the stretches of
// the song it offers with its key and tempo lines, the helper jobs it keeps in "jobs.json" and the
// versions it fetches, where every control goes, and the buffer "hear it" plays with the song.
// Any thread.

#include "services/VoiceSnapshot.h"
#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace sv::ui::voicepage
{
//==================================================================================================
// The chips.

/** The words with tag appended: a blank line before it unless the words are empty or end in a line
    break, and a line break after it. */
juce::String appendTag (const juce::String& words, const juce::String& tag);

/** The style with chip's word switched: every item equal to it (case counts) removed, else it is
    appended; blank items are dropped and the rest joined by ", ". */
juce::String toggleStyle (const juce::String& style, const juce::String& chip);

/** Whether one of the style's comma-separated items, trimmed, is exactly chip. */
bool styleHas (const juce::String& style, const juce::String& chip);

//==================================================================================================
// The song side.

/** One entry of the section chooser: a run of count sections from index. */
struct SectionChoice
{
    int index = 0;
    int count = 1;
    double start = 0.0;  // seconds
    double length = 0.0; // seconds
    juce::String name;   // upper-case names joined by " + "
};

/** What the section chooser offers. */
struct SectionList
{
    std::vector<SectionChoice> choices;
    juce::StringArray items; // one text per choice, in the same order
    int chorus = 0;          // the item to preselect: the first single named "chorus...", else 0
};

/** Every run of 1, then 2, then 3 consecutive sections 4 to 60 seconds long at bpm. None for a
    tempo that is not above 0. */
SectionList sectionList (const std::vector<sv::song::Section>& sections, double bpm);

/** The key sent to the helper: the tonic's sharp name for a minor song, else its relative minor's. */
juce::String keyName (int key, bool minor);
/** "A MINOR (SAME NOTES AS C MAJOR)", "A MINOR", or "WRITE A SONG FIRST" without a song. */
juce::String keyLine (bool songOpen, int key, bool minor);
/** The tempo rounded, then " BPM". */
juce::String tempoLine (double bpm);

//==================================================================================================
// The helper's jobs.

/** A job of this song: where its stretch starts (seconds) and the stretch's name. */
using Jobs = std::map<juce::String, std::pair<double, juce::String>>;

/** Starts a job may record: 0 to an hour (they become silence lengths). */
inline constexpr double longestStart = 3600.0;

/** Whether id is a helper job id: 12 lower-case hexadecimal digits. */
bool isJobId (const juce::String& id);

/** A tag read as (the text before the first "|" as a number, the text after it): without "|" the
    whole text is the number and the name empty; text that starts with no number gives 0. */
std::pair<double, juce::String> readTag (const juce::String& tag);

/** The job a tag of this page's form gives (a finite number before the first "|", or the whole
    text), its start clamped to 0..longestStart; nothing for other pages' tags. */
std::optional<std::pair<double, juce::String>> pageJob (const juce::String& tag);

/** "jobs.json" read: entries keyed by a job id whose value is an array of at least two elements with
    a finite start (clamped); anything else is skipped. Text that is no object gives no jobs. */
Jobs readJobs (const juce::String& text);

/** "jobs.json" as it is written: one [start, name] array per job, ids ascending. */
juce::var jobsJson (const Jobs& jobs);

/** Adds the snapshot's tags of this page's form whose job is not in jobs; true when one was added. */
bool addTaggedJobs (Jobs& jobs, const std::map<juce::String, juce::String>& tags);

/** One version the page asks the client to fetch. */
struct Fetch
{
    juce::String job;
    int version = 0;
    juce::String key; // job + "/" + version
};

/** The finished versions of the snapshot's first job not yet asked for (in fetched) nor saved by the
    client (the snapshot's fetched files), in the job's order. */
std::vector<Fetch> versionsToFetch (const sv::voice::Snapshot& snapshot, const std::set<juce::String>& fetched);

/** Where version n of job is saved: "voice/<job>/vocal_<n>.wav" in the song folder. */
juce::File versionFile (const juce::File& songFolder, const juce::String& job, int version);

//==================================================================================================
// The layout.

/** Every control's place on a page of a size. */
struct Layout
{
    int left = 0, rightX = 0, rightWidth = 0, half = 0, rest = 0; // L, xR, wR, half, rest
    juce::Rectangle<int> who, words, style;
    std::vector<juce::Rectangle<int>> tagChips, styleChips;
    juce::Rectangle<int> section, voice, addVoice, voiceChip;
    juce::Rectangle<int> record, useRecording, hear, editTake, takes, versions, tuning, runs;
    juce::Rectangle<int> noise, consent, create, stop;
    double rowsTop = 0.0; // where the first version row goes
};

/** The layout of a width x height page with tagCount tag chips and style chips of these text widths
    (in pixels), the Create button leaving a gap for a visible Stop. */
Layout layout (int width, int height, int tagCount, const std::vector<int>& styleTextWidths, bool stopShown);

/** Version row i's place. */
juce::Rectangle<int> rowBounds (const Layout& layout, int row);

//==================================================================================================
// "hear it".

/** The most of a take "hear it" plays. */
inline constexpr double longestHearing = 70.0;

/** A stereo 48 kHz buffer on song time: floor(start x 48000) samples of silence, then take (rate Hz,
    a mono take on both sides) resampled to 48 kHz. Null for a rate that is not above 0. */
std::shared_ptr<juce::AudioBuffer<float>> hearingBuffer (const juce::AudioBuffer<float>& take, double rate, double start);

/** A stereo 48 kHz buffer: silence samples of silence, then take (rate Hz, a mono take on both sides)
    resampled to 48 kHz by four-point Lagrange interpolation. Null for a rate not above 0. */
std::shared_ptr<juce::AudioBuffer<float>> onSongTime (const juce::AudioBuffer<float>& take, double rate, int silence);
} // namespace sv::ui::voicepage

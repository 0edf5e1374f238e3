#pragma once

// Draw & sing's melody from audio without a window: which dropped files it hears, the transcriber's
// settings, the keys of a recording turned into notes, the mono signal and its level frames, the span
// of a take that is read, where a take's words start and the take's id. Pure functions. Any thread.

#include "song/analysis/Transcribe.h"
#include "song/job/SongJobStatus.h"
#include "ui/pages/common/PageContext.h"
#include "ui/pages/drawsing/DrawSingNotes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace sv::ui::drawsing
{
inline constexpr double dropSeconds = 120.0;        // a dropped file is heard this far
inline constexpr double pastSectionSeconds = 120.0; // a take is read this far past its section's start
inline constexpr float melodyPeak = 0.9f;           // what the transcriber hears at the loudest
inline constexpr float silentPeak = 0.0001f;        // below it a file is left as it is
inline constexpr float noSoundPeak = 0.003f;        // a recording this quiet took no sound
inline constexpr double lowestKeyRate = 8000.0;     // the note clock's rate is never taken below it

/** Whether the file's extension is one the page hears ("wav;aif;aiff;flac;mp3;m4a;ogg", any case). */
bool isMelodyFile (const juce::String& path);

/** The first of paths the page hears; -1 none. */
int firstMelodyFile (const juce::StringArray& paths);

/** The transcriber's settings for the open song: its tempo (at least 40), key and mode, pitches 36..96. */
sv::song::transcribe::Options melodyOptions (const sv::song::job::Status& status);

/** Where a recording's playback starts in song seconds: a bar of four before the section, never
    before the song's start. */
double recordFrom (double sectionStart, double bpm);

/** The beats from the section's first beat at which a recording's beat 0 lies (0 or less). */
double recordOffset (double recordFrom, double sectionStart, double bpm);

/** The notes played during a recording: a note-on opens a quarter-beat note of its pitch (a second
    one of the same pitch takes over), a note-off closes its pitch's open note (at least 1/32 beat).
    rate is the note clock's (at least 8000), beats count from the section's first beat. */
std::vector<Note> notesOfKeys (const std::vector<PageContext::MelodyKey>& keys, double rate, double bpm, double offset);

/** The transcriber's notes as the page's, shifted by offset beats; every other field at its default. */
std::vector<Note> pageNotesOf (const std::vector<sv::song::Note>& found, double offset);

/** The mean of the buffer's first two channels (the only one for a mono buffer) over [from, to). */
std::vector<float> monoOf (const juce::AudioBuffer<float>& audio, int from, int to);

/** The signal's peak. */
float peakOf (const std::vector<float>& signal);

/** Scales signal so its peak becomes melodyPeak, unless the peak is at or below floor. */
void scaleToPeak (std::vector<float>& signal, float floor);

/** Frame length of the level frames: 5 ms, at least one sample. */
int levelFrameLength (double rate);

/** One level per whole frame: the RMS from half a frame before its start to one and a half frames
    after it, cut at the signal's ends. */
std::vector<float> levelFrames (const std::vector<float>& signal, double rate);

/** What of a take is read: n samples from its start, the first skip of them before the section. */
struct TakeSpan
{
    int n = 0, skip = 0;
};
/** The span of a take of length samples at rate that starts at start song seconds, for a section
    starting at sectionStart: up to 120 s past the section's start. */
TakeSpan takeSpan (double sectionStart, double start, double rate, juce::int64 length);

/** Where a take starts: takeStart when it is 0 or more and not after the section's start, else the
    section's start. */
double takeStartFor (double takeStart, double sectionStart);

/** The samples n samples at rate become at 48 kHz, and the silence before a take starting at start. */
int resampledLength (int n, double rate);
juce::int64 leadSilence (double start);

/** Marks where a take's words go (notes sorted by start, levels 5 ms frames of the take from the
    section's first beat): a note more than 0.12 s after the end of the one before starts a word, the
    others hold; the held notes with the deepest level dips at their start begin words too until
    words words start. Nothing changes without a word or with fewer than two notes. */
void splitWords (std::vector<Note>& notes, const std::vector<float>& levels, double frameSeconds, double bpm, int words);

/** A take's id: the first 8 of the 16 lower-case hex digits of a random number. */
juce::String takeId (juce::uint64 random);

/** The take file a take of section gets: "drawn " + section + " " + id + ".wav", made safe. */
juce::String takeFileName (const juce::String& section, const juce::String& id);
} // namespace sv::ui::drawsing

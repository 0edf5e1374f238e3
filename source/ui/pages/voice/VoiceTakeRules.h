#pragma once

// The guide take of "I sing it" as pure functions: where a recording starts, how a capture or a
// user's file is cut to the section, judged and levelled, what the take files are called and the
// note the page shows; which dropped file is taken; how many sung lines the words hold. Any thread.

#include "ui/pages/voice/VoicePageRules.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::ui::voicepage
{
/** One 4/4 bar at bpm, the tempo taken as at least 40 BPM: the recording's count-in. */
double countInSeconds (double bpm);
/** Where a recording of section starts: one bar before it, never before the song. */
double recordingStart (const SectionChoice& section, double bpm);

/** Quieter than this all through, a take holds no voice. */
inline constexpr float silentPeak = 0.003f;
/** A take's peak is levelled to this. */
inline constexpr float takePeak = 0.89f;

/** A take ready to write, or why there is none (note set, audio empty). */
struct PreparedTake
{
    juce::AudioBuffer<float> audio; // two channels, levelled
    double seconds = 0.0;
    bool bounce = false; // cut from a file of the whole song
    juce::String note;   // the failure's sentence; empty when audio holds the take
};

/** A capture cut to section: its count-in skipped, at most the section, at least a second, not
    silent, levelled with a 5 ms fade-in. capture holds captured samples at rate (null: silence). */
PreparedTake recordedTake (const juce::AudioBuffer<float>* capture, int captured, double rate, const SectionChoice& section,
                           double recordFrom);

/** Whether a file of fileSeconds is a bounce of the whole song for section, rather than a recording
    from the section's first bar. */
bool isBounce (const SectionChoice& section, double fileSeconds);

/** Where a file's take lies in it, in samples. */
struct FileSpan
{
    juce::int64 from = 0;
    int count = 0;
    bool bounce = false;
};
FileSpan fileTakeSpan (const SectionChoice& section, double rate, juce::int64 frames);

/** A file's take from its span's samples (mono on both sides): long enough, not silent, levelled. */
PreparedTake fileTake (const juce::AudioBuffer<float>& read, double rate, const FileSpan& span);

/** The section's name as take file names carry it: letters, digits, blanks, apostrophes and hyphens. */
juce::String takeNameLabel (const juce::String& sectionName);
/** "take 2026-12-19 10.44.36.wav": a recording made at time (local). */
juce::String recordedTakeName (juce::Time time);
/** The first 40 characters of source's name without extension + " (" + section + ").wav". */
juce::String fileTakeName (const juce::File& source, const juce::String& sectionName);

/** "Your take: 10 s over CHORUS", with " (cut from the full song)" for a bounce. */
juce::String takeNote (double seconds, const juce::String& sectionName, bool bounce);

/** Whether a name ends in an extension a take may have, case ignored. */
bool isTakeFileName (const juce::String& name);
/** The first of the dropped names that may be a take; -1 when none. */
int firstTakeFile (const juce::StringArray& names);

/** The sung lines of words: lines not blank and not opening with "[" once trimmed. */
int lyricLines (const juce::String& words);
} // namespace sv::ui::voicepage

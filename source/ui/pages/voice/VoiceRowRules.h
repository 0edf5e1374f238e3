#pragma once

// The version rows' rules as pure functions: the prepared file's name and place beside the fetched
// version, the version laid on the song's 48 kHz timeline, which controls a row offers, where they go,
// and which song section "edit in draw & sing" opens. Any thread.

#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace sv::ui::voicepage
{
/** Versions this long or longer are not prepared (seconds). */
inline constexpr double longestVersion = 600.0;
/** The most tracks a song holds: a full song takes no version. */
inline constexpr int mostTracks = 16;

inline constexpr const char* playText = "play";
inline constexpr const char* stopText = "stop";
inline constexpr const char* addText = "add as track";
inline constexpr const char* addedText = "added";
inline constexpr const char* songFullTip = "the song is full: remove a track first";

/** Text kept for a file name: A-Z, a-z, 0-9, blank, apostrophe and hyphen, cut to 30 and trimmed;
    "vocal" when nothing is left. */
juce::String namePart (const juce::String& text);

/** The prepared copy's name: title + " v" + n + " (" + section + ").wav", both parts kept to namePart. */
juce::String preparedName (const juce::String& title, int version, const juce::String& section);

/** The prepared copy of fetched, beside it; none unless fetched lies in a folder named after job. */
juce::File preparedFile (const juce::File& fetched, const juce::String& job, const juce::String& title, int version,
                         const juce::String& section);

/** Whether a version of frames at rate Hz is prepared: a rate above 0 and under longestVersion long. */
bool preparable (juce::int64 frames, double rate);

/** The version (rate Hz, a mono version on both sides) resampled to 48 kHz after round(start x 48000)
    samples of silence, start clamped to 0..longestStart. Null for a rate not above 0 or a version of
    longestVersion or more. */
std::shared_ptr<juce::AudioBuffer<float>> preparedBuffer (const juce::AudioBuffer<float>& version, double rate, double start);

/** "The words the guide was heard singing: \"...\"", or empty without heard words. */
juce::String rowTooltip (const juce::String& heard);

/** What a row's buttons offer. */
struct RowButtons
{
    bool play = false;
    bool add = false;
    bool edit = false;
    juce::String addTip; // why add is off, when the song is full
};

/** A row's buttons: play with prepared audio; edit with the prepared file; add with that file, unless
    it was added already or the song is full. */
RowButtons rowButtons (bool haveAudio, bool fileExists, bool added, int songTracks);

/** Where a row's children go inside a row of this size. */
struct RowPlaces
{
    juce::Rectangle<int> play, add, pill, edit;
};
RowPlaces rowPlaces (int width, int height);

/** The song section "edit in draw & sing" opens: the last whose start (its first bar x 240 / max(bpm,
    40) s) lies within 0.25 s of startSeconds, else chosen (the chooser's entry's first section, -1 for
    none); -1 opens nothing. */
int editSection (const std::vector<sv::song::Section>& sections, double bpm, double startSeconds, int chosen);

/** The new track's name and description for version n with its scores. */
juce::String addedName (int version);
juce::String addedDescription (int version, int wordsScore, int keyScore);
} // namespace sv::ui::voicepage

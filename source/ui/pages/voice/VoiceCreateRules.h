#pragma once

// What the voice page's Create sends: the style completed so the helper always hears what kind of
// vocal it is, the tag the page knows its jobs by, the request built from the page's inputs, and the
// melodies "Write melody" writes on the voice client's thread. Pure; any thread.

#include "services/VoiceClient.h"
#include "song/model/Chords.h"
#include "song/model/Song.h"
#include "ui/pages/voice/VoicePageRules.h"

#include <cstdint>
#include <vector>

namespace sv::ui::voicepage
{
/** Whether the style asks for rap: "hip hop", "hip-hop", "hiphop", "rap", "trap", "drill" or "grime"
    anywhere in it, case ignored. */
bool rapStyle (const juce::String& style);

/** The style trimmed; when it names no kind of vocal, followed by ", " (unless empty) and "rap vocals,
    clear lyrics" or "lead vocals, clear lyrics". */
juce::String completeStyle (const juce::String& style);

/** The tag a job of this page carries: the start with three decimals, "|", the stretch's name. */
juce::String createTag (const SectionChoice& section);

/** Two versions of one request differ only in their melodies' seeds, this far apart. */
inline constexpr std::uint32_t melodySeedStep = 7919;

/** The page's inputs a request is built from. */
struct CreateInputs
{
    int mode = 1; // 0 Write melody, 1 I sing it
    juce::String words, style, voice, key;
    double bpm = 120.0;
    int versionCount = 1;
    double tuning = 0.95, runs = 3.0;
    bool noiseRemoval = true, consent = false;
    juce::File take; // I sing it's guide
    SectionChoice section;
};

/** The request without its two callbacks (the section's audio, the melodies), which the page adds. */
sv::voice::Client::Request createRequest (const CreateInputs& inputs);

/** What the melody writer is asked: the stretch, the words, the manner and how many melodies. */
struct MelodyAsk
{
    int index = 0, count = 0;
    juce::String words;
    bool rap = false;
    int versions = 1;
    std::uint32_t seed = 0;
};

/** One score per version (1 to 3), melody i written with seed + melodySeedStep x i over the stretch's
    bars; no value (an undefined var) without a song, for a stretch outside its sections, or for words
    with no sung line. */
juce::var writeMelodies (const MelodyAsk& ask, bool songOpen, const sv::song::Song& song,
                         const std::vector<sv::song::chords::Chord>& chords);
} // namespace sv::ui::voicepage

#pragma once

// Vocal stacks: doubles, harmonies in the song's key and choirs sung from one vocal. A stack is a
// table of voices; sing renders one voice from the vocal (its interval walked along the key, its
// detune, formant, timing, humanised pitch and level, colour and breath, drive, pan and gain).
// Everything here is a pure function of its arguments with local state: any thread, several at once.

#include "song/analysis/Tune.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace sv::song::inline render::stack
{
/** One voice of a stack. */
struct Voice
{
    int steps = 0;            // scale steps from each moment's key target (+2 a third above, -4 a fifth below)
    float detuneCents = 0.0f; // constant detune
    float formant = 1.0f;     // below 1 a larger, darker voice; above 1 smaller and brighter
    float delayMs = 0.0f;     // behind the source vocal
    float pan = 0.0f;         // -1 left .. +1 right
    float gainDb = 0.0f;      // -100 or lower: silent
    float transpose = 0.0f;   // semitones: the voice's octave
    float spreadMs = 0.0f;    // above 0: per-note humanising, timing spread +-1.8 x this
    float wobble = 0.0f;      // depth of the humanising
    float drive = 0.0f;       // above 0: the shout drive
    bool colour = false;      // with spreadMs above 0: a tone colour and breath of its own
};

/** One note of a drawn melody as the collector shapes its sung take: seconds from the section's start. */
struct Bend
{
    double start = 0.0;
    double end = 0.0;
    float vibrato = 0.0f; // the page gives 0 or 1
    float slide = 0.0f;   // the previous note's pitch minus this one's, in semitones; 0 when it does not slide in
};

/** A partly re-sung drawn section waiting to be spliced into its earlier take: the take (shared, read
    only), where its first sample lies in song seconds, and the spans (seconds from there) the new
    singing replaces. */
struct DrawnMerge
{
    std::shared_ptr<juce::AudioBuffer<float>> earlierTake;
    double offset = 0.0;
    std::vector<std::pair<double, double>> ranges;
};

constexpr int kindCount = 6;

/** The kind's name ("double" ... "shout choir"); kind clamped to 0..5. */
const char* kindName (int kind);
/** The stack menu's item text of a kind (clamped to 0..5). */
const char* kindItem (int kind);
/** The kind of a stack menu item: item - 1, and the last kind for any item above 6. */
int kindOfItem (int item);
/** The kind's voices in table order (kind clamped to 0..5). */
const std::vector<Voice>& voices (int kind);
/** Choirs (kinds 3, 4, 5) get the choir finish. */
bool isChoir (int kind);

/** The tuning every voice walks its intervals on: the natural minor of the key, or of its relative
    minor for a major song, so the steps are the key's own notes either way. */
tune::Settings tuningFor (int key, bool minor);

/** The humanising's generator: one per voice, so a voice renders the same every time. */
struct Lcg
{
    std::uint64_t state = 0;
    double next();
};

/** The voice's seed, from its fields alone. */
std::int64_t seedOf (const Voice& voice);

/** The semitones from round(target) that steps counted scale notes reach; masked and off-scale
    semitones are skipped while less than 24 away. */
int stepInterval (double target, int steps, const tune::Settings& tuning);
/** The interval of every frame: walked where a frame has a target, moving 0.35 of the way from the
    last voiced frame's value, held where it has none; all 0 for steps 0. */
std::vector<double> intervals (const std::vector<double>& targets, int steps, const tune::Settings& tuning);

/** The sung region of a vocal: from the first sample above 0.0001 less 50 ms to the last plus 300 ms,
    within the buffer; empty (start == end) when nothing passes. */
struct Region
{
    int start = 0, end = 0;
    bool empty() const { return end <= start; }
};
Region soundRegion (const juce::AudioBuffer<float>& audio, double rate);

/** The choir's make-up gain from the input's and the output's energies: min(2 sqrt(in/out), 8), 1
    when the output is silent. */
double choirLevel (double energyIn, double energyOut);
/** Samples above 0.6 in magnitude bend smoothly towards 0.97. */
float softClip (float x);

/** The hop sing tracks pitch at: 5 ms, at least 64 samples. */
int hopOf (double rate);

/** The pitch track and key targets every voice of one stack shares. */
struct Pitch
{
    std::vector<double> track, targets;
};
/** The vocal's mono mix tracked at hopOf (rate), with its key targets. */
Pitch trackPitch (const juce::AudioBuffer<float>& input, double rate, const tune::Settings& tuning);

/** One voice of input: a stereo buffer of its length. */
juce::AudioBuffer<float> sing (const juce::AudioBuffer<float>& input, double sampleRate, const tune::Settings& tuning, const Voice& voice);
/** The same with the stack's shared pitch track (trackPitch of the same input): the same result. */
juce::AudioBuffer<float> sing (const juce::AudioBuffer<float>& input, double sampleRate, const tune::Settings& tuning, const Voice& voice,
                               const Pitch& pitch);
} // namespace sv::song::render::stack

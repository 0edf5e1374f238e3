#pragma once

// The key (tonic and mode) of a mono buffer and the pitch-class content of each bar. Pure
// functions, any thread. Pitch classes and keys count from C = 0 to B = 11.

#include <array>
#include <vector>

namespace sv::song::inline analysis
{
using Chroma = std::array<float, 12>;

/** What the key scan saw, filled on request by detectKey. */
struct KeyReading
{
    std::array<float, 12> major{}; // combined score of the major key on each tonic
    std::array<float, 12> minor{}; // the same for the minor keys
    float best = 0.0f;             // the winning score, before the relative-key check
    float cents = 0.0f;            // tuning against A = 440 Hz, positive = sharp
    bool hasThird = false;         // a third above the final tonic carries > 1/4 of the strongest bin
};

/** Whether the peaks at overtones of lower notes count as notes of their own. */
enum class Overtones
{
    leftOut, // for the key and the notes a loop plays
    counted  // for telling a tonal sound from a noise, where a rich tone should read as clear
};

/** Estimates the key of a mono buffer from its spectral peaks. Returns true when the key is clear
    (best score above 0.5). key, minor and reading are written only when the buffer was long enough
    and gave at least one spectral peak; otherwise they keep the caller's values. Any thread. */
bool detectKey (const float* samples, int count, double sampleRate, int& key, bool& minor, KeyReading* reading = nullptr,
                Overtones overtones = Overtones::leftOut);

/** A sound's key as placing it reads it, and whether it is tonal at all, from one scan. */
struct SoundKey
{
    bool tonal = false; // clear with the overtones counted: a tone, not a noise
    bool clear = false; // the key of its own notes (overtones left out) is clear
    int key = -1;       // that reading's key, -1 when nothing could be read
    bool minor = false;
};

/** The key of a sound's own notes, as detectKey reads it with the overtones left out, and whether
    the sound reads as tonal with them counted. Any thread. */
SoundKey readSoundKey (const float* samples, int count, double sampleRate);

/** One 12-bin chroma per bar of a buffer that spans the given number of bars, in bar order; empty
    when the buffer is unusable (too short, silent rate, bars < 1). Any thread. */
std::vector<Chroma> barChroma (const float* samples, int count, double sampleRate, int bars);

/** The pieces of the key scan that the reference analysis reuses unchanged. */
namespace keyscan
{
    struct Peak
    {
        float frequency = 0.0f; // Hz
        float weight = 0.0f;    // square root of the magnitude at the peak
    };

    /** Appends the peaks of one magnitude spectrum of the given transform size between lowHz and highHz. */
    void findPeaks (const float* magnitudes, int size, double rate, double lowHz, double highHz, std::vector<Peak>& peaks);

    /** The weighted circular mean of the peaks' offsets from equal temperament, in semitones (-0.5 .. 0.5). */
    double tuningOf (const std::vector<Peak>& peaks);

    /** The pitch class of a frequency after removing the tuning offset (semitones). */
    int pitchClassOf (double frequency, double tuning);

    /** Correlation of a chroma with a key profile placed on a tonic. */
    float correlation (const Chroma& chroma, const std::array<float, 12>& profile, int tonic);

    struct KeyChoice
    {
        int key = 0;
        bool minor = false;
        float best = -1.0f; // the winning score of the scan
        std::array<float, 12> majorScores{};
        std::array<float, 12> minorScores{};
    };

    /** Scores the 24 keys on a chroma, takes the first strictly best, then moves to the relative
        key when its tonic is more than relativeFactor times stronger in the bass chroma. */
    KeyChoice chooseKey (const Chroma& chroma, const Chroma& bass, float relativeFactor);
} // namespace keyscan
} // namespace sv::song::analysis

#pragma once

// A sung "la" line at 48 kHz and 120 BPM as the voice helper might give it back for four notes sent
// to it: the first comes in 60 ms late and runs without a gap into the second, whose pitch arrives
// 50 ms after the middle between them over a small dip; the fourth has a 5.5 Hz vibrato and starts
// 0.8 semitone flat, drifting into tune by its middle. Written as a WAV file the take loaders read.

#include "song/compose/LyricMelody.h"
#include "song/files/WavFileWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace svtest::sungtake
{
using Note = sv::song::lyricmelody::Note;

inline constexpr double rate = 48000.0;
inline constexpr double bpm = 120.0;
inline constexpr double perBeat = 24000.0; // samples
inline constexpr double lateOnset = 0.060; // seconds the first note comes in late
inline constexpr double lateChange = 0.050;
inline constexpr double seconds = 10.0; // 16 beats and 2 s

inline Note note (int id, double start, double length, int pitch, const char* word = "la")
{
    Note n;
    n.id = id;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.word = word;
    return n;
}

/** The notes as they were sent. */
inline std::vector<Note> sent()
{
    return { note (1, 1.0, 1.0, 60), note (2, 2.0, 1.0, 64), note (3, 4.0, 1.5, 62), note (4, 7.0, 2.0, 67) };
}

/** The vibrato and drift of the fourth note at t seconds into it (1 s long), semitones. */
inline double fourthBend (double t)
{
    const double drift = t < 0.5 ? -0.8 * (1.0 - t / 0.5) : 0.0;
    return drift + 0.4 * std::sin (juce::MathConstants<double>::twoPi * 5.5 * t);
}

/** The take: `lead` seconds of silence, then the section's 10 s. Both channels alike. */
inline juce::AudioBuffer<float> audio (double lead = 0.0)
{
    const int offset = (int) (lead * rate);
    juce::AudioBuffer<float> take (2, offset + (int) (seconds * rate));
    take.clear();
    struct Sung
    {
        double from, to; // seconds from the section's start
    };
    const Sung phrases[] = { { 0.5 + lateOnset, 1.5 }, { 2.0, 2.75 }, { 3.5, 4.5 } };
    const double change = 1.0 + lateChange;
    double phase = 0.0;
    for (int i = 0; i < (int) (seconds * rate); ++i)
    {
        const double t = i / rate;
        double amp = 0.0, pitch = 60.0;
        for (const auto& p : phrases)
            if (t >= p.from && t < p.to + 0.03)
                amp = 0.3 * std::min ({ 1.0, (t - p.from) / 0.02, (p.to + 0.03 - t) / 0.03 });
        if (t < 1.5)
        {
            pitch = t < change ? 60.0 : 64.0;
            amp *= 1.0 - 0.4 * std::max (0.0, 1.0 - std::abs (t - change) / 0.015); // a dip as the syllable turns
        }
        else if (t < 2.9)
            pitch = 62.0;
        else
            pitch = 67.0 + fourthBend (t - 3.5);
        phase += juce::MathConstants<double>::twoPi * 440.0 * std::pow (2.0, (pitch - 69.0) / 12.0) / rate;
        double v = 0.0;
        for (int k = 1; k <= 8; ++k)
            v += std::sin (k * phase) / k * (k == 3 || k == 4 ? 1.6 : 1.0); // an "ah"-like hump
        const auto sample = (float) (amp * v * 0.45);
        take.setSample (0, offset + i, sample);
        take.setSample (1, offset + i, sample);
    }
    return take;
}

/** The take written as a 24-bit stereo WAV; false when it can't be. */
inline bool write (const juce::File& file, double lead = 0.0)
{
    const auto take = audio (lead);
    file.getParentDirectory().createDirectory();
    sv::song::files::WavFileWriter writer (file, rate, 2, 24);
    return writer.isOpen() && writer.write (take.getArrayOfReadPointers(), take.getNumSamples()) && writer.finish();
}
} // namespace svtest::sungtake

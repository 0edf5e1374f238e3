#pragma once

#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace sv::song::inline render
{
/** Ten-band equaliser that moves rendered audio towards a reference's tone: a low shelf, eight
    peaks and a high shelf on the octave bands of the tone measurement. A local object on the
    rendering thread: set it up once, run it once over a whole buffer. */
class MatchEq
{
public:
    /** Computes every section from the gains (dB), clears the state; inactive when every
        gain is under 0.05 dB. */
    void setup (const std::array<float, toneBands>& gainsDb, double sampleRate);

    /** Filters the first numSamples of the buffer's first two channels in place. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples);

    bool isActive() const noexcept { return active; }

    /** The centre (or corner) frequency band `band` uses at this rate. */
    static double bandFrequency (int band, double sampleRate);

private:
    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float z1 = 0.0f, z2 = 0.0f;

        bool passesThrough() const noexcept { return b0 == 1.0f && b1 == 0.0f && b2 == 0.0f && a1 == 0.0f && a2 == 0.0f; }
    };

    std::array<std::array<Section, toneBands>, 2> sections{};
    bool active = false;
};
} // namespace sv::song::render

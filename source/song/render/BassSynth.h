#pragma once

#include "song/render/NoteEvents.h"

#include <array>

namespace sv::song::inline render
{
/** The bass of a part without a sample of its own: a plain bass (a sine with two quiet harmonics
    and a short release) or an 808 (a saturated sine with a pitch drop at each attack, a long
    release and legato glides). Four voices; a fifth sounding note is dropped. Made for one part on
    the part's render thread. */
class BassSynth
{
public:
    BassSynth (double sampleRate, bool is808);

    void noteOn (int note, float velocity);
    void noteOff (int note);

    /** Writes (does not add) n samples, the same to both channels. */
    void render (float* left, float* right, int n);

private:
    struct Voice
    {
        int note = 0;
        float level = 0.0f;
        float envelope = 0.0f;
        bool held = false;
        bool active = false;
        double phase = 0.0;
        double frequency = 0.0;
        double time = 0.0;
        double noteFrequency = 0.0;  // of `note`, kept so the sample loop needs no pow
        double sin = 0.0, cos = 1.0; // of the phase, turned sample by sample
        int exactIn = 0;             // samples until they are taken afresh from the phase
    };

    double sampleRate;
    std::array<Voice, 4> voices{};
    float smoothed = 0.0f;
    bool is808;
};

/** Plays a part's events on a new bass synth into left and right over `length` samples, in blocks
    of 256 (writes, does not add). */
void renderBassEvents (const std::vector<Event>& events, bool is808, double sampleRate, float* left, float* right, int length);
} // namespace sv::song::render

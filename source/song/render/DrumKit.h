#pragma once

#include <array>
#include <cstdint>

namespace sv::song::inline render
{
/** The eighteen sound values of a synthesised kit preset. */
struct KitSound
{
    float kickStart, kickEnd, kickPitchFall, kickDecay, kickClick, kickDrive;
    float snareTone, snareNoise, snareNoiseDecay, snareNoiseLevel, snareToneLevel;
    float hatCutoff, closedDecay, openDecay, hatLevel;
    float clapCentre, snareAttack, room;
};

/** The preset of a part's `variant`, clamped to the six presets. */
const KitSound& kitFor (int variant);

/** The synthesised drum machine: kick, snare, closed and open hat, clap, tom, rim and shaker from
    sines, filtered noise and envelopes, with a shared room bleed and soft saturation. Plays drum
    notes of the General MIDI map; notes without a voice play the tom. 48 hit slots; more hits at
    once are dropped. No allocation anywhere; one object per rendering thread. */
class DrumKit
{
public:
    DrumKit();

    /** Sets the rate and the preset and configures the filters. */
    void prepare (double sampleRate, int variant);

    /** Starts a voice; a closed or open hat first chokes a ringing open hat. */
    void hit (int note, float velocity);

    /** Writes (does not add) n samples of the kit. */
    void render (float* left, float* right, int n);

    enum Voice
    {
        kick,
        snare,
        closedHat,
        openHat,
        clap,
        tom,
        rim,
        shaker
    };

    static Voice voiceFor (int note) noexcept;

private:
    struct Slot
    {
        int voice = 0;
        int age = 0;
        float velocity = 0.0f;
        float phase = 0.0f;
        bool active = false;
    };

    struct Filter
    {
        float a1 = 0, a2 = 0, a3 = 0, k = 0;
        float s1 = 0, s2 = 0;
        float low = 0, band = 0, high = 0;

        void configure (double centre, double q, double sampleRate);
        void process (float u) noexcept;
    };

    double sampleRate = 48000.0;
    KitSound sound;
    std::array<Slot, 48> slots{};
    std::uint32_t noiseState = 305419896u;
    std::array<Filter, 5> filters{};
    float roomState = 0.0f;
};
} // namespace sv::song::render

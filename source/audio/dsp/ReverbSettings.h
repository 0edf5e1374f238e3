#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace sv
{
/** A wet-only reverb's size and damping, handed to the framework's reverb only when one of them has
    moved by more than 0.002, so tiny control wobbles do not reach the reverb every block. */
struct ReverbSettings
{
    float roomSize = -1.0f, damping = -1.0f; // -1: not handed over yet

    template <typename Reverb> // juce::Reverb or sv::StereoReverb
    void update (Reverb& reverb, float newRoomSize, float newDamping) noexcept
    {
        if (std::abs (newRoomSize - roomSize) <= 0.002f && std::abs (newDamping - damping) <= 0.002f)
            return;
        juce::Reverb::Parameters p;
        p.roomSize = newRoomSize;
        p.damping = newDamping;
        p.wetLevel = 1.0f;
        p.dryLevel = 0.0f;
        p.width = 1.0f;
        p.freezeMode = 0.0f;
        reverb.setParameters (p);
        roomSize = newRoomSize;
        damping = newDamping;
    }

    void forget() noexcept { roomSize = damping = -1.0f; }
};
} // namespace sv

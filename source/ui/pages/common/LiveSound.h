#pragma once

// What the sound page's grain view draws from: the live instrument's play flag and sound, and the
// sampler's state with its overview's change count, all read from atomics without a lock.

namespace sv::ui
{
struct LiveSoundState
{
    bool playing = false;        // the live instrument sounds
    int sound = 0;               // the sound it plays (0-16 the bank, 17 the user sample)
    bool samplerOn = false;      // the sampler plays instead
    int samplerPeaksVersion = 0; // raised by every new sampler overview
};
} // namespace sv::ui

// The sound page's sampler in the audio callback: its controls from the live instrument's knobs, the
// block's keys in "play" mode, its voices (rendered by the sampler under its own try-lock), the
// "drops" level and the sample effects, added after the master stage.

#include "plugin/SkyvendaleProcessor.h"

#include <algorithm>

void SkyvendaleProcessor::runSampler (float* left, float* right, int n, const sv::TransportInfo& transport) noexcept
{
    const bool chordMode = own (9) > 0.5f; // "keymode"
    if (!sounds.samplerIsOn() || n <= 0 || (!chordMode && sounds.grainsPageOn()))
        return;

    // A one-channel output builds its block in the first two scratch lines: the sampler then works
    // in the send buffers, free once the song stage is done.
    const bool oneChannel = left == scratch[0].data();
    float* work[4];
    for (size_t i = 0; i < 4; ++i)
    {
        auto& line = oneChannel ? blockBuffers[i] : scratch[i];
        if ((int) line.size() < n)
            return;
        work[i] = line.data();
    }

    sv::plugin::Sounds::SamplerKnobs knobs;
    knobs.startAmount = std::max (own (28) - 0.3f, 0.0f) / 0.7f; // "position"
    knobs.detuneCents = own (26) * 10.0f;                        // "texture"
    knobs.octaveGain = std::max (own (27) - 0.3f, 0.0f) * 0.6f;  // "sparkle"
    knobs.releaseSeconds = own (25) / 1000.0f * 1.3f;            // "grain", in ms

    const float level = own (23) / 0.7f; // "drops", 1 at its default
    sounds.renderSampler (work, n, knobs, chordMode ? std::span<const sv::KeyEvent>() : pads.liveKeys(), preparedRate(), level,
                          soundPageFx (transport.bpm > 0.0 ? transport.bpm : 120.0));

    for (int i = 0; i < n; ++i)
    {
        left[i] += work[0][i];
        right[i] += work[1][i];
    }
}

sv::SampleFxSettings SkyvendaleProcessor::soundPageFx (double bpm) const noexcept
{
    sv::SampleFxSettings settings;
    settings.warmth = own (29);
    settings.echo = own (30);
    settings.space = own (31);
    settings.shimmer = own (32);
    settings.nostalgia = own (35);
    settings.atmos = own (33);
    settings.gainDb = own (34);
    settings.bpm = bpm;
    return settings;
}

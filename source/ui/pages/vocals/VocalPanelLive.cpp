// The vocal chain panel's live signal: the stem player's tap turned into scopes, a smoothed spectrum,
// a peak level and the chain's smoothed reduction, once a tick and only when new audio came in.

#include "ui/pages/vocals/VocalPanel.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace rules = sv::ui::vocalchain;

namespace
{
/** One 4096-point transform for every panel, made on first use. Message thread. */
const juce::dsp::FFT& sharedTransform()
{
    static const juce::dsp::FFT fft (12);
    return fft;
}
} // namespace

void VocalPanel::readScope()
{
    constexpr int mask = rules::tapSize - 1;
    const int p = context.tapWrite() & mask;
    const bool fresh = ((p - lastTapPos) & mask) != 0;
    lastTapPos = p;
    const auto rings = context.tapRings();
    if (!fresh || rings.left == nullptr || rings.right == nullptr)
    {
        rules::sink (spectrum, reduction);
        return;
    }

    scopeLeft.resize ((size_t) rules::scopeSize);
    scopeRight.resize ((size_t) rules::scopeSize);
    rules::readRing (rings.left, p, rules::scopeSize, scopeLeft.data());
    rules::readRing (rings.right, p, rules::scopeSize, scopeRight.data());

    work.assign ((size_t) rules::tapSize, 0.0f);
    float peak = 0.0f;
    for (int i = 0; i < rules::windowSize; ++i)
    {
        const auto j = (size_t) ((p + rules::windowSize + i) & mask); // the 4096 newest, oldest first
        const float m = (rings.left[j] + rings.right[j]) * 0.5f;
        peak = std::max (peak, std::abs (m));
        const float hann = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (rules::windowSize - 1));
        work[(size_t) i] = m * hann;
    }
    sharedTransform().performFrequencyOnlyForwardTransform (work.data(), false);
    rules::riseOrFall (spectrum, work.data());
    level = peak > 0.0f ? std::max (20.0f * std::log10 (peak), rules::levelFloor) : rules::levelFloor;

    const auto meters = track >= 0 && track <= 15 ? context.chainMeters (track) : sv::ui::PageContext::ChainMeters{};
    const bool playing = context.songPlayhead().playing;
    reduction[0] = rules::followReduction (reduction[0], meters.compressor, playing);
    reduction[1] = rules::followReduction (reduction[1], meters.deesser, playing);
}

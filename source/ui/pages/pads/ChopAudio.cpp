/*
 * Turns a vocal file into stereo audio at chopRate and cuts chops out of it. readVocal's buffer is
 * what cutPads and chopPitch expect: chop times are seconds, turned into sample positions by
 * multiplying with chopRate, so audio at another rate would be cut in the wrong places. Nothing is
 * shared between calls, and failure shows as an empty buffer, a null pad or a pitch of 0.
 */
#include "ui/pages/pads/ChopAudio.h"

#include "base/AudioIn.h"
#include "song/analysis/OneNote.h"
#include "ui/pages/pads/ChopRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::pads
{
juce::AudioBuffer<float> readVocal (const juce::File& file)
{
    auto opened = sv::audioin::openChecked (file);
    if (opened.reader == nullptr || opened.sampleRate <= 0.0)
        return {};
    // The smaller length is taken in 64 bits before narrowing, so a very long file can't overflow
    // the int.
    const auto frames = (int) std::min<juce::int64> (opened.frames, (juce::int64) (longestVocal * opened.sampleRate));
    juce::AudioBuffer<float> in;
    if (frames <= 0 || !sv::audioin::read (*opened.reader, frames, sv::audioin::Layout::stereo, in))
        return {};

    // Input samples used per output sample: 44.1 kHz gives 0.91875, so 44,100 frames become about
    // 48,000.
    const double ratio = opened.sampleRate / chopRate;
    const int length = (int) ((double) frames / ratio);
    juce::AudioBuffer<float> out (2, std::max (length, 0));
    for (int ch = 0; ch < 2; ++ch)
    {
        // A fresh interpolator for each channel, because it remembers the last samples it was fed.
        juce::LagrangeInterpolator lagrange;
        lagrange.process (ratio, in.getReadPointer (ch), out.getWritePointer (ch), length, frames, 0);
    }
    return out;
}

std::shared_ptr<juce::AudioBuffer<float>> cutPad (const juce::AudioBuffer<float>& audio, const sv::song::ChopSlice& chop)
{
    const int n = audio.getNumSamples();
    // A chop that starts past the end is clamped to n, which leaves a count of 0 and so no pad.
    const int first = std::clamp ((int) (chop.start * chopRate), 0, n);
    const int count = std::min (std::max ((int) (chop.length * chopRate), 0), n - first);
    if (count <= 31 || audio.getNumChannels() == 0)
        return nullptr;

    auto pad = std::make_shared<juce::AudioBuffer<float>> (2, count);
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* out = pad->getWritePointer (ch);
        if (audio.hasBeenCleared())
        {
            juce::FloatVectorOperations::clear (out, count);
            continue;
        }
        // The channel index is capped, so mono audio feeds both sides of the pad.
        juce::FloatVectorOperations::copy (out, audio.getReadPointer (std::min (ch, audio.getNumChannels() - 1), first), count);
        // Short chops get shorter fades: 400 samples fade in over 100 and out over 133, while
        // 4,800 reach the full 144 and 960. A quarter plus a third never overlap.
        const int in = std::min (count / 4, 144), fadeOut = std::min (count / 3, 960);
        for (int k = 0; k < in; ++k)
            out[k] *= (float) k / (float) in;
        for (int k = 0; k < fadeOut; ++k)
            out[count - 1 - k] *= (float) (k + 1) / (float) fadeOut;
    }
    return pad;
}

std::map<int, std::shared_ptr<juce::AudioBuffer<float>>> cutPads (const juce::AudioBuffer<float>& audio,
                                                                  const std::vector<sv::song::ChopSlice>& chops)
{
    std::map<int, std::shared_ptr<juce::AudioBuffer<float>>> pads;
    // Keyed by the chop's own index, so a chop too short to sound leaves a gap and doesn't shift
    // the pads after it.
    for (int i = 0; i < std::min ((int) chops.size(), chopPadCount); ++i)
        if (auto pad = cutPad (audio, chops[(size_t) i]))
            pads.emplace (i, std::move (pad));
    return pads;
}

double chopPitch (const juce::AudioBuffer<float>& audio, int first, int count)
{
    const int n = audio.getNumSamples();
    first = std::clamp (first, 0, n);
    count = std::min ({ count, 18240, n - first }); // 0.38 s is enough to name a sung note
    // 2,880 samples are 60 ms at 48 kHz; a part that short or shorter isn't analysed.
    if (count <= 2880 || audio.getNumChannels() == 0)
        return 0.0;
    juce::AudioBuffer<float> part (audio.getNumChannels(), count);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        part.copyFrom (ch, 0, audio, ch, first, count);
    const auto reading = sv::song::onenote::read (part, chopRate);
    return reading.note > 0.0 && reading.agreement > 0.6f && reading.voiced > 0.3f ? reading.note : 0.0;
}
} // namespace sv::ui::pads

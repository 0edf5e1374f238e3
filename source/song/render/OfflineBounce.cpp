/*
 * Helpers for bouncing parts of a song: level scaling, the time span of a run of sections, and the
 * naming and clearing of print folders. A chain's settings become text, the text a hash and the
 * hash a short folder name, so equal settings lead to the same folder. deleteOldPrints later finds
 * such folders again by the shape of their names. The functions share no state.
 */
#include "song/render/OfflineBounce.h"

#include "song/render/SongRender.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sv::song::inline render
{
namespace
{
    constexpr double offlineRate = 48000.0;

    float peakOf (const juce::AudioBuffer<float>& buffer)
    {
        float peak = 0.0f;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
        return peak;
    }

    juce::String number3 (float v)
    {
        return juce::String (v, 3);
    }
} // namespace

// A peak of 1.96 gives a factor of 0.5; a peak at or below the limit leaves the samples untouched.
float limitMixPeak (juce::AudioBuffer<float>& buffer)
{
    const float peak = peakOf (buffer);
    if (!(peak > mixPeakLimit))
        return 1.0f;
    const float factor = mixPeakLimit / peak;
    buffer.applyGain (factor);
    return factor;
}

float normaliseSection (juce::AudioBuffer<float>& buffer)
{
    const float peak = peakOf (buffer);
    if (!(peak > 0.0f))
        return 1.0f;
    // The cap stops a very quiet section from being blown up: a peak of 0.1 would need 8.9 times,
    // gets 4 and ends at 0.4, while a peak of 1.78 is halved.
    const float factor = std::min (sectionPeak / peak, sectionMostBoost);
    buffer.applyGain (factor);
    return factor;
}

std::optional<SectionSpan> sectionSpanOf (const std::vector<Section>& sections, int first, int count, double tempo)
{
    // Added in 64 bits, so a huge first or count can't wrap round and pass the check.
    if (count < 1 || first < 0 || (std::int64_t) first + count > (std::int64_t) sections.size())
        return std::nullopt;
    if (!(tempo > 0.0) || !std::isfinite (tempo))
        return std::nullopt;

    SectionSpan span;
    const auto& head = sections[(size_t) first];
    span.name = juce::String::fromUTF8 (head.name.c_str());
    const std::int64_t startBar = head.startBar;
    std::int64_t bars = head.bars;
    for (int i = first + 1; i < first + count; ++i)
    {
        const auto& s = sections[(size_t) i];
        span.name << " + " << juce::String::fromUTF8 (s.name.c_str());
        // Measured from the first start to this section's end, so gaps between sections count: 4
        // bars from bar 4, then 8 bars from bar 10, give 10 + 8 - 4 = 14.
        bars = (std::int64_t) s.startBar + s.bars - startBar;
    }
    if (bars > std::numeric_limits<int>::max() || bars < std::numeric_limits<int>::min())
        return std::nullopt;
    span.bars = (int) bars;

    span.samplesPerBar = 240.0 / tempo * offlineRate; // four beats
    const double start = (double) startBar * span.samplesPerBar;
    const double length = (double) bars * span.samplesPerBar;
    constexpr double latest = 9.0e15; // far beyond any song, safely inside 64 bits
    // The negated comparisons also catch infinity and NaN, which a tiny tempo can produce and
    // llround can't convert.
    if (!(std::abs (start) < latest) || !(std::abs (length) < latest))
        return std::nullopt;
    span.start = std::llround (start);
    // At 120 bpm a bar is 96000 samples: a span from bar 4 starts at 384000 with 96000 of
    // pre-roll, one from bar 0 has none.
    span.preRoll = std::llround (std::min (span.samplesPerBar, start));
    span.length = std::llround (length);
    return span;
}

juce::String sectionFileName (const SectionSpan& span)
{
    return songFileName (span.name, "section") + " (" + juce::String (span.bars) + " bars).wav";
}

// The order and the three decimals are part of the result: changing either changes the hash of the
// same settings. Values that differ only beyond the third decimal give the same text.
juce::String chainText (const sv::chain::Params& c)
{
    juce::String text;
    for (bool on : { c.on, c.eqOn, c.compOn, c.satOn, c.deessOn, c.widthOn, c.delayOn, c.reverbOn })
        text << (on ? "1" : "0");
    const float settings[] = {
        c.lowCut,         c.mud,        c.presence,          c.air,           c.compAmount,   c.satDrive,  c.deessAmount,
        c.width,          c.delayMix,   (float) c.delayNote, c.reverbSize,    c.reverbMix,    c.compSpeed, c.satTone,
        c.satMix,         c.deessFreq,  c.widthFocus,        c.delayFeedback, c.delayTone,    c.delayDuck, c.pingPong ? 1.0f : 0.0f,
        c.reverbPreDelay, c.reverbTone, c.reverbDuck,        c.mudFreq,       c.presenceFreq, c.airFreq
    };
    for (float v : settings)
        text << "," << number3 (v);
    text << "|L" << (c.limitOn ? "1" : "0") << "," << number3 (c.limitGain) << "," << number3 (c.limitCeiling) << ","
         << number3 (c.limitRelease);
    return text;
}

std::int64_t textHash64 (const juce::String& text)
{
    std::uint64_t h = 0;
    // Unsigned arithmetic, because signed overflow would be undefined. "ab" gives 97 x 101 + 98 =
    // 9895, whose folder name is "26a7".
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        h = h * 101u + (std::uint64_t) p.getAndAdvance();
    return (std::int64_t) h;
}

juce::String printFolderName (std::int64_t hash)
{
    return juce::String::toHexString ((juce::int64) hash).toLowerCase().substring (0, 8);
}

bool isPrintFolderName (const juce::String& name)
{
    return name.isNotEmpty() && name.length() <= 8 && name.containsOnly ("0123456789abcdef");
}

int deleteOldPrints (const juce::File& printed, const juce::String& fileName, const juce::File& keep)
{
    int deleted = 0;
    for (const auto& folder : printed.findChildFiles (juce::File::findDirectories, false, "*"))
    {
        // Deletion is recursive, so a folder must look like a print folder and be no link before
        // its contents are even considered.
        if (folder == keep || folder == printed || !isPrintFolderName (folder.getFileName()) || folder.isSymbolicLink())
            continue;
        if (folder.getChildFile (fileName).existsAsFile() && folder.deleteRecursively())
            ++deleted;
    }
    return deleted;
}
} // namespace sv::song::render

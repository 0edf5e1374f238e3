/*
 * Runs the whole reference analysis in a fixed order and gathers the results in one Profile. A
 * Work object carries the reduced signal and the measurements from stage to stage: the onset pass
 * sets the hop count that the tonal pass uses and the flux behind the onset envelope, and the grid
 * laid from the tempo supplies the bars for groove, sections and layers. Input that is too short
 * ends the run early, leaving later fields at their defaults.
 */
#include "song/analysis/ReferenceAnalysis.h"

#include "song/analysis/GrooveMeasure.h"
#include "song/analysis/LayerLevels.h"
#include "song/analysis/RefSections.h"
#include "song/analysis/ReferenceFrontEnd.h"
#include "song/analysis/ReferenceWork.h"
#include "song/analysis/Spectrum.h"
#include "song/analysis/TempoGrid.h"
#include "song/analysis/ToneMeasure.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline analysis
{
namespace
{
    constexpr int minBars = 8;
} // namespace

Profile analyse (const float* samples, int count, double sampleRate, double tempoHint, const float* side,
                 const AnalysisStageCallback& onStage)
{
    Profile profile;
    auto stageDone = [&] (const char* name)
    {
        if (onStage)
            onStage (name);
    };
    // At least 8 seconds are needed, 352800 samples at 44100 Hz; the cap keeps the conversion to
    // int in range for extreme rates.
    if (samples == nullptr || !usableRate (sampleRate) || count < (int) std::min (8.0 * sampleRate, 2.0e9))
        return profile;

    reference::Work work;
    const int step = decimationStep (sampleRate);
    work.mono = averageDown (samples, count, step);
    work.n = (int) work.mono.size();
    // Whatever reads work.mono must use this reduced rate; the tone measurement below takes the
    // full input with the original one.
    work.rate = sampleRate / step;
    profile.seconds = work.n / work.rate;
    stageDone ("front end");

    profile.tone = measureTone (samples, count, sampleRate);
    stageDone ("tone");

    reference::onsetPass (work);
    stageDone ("onsets");
    reference::tonalPass (work);
    profile.tonalHold = work.tonalHold;
    profile.subShare = work.subShare;
    stageDone ("tonal");

    reference::onsetEnvelope (work);
    double bpm = reference::estimateTempo (work);
    // A hint is taken as it is, unless its beat would be shorter than one hop and no grid could be laid.
    if (tempoHint >= 40.0 && tempoHint <= 60.0 * work.fps)
        bpm = tempoHint;
    profile.bpm = bpm;
    reference::layGrid (work, bpm);
    stageDone ("tempo");

    // Too few bars for sections: the profile goes back with tone, tonal values and tempo filled
    // in, but without valid being set.
    if (work.bars < minBars)
        return profile;

    Chroma songChroma{};
    for (const auto& c : work.chroma)
        for (size_t pc = 0; pc < 12; ++pc)
            songChroma[pc] += c[pc];
    const auto key = keyscan::chooseKey (songChroma, work.bassChroma, 1.6f);
    profile.key = key.key;
    profile.minor = key.minor;
    stageDone ("key");

    const auto bars = readBars ({ work.rms.data(), work.chroma.data(), work.hops }, work.downbeat, work.bar, work.bars);
    stageDone ("bars");

    const auto groove =
        measureGroove ({ work.low.data(), work.mid.data(), work.high.data(), work.hops }, work.downbeat, work.bar, work.bars);
    profile.kickPattern = groove.patterns.kick;
    profile.snarePattern = groove.patterns.snare;
    profile.hatPattern = groove.patterns.hat;
    profile.hasPattern = groove.patterns.measured;
    profile.groove = groove.groove;
    stageDone ("groove");

    profile.sections = findSections (bars);
    stageDone ("sections");

    const int peaks = reference::onsetPeaks (work);
    // Onset peaks per beat: 0.7 or fewer map to 0, 1.95 to 0.5 and 3.2 or more to 1.
    profile.busy = (float) std::clamp ((peaks / (work.hops / work.beat) - 0.7) / 2.5, 0.0, 1.0);
    double centroidSum = 0.0;
    for (float c : work.centroid)
        centroidSum += c;
    // The mean spectral centroid maps from 800 Hz at 0 to 3000 Hz at 1, so 1900 Hz gives 0.5.
    profile.brightness = (float) std::clamp ((centroidSum / work.hops - 800.0) / 2200.0, 0.0, 1.0);

    // The side signal is still at the input rate, unlike work.mono, so step goes along with it.
    measureLayers ({ work.mono.data(), work.n, work.rate, side, step, work.downbeat, work.bar, work.bars, &work.shortSpectrum }, profile);
    stageDone ("layers");

    profile.valid = true;
    return profile;
}
} // namespace sv::song::analysis

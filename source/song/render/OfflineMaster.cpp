/*
 * Produces the finished master from a mixed-down song. runMasterBus applies the bus chain, gain
 * and pan in place; fitMaster then searches for the output gain that meets the preset's loudness,
 * rendering the whole mix anew for each trial; writeMaster trims the stage's delay and saves the
 * result. The trials render from the untouched mix, never from an earlier trial, so their gains
 * don't add up.
 */
#include "song/render/OfflineMaster.h"

#include "audio/chain/VocalProcessor.h"
#include "song/files/LoopAudio.h"
#include "song/render/ChainParams.h"
#include "song/render/SongRender.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace sv::song::inline render
{
namespace
{
    constexpr int busBlock = 512;
    constexpr float fitTolerance = 0.15f; // LU
    constexpr float gainLimit = 24.0f;    // dB
    constexpr float unmeasurable = -70.0f;

    float factorOf (float db)
    {
        return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }

    // A stereo copy: a one-channel mix plays on both sides.
    void copyStereo (juce::AudioBuffer<float>& to, const juce::AudioBuffer<float>& from)
    {
        const int n = from.getNumSamples();
        to.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
        {
            if (from.getNumChannels() > 0)
                to.copyFrom (ch, 0, from, std::min (ch, from.getNumChannels() - 1), 0, n);
            else
                to.clear (ch, 0, n);
        }
    }
} // namespace

void runMasterBus (juce::AudioBuffer<float>& buffer, const MasterBus& bus, double tempoBpm)
{
    if (buffer.getNumChannels() < 2 || buffer.getNumSamples() == 0)
        return;
    const float gain = factorOf (bus.gainDb);
    const bool active = bus.chain.on && !bus.bypass;
    // All three must be neutral to skip the work: a bypassed chain still gets its gain and pan.
    if (!active && std::abs (gain - 1.0f) < 0.0001f && std::abs (bus.pan) < 0.001f)
        return;

    // Pan only lowers the opposite side: at 0.5 the left is halved and the right keeps its full
    // gain.
    const float left = gain * (bus.pan > 0.0f ? 1.0f - bus.pan : 1.0f);
    const float right = gain * (bus.pan < 0.0f ? 1.0f + bus.pan : 1.0f);
    const auto params = paramsFrom (bus.chain);
    const double tempo = tempoBpm > 0.0 ? tempoBpm : 120.0;
    // One processor serves the whole buffer, so that its filters, delays and reverb carry on
    // across block borders.
    auto chain = std::make_unique<sv::chain::Processor>();
    chain->prepare (offlineRate);

    juce::ScopedNoDenormals noDenormals;
    const int total = buffer.getNumSamples();
    for (int start = 0; start < total; start += busBlock)
    {
        // The last block may be shorter: 1300 samples run as 512, 512 and 276.
        const int n = std::min (busBlock, total - start);
        float* l = buffer.getWritePointer (0, start);
        float* r = buffer.getWritePointer (1, start);
        if (active)
        {
            chain->processChain (l, r, n, params, tempo);
            if (params.limitOn)
                chain->limit (l, r, n, params);
        }
        juce::FloatVectorOperations::multiply (l, left, n);
        juce::FloatVectorOperations::multiply (r, right, n);
    }
}

std::vector<MasterTrial> fitGain (float target, const std::function<float (float)>& loudnessAt)
{
    std::vector<MasterTrial> trials;
    float gain = 0.0f;
    float lufs = loudnessAt (gain);
    // Recorded before any exit, so the list is never empty and fitMaster may read its last entry.
    trials.push_back ({ gain, lufs });
    // Nothing passes the gate: no gain can reach the target, and the live master would play
    // whatever gain the fit climbed to.
    if (lufs <= unmeasurable)
        return trials;
    // Each step assumes that 1 dB of gain gives 1 LU. Limiting can swallow part of that, hence the
    // repeats: for a target of -14, a first reading of -20 sets 6 dB, and a second of -14.6 raises
    // it to 6.6. The count ends a fit whose target stays out of reach at the clamp.
    while ((int) trials.size() < masterMeasurements && std::abs (lufs - target) > fitTolerance)
    {
        gain = std::clamp (gain + (target - lufs), -gainLimit, gainLimit);
        lufs = loudnessAt (gain);
        trials.push_back ({ gain, lufs });
    }
    return trials;
}

// Works on a copy and a new stage, so no gain reduction or delayed audio from one trial leaks into
// the next. The result is as long as the mix, with the stage's delay at its start.
juce::AudioBuffer<float> renderMasterStage (const juce::AudioBuffer<float>& mix, const sv::MasterPreset& preset, float thresholdDb,
                                            float gainDb)
{
    juce::AudioBuffer<float> out;
    copyStereo (out, mix);
    juce::ScopedNoDenormals noDenormals;
    sv::Master stage;
    stage.prepare (offlineRate, preset.ceilingDb, thresholdDb);
    stage.process (out.getWritePointer (0), out.getWritePointer (1), out.getNumSamples(), gainDb);
    return out;
}

MasterFit fitMaster (const juce::AudioBuffer<float>& mix, const sv::MasterPreset& preset)
{
    MasterFit fit;
    // Taken from the mix once, so that the trials differ in gain alone.
    fit.thresholdDb = sv::defaultMasterThreshold (mix, offlineRate);
    fit.trials = fitGain (preset.targetLufs,
                          [&] (float gain)
                          {
                              // Each trial overwrites the last render; fitGain must therefore not
                              // measure again after the gain it settles on.
                              fit.master = renderMasterStage (mix, preset, fit.thresholdDb, gain);
                              return sv::integratedLoudness (fit.master, offlineRate);
                          });
    // The last trial ran at the final gain through a fresh stage: it is the master itself.
    fit.gainDb = fit.trials.back().gainDb;
    fit.lufs = fit.trials.back().lufs;
    fit.peakDb = peakDbOf (fit.master);
    return fit;
}

float peakDbOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    // Silence is handled apart because its logarithm is minus infinity. A peak of 0.5 gives about
    // -6 dB.
    return peak > 0.0f ? std::max (20.0f * std::log10 (peak), -100.0f) : -100.0f;
}

// Asks a throwaway stage. The answer has to match the delay of the stage in renderMasterStage, or
// writeMaster would trim the wrong number of samples.
int masterLookahead()
{
    sv::Master stage;
    stage.prepare (offlineRate, -1.0f, -18.0f);
    return stage.getLookahead();
}

bool writeMaster (const juce::File& file, const juce::AudioBuffer<float>& master)
{
    const int skip = masterLookahead();
    const int n = master.getNumSamples() - skip;
    // A master no longer than the delay holds nothing to write.
    if (master.getNumChannels() < 2 || n < 1)
        return false;
    // The buffer type takes only non-const pointers. The cast is sound as long as written stays
    // const, and master has to outlive it.
    float* const channels[] = { const_cast<float*> (master.getReadPointer (0, skip)),
                                const_cast<float*> (master.getReadPointer (1, skip)) };
    const juce::AudioBuffer<float> written (channels, 2, n); // refers to master's samples, copies nothing
    return writeWav (file, written, offlineRate, 24);
}

juce::String masterFileName (const juce::String& title, const juce::String& presetName)
{
    // A slash would act as a path separator, so "A / B" becomes "A B"; only a slash with a space
    // on both sides is replaced.
    return songFileName (title, "untitled") + " - master (" + presetName.replace (" / ", " ") + ").wav";
}

juce::String masterReport (const juce::String& presetName, float lufs, float peakDb)
{
    return presetName + ": " + juce::String (lufs, 1) + " LUFS, peak " + juce::String (peakDb, 1) + " dB";
}
} // namespace sv::song::render

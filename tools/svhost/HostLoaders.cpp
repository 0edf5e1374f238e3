#include "HostLoaders.h"
#include "HostJson.h"

#include "plugin/HeadlessHost.h"

#include <stdexcept>

namespace svhost
{
namespace
{

    juce::var peaksOf (const std::vector<float>& peaks)
    {
        float largest = 0.0f;
        for (float p : peaks)
            largest = std::max (largest, p);
        return object ({ { "count", (int) peaks.size() }, { "largest", largest } });
    }

    juce::String parameterText (SkyvendaleProcessor& p, const char* id)
    {
        auto* parameter = p.parameters.getParameter (id);
        return parameter == nullptr ? juce::String() : parameter->getCurrentValueAsText();
    }

    int activeVoices (const SkyvendaleProcessor& p)
    {
        int active = 0;
        for (const auto& v : p.sampler.voicesSnapshot())
            active += v.active ? 1 : 0;
        return active;
    }
} // namespace

juce::var applyLoaders (SkyvendaleProcessor& p, const LoadRequests& requests)
{
    auto* result = new juce::DynamicObject();
    juce::var report (result);
    if (requests.songFolder != juce::File())
    {
        const auto status = p.song.getStatus();
        result->setProperty ("song", object ({ { "key", status.song.key }, { "minor", status.song.minor } }));
    }
    if (requests.sample != juce::File())
    {
        p.loadSample (requests.sample);
        const auto* slot = p.engine.userSample.latest();
        std::vector<float> peaks;
        {
            const juce::SpinLock::ScopedLockType hold (p.samplePeaksLock);
            peaks = p.samplePeaks;
        }
        result->setProperty ("sample", object ({ { "path", p.samplePath },
                                                 { "name", p.sampleName },
                                                 { "info", p.sampleInfo },
                                                 { "peaks", peaksOf (peaks) },
                                                 { "userSounds", (int) p.userSounds.size() },
                                                 { "slot", slot == nullptr ? juce::var()
                                                                           : object ({ { "name", slot->name },
                                                                                       { "samples", (int) slot->samples.size() },
                                                                                       { "rate", slot->sampleRate },
                                                                                       { "rootHz", slot->rootHz },
                                                                                       { "foldRange", slot->foldSemis } }) },
                                                 { "sound", parameterText (p, "sound") },
                                                 { "smpStart", parameterText (p, "smpStart") },
                                                 { "smpEnd", parameterText (p, "smpEnd") },
                                                 { "smpTune", parameterText (p, "smpTune") } }));
    }
    if (requests.instrument != juce::File())
        result->setProperty ("instrumentLoaded", p.loadSamplerInstrument (requests.instrument));
    if (requests.chops != juce::File())
        result->setProperty ("chopsLoaded", p.loadVocalChops (requests.chops));
    if (requests.instrument != juce::File() || requests.chops != juce::File())
    {
        const juce::SpinLock::ScopedLockType hold (p.samplerLock);
        result->setProperty ("sampler", object ({ { "on", p.samplerOn.load() },
                                                  { "name", p.samplerName },
                                                  { "info", p.samplerInfo },
                                                  { "files", p.samplerFiles.joinIntoString ("\n") },
                                                  { "peaks", peaksOf (p.samplerPeaks) },
                                                  { "peaksVersion", p.samplerPeaksVersion.load() },
                                                  { "activeVoices", activeVoices (p) } }));
    }
    return report;
}
} // namespace svhost

/*
 * Carries out the load requests on a processor and describes the outcome as a JSON object. Each
 * request that is set adds its own keys, and one left as an empty File adds none, so a reader can
 * tell "not asked" from "failed". The loaders run first and the state is read back from the
 * processor afterwards, which makes the report show what the processor holds and not what was
 * requested.
 */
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
        // Starting from zero means that an empty overview reports 0 and not an undefined value.
        float largest = 0.0f;
        for (float p : peaks)
            largest = std::max (largest, p);
        return object ({ { "count", (int) peaks.size() }, { "largest", largest } });
    }

    juce::String parameterText (SkyvendaleProcessor& p, const char* id)
    {
        auto* parameter = p.parameters.getParameter (id);
        // An unknown id gives an empty text, so the report keeps its field.
        return parameter == nullptr ? juce::String() : parameter->getCurrentValueAsText();
    }

    int activeVoices (const SkyvendaleProcessor& p)
    {
        int active = 0;
        for (const auto& v : p.sounds.samplerVoices())
            active += v.active ? 1 : 0;
        return active;
    }
} // namespace

juce::var applyLoaders (SkyvendaleProcessor& p, const LoadRequests& requests)
{
    // The var on the next line takes shared ownership of the bare object; result stays usable for
    // adding keys as long as report lives.
    auto* result = new juce::DynamicObject();
    juce::var report (result);
    if (requests.songFolder != juce::File())
    {
        // Nothing is loaded in this branch: it only reads the song status as it stands at this
        // moment.
        const auto status = p.song.getStatus();
        result->setProperty ("song", object ({ { "key", status.song.key }, { "minor", status.song.minor } }));
    }
    if (requests.sample != juce::File())
    {
        // Has to come before all the reads below, which describe the state after loading, the
        // parameter texts included.
        p.sounds.loadSample (requests.sample);
        const auto* slot = p.engine.userSample.latest();
        std::vector<float> peaks;
        p.sounds.copySampleOverview (peaks);
        const auto sample = p.sounds.userSample();
        // The slot is the engine's own copy of the sample, reported beside what the sounds side
        // says. It is an empty value when the engine has none, so the key is present either way.
        result->setProperty ("sample", object ({ { "path", sample.path },
                                                 { "name", sample.name },
                                                 { "info", sample.info },
                                                 { "peaks", peaksOf (peaks) },
                                                 { "userSounds", p.sounds.userSoundCount() },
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
        result->setProperty ("instrumentLoaded", p.sounds.loadSamplerInstrument (requests.instrument));
    if (requests.chops != juce::File())
        result->setProperty ("chopsLoaded", p.sounds.loadVocalChops (requests.chops));
    if (requests.instrument != juce::File() || requests.chops != juce::File())
    {
        // Read once, after both loaders, so with an instrument and chops requested together it
        // describes the sampler after the second load. The two flags above still give each
        // loader's own result.
        const auto sampler = p.sounds.samplerStatus();
        result->setProperty ("sampler", object ({ { "on", sampler.on },
                                                  { "name", sampler.name },
                                                  { "info", sampler.info },
                                                  { "files", sampler.files.joinIntoString ("\n") },
                                                  { "peaks", peaksOf (p.sounds.samplerOverview()) },
                                                  { "peaksVersion", p.sounds.samplerOverviewVersion() },
                                                  { "activeVoices", activeVoices (p) } }));
    }
    return report;
}
} // namespace svhost

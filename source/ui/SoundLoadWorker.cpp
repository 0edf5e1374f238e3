#include "ui/SoundLoadWorker.h"

#include "plugin/ProcessorWorkers.h"
#include "song/library/SamplerInstrumentLoad.h"
#include "song/library/UserSampleLoad.h"
#include "ui/Guarded.h"

namespace sv::ui
{
namespace
{
    constexpr size_t userSoundsKept = 3;
    constexpr int yourSampleChoice = 18; // the "sound" parameter's last choice, "Your Sample"

    /** What the worker read, handed to the posted call. */
    struct Prepared
    {
        sv::song::PreparedSample sample;
        sv::song::PreparedInstrument instrument;
        sv::song::PreparedChops chops;
        std::vector<float> samplerPeaks;
    };

    /** Sets a parameter as a host would see a user's change: the value, then its listeners. */
    void setLikeAUser (juce::AudioProcessorValueTreeState& parameters, const char* id, std::optional<float> choice)
    {
        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (choice.has_value() ? parameter->convertTo0to1 (*choice) : parameter->getDefaultValue());
    }

    void prepare (const SoundRequest& request, Prepared& out)
    {
        switch (request.kind)
        {
            case SoundKind::userSample:
                out.sample = sv::song::prepareUserSample (request.file);
                break;
            case SoundKind::samplerInstrument:
                out.instrument = sv::song::prepareInstrument (request.file);
                if (!out.instrument.layers.empty())
                    out.samplerPeaks = sv::song::samplerPeaksOf ({ out.instrument.layers.back().layer.sample });
                break;
            case SoundKind::vocalChops:
            {
                out.chops = sv::song::prepareChops (request.file, request.key);
                std::vector<std::shared_ptr<juce::AudioBuffer<float>>> buffers;
                for (const auto& layer : out.chops.layers)
                    buffers.push_back (layer.sample);
                if (!buffers.empty())
                    out.samplerPeaks = sv::song::samplerPeaksOf (buffers);
                break;
            }
        }
    }

    void publishSamplerPeaks (SkyvendaleProcessor& p, std::vector<float>& peaks)
    {
        {
            const juce::SpinLock::ScopedLockType hold (p.samplerLock);
            p.samplerPeaks.swap (peaks);
            ++p.samplerPeaksVersion;
        }
        // the old peaks are freed here, outside the lock
    }

    void publishUserSample (SkyvendaleProcessor& p, const juce::File& file, sv::song::PreparedSample& prepared)
    {
        std::shared_ptr<const sv::SourceSound> sound = std::move (prepared.sound);
        p.engine.userSample.publish (sound);
        p.userSounds.push_back (std::move (sound));
        while (p.userSounds.size() > userSoundsKept)
            p.userSounds.pop_front(); // the slot keeps its own reference while the audio side may read it

        p.samplePath = file.getFullPathName();
        p.sampleName = file.getFileNameWithoutExtension();
        p.sampleInfo = prepared.info;
        {
            const juce::SpinLock::ScopedLockType hold (p.samplePeaksLock);
            p.samplePeaks.swap (prepared.peaks);
        }
        for (const char* id : { "smpStart", "smpEnd", "smpTune" })
            setLikeAUser (p.parameters, id, std::nullopt);
        setLikeAUser (p.parameters, "sound", (float) yourSampleChoice);
    }

    SoundLoaded publish (SkyvendaleProcessor& p, const SoundRequest& request, Prepared& prepared)
    {
        SoundLoaded result;
        result.kind = request.kind;
        switch (request.kind)
        {
            case SoundKind::userSample:
                if (prepared.sample.sound == nullptr)
                    break;
                if (request.samplerOffFirst)
                    p.samplerOff();
                publishUserSample (p, request.file, prepared.sample);
                result.loaded = true;
                break;
            case SoundKind::samplerInstrument:
            {
                auto& instrument = prepared.instrument;
                if (instrument.layers.empty())
                    break;
                publishSamplerPeaks (p, prepared.samplerPeaks);
                std::vector<sv::Sampler::Layer> layers;
                layers.reserve (instrument.layers.size());
                for (auto& loaded : instrument.layers)
                    layers.push_back (std::move (loaded.layer));
                p.startSampler (std::move (layers), instrument.name, instrument.info, instrument.path);
                result.loaded = true;
                break;
            }
            case SoundKind::vocalChops:
            {
                auto& chops = prepared.chops;
                if (chops.layers.empty())
                    break;
                result.chops = (int) chops.layers.size();
                publishSamplerPeaks (p, prepared.samplerPeaks);
                p.startSampler (std::move (chops.layers), chops.name, chops.info, chops.path);
                result.loaded = true;
                break;
            }
        }
        return result;
    }
} // namespace

void loadSoundOnWorker (SkyvendaleProcessor& processor, SoundRequest request, const LoadCalls& calls,
                        std::function<void (const SoundLoaded&)> done)
{
    const unsigned call = calls != nullptr ? ++*calls : 0u;
    auto* target = &processor;
    sv::plugin::launchCounted (processor,
                               [target, request, calls, call, done = std::move (done)]
                               {
                                   if (calls != nullptr && calls->load() != call)
                                       return; // a newer load started before this one was read
                                   auto prepared = std::make_shared<Prepared>();
                                   prepare (request, *prepared);
                                   // Still counted in jobs here, so the processor outlives this post.
                                   sv::plugin::postToProcessor (*target,
                                                                [request, calls, call, done, prepared] (SkyvendaleProcessor& p)
                                                                {
                                                                    if (calls != nullptr && calls->load() != call)
                                                                        return;
                                                                    guarded ("a sound's load",
                                                                             [&]
                                                                             {
                                                                                 const auto result = publish (p, request, *prepared);
                                                                                 if (done)
                                                                                     done (result);
                                                                             });
                                                                });
                               });
}
} // namespace sv::ui

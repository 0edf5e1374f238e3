// The sound page's loaders: the live instrument's own sample and the sampler's instrument or vocal
// chops. Everything is read and prepared before a lock is taken; the audio side sees a new sound
// only through the engine's user-sample slot or the sampler's swap, and the old sound is freed
// here, never on the audio thread.

#include "plugin/SoundLoads.h"

namespace
{
constexpr size_t userSoundsKept = 3;
constexpr int yourSampleChoice = 18; // the "sound" parameter's last choice, "Your Sample"

/** Sets a parameter as a host would see a user's change: the value, then its listeners. */
void setLikeAUser (juce::AudioProcessorValueTreeState& parameters, const char* id, std::optional<float> choice)
{
    auto* parameter = parameters.getParameter (id);
    if (parameter == nullptr)
        return;
    parameter->setValueNotifyingHost (choice.has_value() ? parameter->convertTo0to1 (*choice) : parameter->getDefaultValue());
}
} // namespace

void SkyvendaleProcessor::loadSample (const juce::File& file)
{
    sv::plugin::publishSample (*this, file, sv::song::prepareUserSample (file));
}

bool SkyvendaleProcessor::loadSamplerInstrument (const juce::File& file)
{
    return sv::plugin::publishInstrument (*this, sv::song::prepareInstrument (file));
}

int SkyvendaleProcessor::loadVocalChops (const juce::File& file)
{
    return sv::plugin::publishChops (*this, sv::song::prepareChops (file, sv::plugin::chopKeyOf (*this)));
}

namespace sv::plugin
{
void publishSample (SkyvendaleProcessor& p, const juce::File& file, sv::song::PreparedSample prepared)
{
    if (prepared.sound == nullptr)
        return;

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
    // the old peaks are freed here, outside the lock

    for (const char* id : { "smpStart", "smpEnd", "smpTune" })
        setLikeAUser (p.parameters, id, std::nullopt);
    setLikeAUser (p.parameters, "sound", (float) yourSampleChoice);
}

bool publishInstrument (SkyvendaleProcessor& p, sv::song::PreparedInstrument prepared)
{
    if (prepared.layers.empty())
        return false;

    p.setSamplerPeaks ({ prepared.layers.back().layer.sample });
    std::vector<sv::Sampler::Layer> layers;
    layers.reserve (prepared.layers.size());
    for (auto& loaded : prepared.layers)
        layers.push_back (std::move (loaded.layer));
    p.startSampler (std::move (layers), prepared.name, prepared.info, prepared.path);
    return true;
}

std::optional<sv::song::ChopKey> chopKeyOf (SkyvendaleProcessor& p)
{
    std::optional<sv::song::ChopKey> key;
    p.song.withLock (
        [&key] (auto&, auto& status)
        {
            if (status.songOpen)
                key = sv::song::ChopKey{ status.song.key, status.song.minor };
        });
    return key;
}

int publishChops (SkyvendaleProcessor& p, sv::song::PreparedChops prepared)
{
    if (prepared.layers.empty())
        return 0;

    std::vector<std::shared_ptr<juce::AudioBuffer<float>>> buffers;
    for (const auto& layer : prepared.layers)
        buffers.push_back (layer.sample);
    p.setSamplerPeaks (buffers);
    const auto chops = (int) prepared.layers.size();
    p.startSampler (std::move (prepared.layers), prepared.name, prepared.info, prepared.path);
    return chops;
}
} // namespace sv::plugin

void SkyvendaleProcessor::startSampler (std::vector<sv::Sampler::Layer> layers, const juce::String& name, const juce::String& info,
                                        const juce::String& path)
{
    sampler.setLayers (std::move (layers)); // swaps under the sampler's lock and silences every voice
    samplerOn = true;

    const juce::SpinLock::ScopedLockType hold (samplerLock);
    samplerName = name;
    samplerInfo = info;
    samplerFiles = juce::StringArray (path);
}

void SkyvendaleProcessor::setSamplerPeaks (const std::vector<std::shared_ptr<juce::AudioBuffer<float>>>& buffers)
{
    auto peaks = sv::song::samplerPeaksOf (buffers);
    {
        const juce::SpinLock::ScopedLockType hold (samplerLock);
        samplerPeaks.swap (peaks);
        ++samplerPeaksVersion;
    }
}

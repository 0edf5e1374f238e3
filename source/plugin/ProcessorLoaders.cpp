// The sound page's loaders: the live instrument's own sample and the sampler's instrument or vocal
// chops. Everything is read and prepared before a lock is taken; the audio side sees a new sound
// only through the engine's user-sample slot or the sampler's swap, and the old sound is freed
// here, never on the audio thread.

#include "plugin/SkyvendaleProcessor.h"

#include "song/library/SamplerInstrumentLoad.h"
#include "song/library/UserSampleLoad.h"
#include "song/library/VocalChopLoad.h"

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
    auto prepared = sv::song::prepareUserSample (file);
    if (prepared.sound == nullptr)
        return;

    std::shared_ptr<const sv::SourceSound> sound = std::move (prepared.sound);
    engine.userSample.publish (sound);
    userSounds.push_back (std::move (sound));
    while (userSounds.size() > userSoundsKept)
        userSounds.pop_front(); // the slot keeps its own reference while the audio side may read it

    samplePath = file.getFullPathName();
    sampleName = file.getFileNameWithoutExtension();
    sampleInfo = prepared.info;
    {
        const juce::SpinLock::ScopedLockType hold (samplePeaksLock);
        samplePeaks.swap (prepared.peaks);
    }
    // the old peaks are freed here, outside the lock

    for (const char* id : { "smpStart", "smpEnd", "smpTune" })
        setLikeAUser (parameters, id, std::nullopt);
    setLikeAUser (parameters, "sound", (float) yourSampleChoice);
}

bool SkyvendaleProcessor::loadSamplerInstrument (const juce::File& file)
{
    auto prepared = sv::song::prepareInstrument (file);
    if (prepared.layers.empty())
        return false;

    setSamplerPeaks ({ prepared.layers.back().layer.sample });
    std::vector<sv::Sampler::Layer> layers;
    layers.reserve (prepared.layers.size());
    for (auto& loaded : prepared.layers)
        layers.push_back (std::move (loaded.layer));
    startSampler (std::move (layers), prepared.name, prepared.info, prepared.path);
    return true;
}

int SkyvendaleProcessor::loadVocalChops (const juce::File& file)
{
    std::optional<sv::song::ChopKey> key;
    song.withLock (
        [&key] (SongJob::EditArgs&, SongJob::Status& status)
        {
            if (status.songOpen)
                key = sv::song::ChopKey{ status.song.key, status.song.minor };
        });

    auto prepared = sv::song::prepareChops (file, key);
    if (prepared.layers.empty())
        return 0;

    std::vector<std::shared_ptr<juce::AudioBuffer<float>>> buffers;
    for (const auto& layer : prepared.layers)
        buffers.push_back (layer.sample);
    setSamplerPeaks (buffers);
    const auto chops = (int) prepared.layers.size();
    startSampler (std::move (prepared.layers), prepared.name, prepared.info, prepared.path);
    return chops;
}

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

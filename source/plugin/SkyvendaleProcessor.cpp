#include "plugin/SkyvendaleProcessor.h"

#include "audio/engine/DemoTap.h"
#include "ui/SkyvendaleWindow.h"

#include <cstdlib>

namespace
{
constexpr int housekeepingMs = 500;
constexpr int jobPollMs = 20;

// The environment as the C library sees it: an empty value still counts as set.
const char* environment (const char* name)
{
    return std::getenv (name);
}

// The weather services' addresses; tests and offline checks point them at a local port.
juce::String serviceBase (const char* name, const char* fallback)
{
    auto* value = environment (name);
    return juce::String::fromUTF8 (value != nullptr && *value != 0 ? value : fallback);
}
} // namespace

SkyvendaleProcessor::BusesProperties SkyvendaleProcessor::busesFor (juce::AudioProcessor::WrapperType kind)
{
    auto buses = BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    // The scripted demo records nothing from a microphone, and plug-ins take no audio from the host.
    if (kind == wrapperType_Standalone && environment ("SV_DEMO_SCRIPT") == nullptr)
        buses = buses.withInput ("Mic in", juce::AudioChannelSet::stereo(), true);
    return buses;
}

SkyvendaleProcessor::SkyvendaleProcessor()
    : juce::AudioProcessor (busesFor (juce::PluginHostType::getPluginLoadedAs())),
      parameters (*this, nullptr, "Skyvendale", createLayout()), song (songWork.hooks()),
      // The song job's thread runs before the stem player is built.
      songTransport ((song.start(), juce::PluginHostType().isFruityLoops())),
      sky (serviceBase ("SV_WEATHER_SEARCH_BASE", sv::WeatherService::defaultSearchBase),
           serviceBase ("SV_WEATHER_BASE", sv::WeatherService::defaultWeatherBase))
{
    for (int i = 0; i < numOwnParameters; ++i)
        ownValues[(size_t) i] = parameters.getRawParameterValue (ownParameterIds()[i]);

    automation.start();

    if (sky.placeSeed() != engine.placeId)
        engine.autoPeriod = -1; // the automatic sound is chosen again for the new place
    engine.placeId = sky.placeSeed();

    engine.setWeatherNow (getManualWeather());
    sky.start();
    startTimer (housekeepingMs);

    songWork.setSongHelper (song, &sv::plugin::DawHandOff::installSongHelper);

    if (auto* path = environment ("SV_LOAD_SAMPLE"))
    {
        const auto text = juce::String::fromUTF8 (path);
        if (juce::File::isAbsolutePath (text))
            sounds.loadSample (juce::File (text));
    }
    if (auto* bpm = environment ("SV_DAW_BPM"))
        songTransport.setHostTempo (juce::String::fromUTF8 (bpm).getDoubleValue()); // the leading number; none reads 0
    if (auto* reference = environment ("SV_SONG_REF"))
    {
        const auto text = juce::String::fromUTF8 (reference);
        if (juce::File::isAbsolutePath (text))
            song.submitReference (juce::File (text));
    }
}

SkyvendaleProcessor::~SkyvendaleProcessor()
{
    stopTimer();
    // A take cut off here keeps every sample written so far: its writer empties its FIFO and
    // completes the file's header as it goes.
    takes.closeWriter();
    // Every background job holds a reference to this processor: none may outlive it.
    while (jobs.load() > 0)
        juce::Thread::sleep (jobPollMs);
    automation.stop();
}

const juce::String SkyvendaleProcessor::getName() const
{
    return "Brakkensol";
}

void SkyvendaleProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    engine.prepare (sampleRate);
    // The callback keeps notes without ever growing these lists.
    pads.prepare();
    handOff.prepare();

    const int n = bufferLengthFor (blockSize);
    player.prepare (n, sampleRate);
    mastering.prepare (sampleRate);
    sv::demo::setSampleRate (sampleRate);

    previewFx.prepare (sampleRate, n);
    sounds.prepare (sampleRate, n);
    for (auto& s : scratch)
        s.assign ((size_t) n, 0.0f);

    takes.prepare (sampleRate, n);

    for (auto& b : blockBuffers)
        b.assign ((size_t) n, 0.0f);

    preparedSampleRate = sampleRate;
}

void SkyvendaleProcessor::releaseResources() {}

double SkyvendaleProcessor::getTailLengthSeconds() const
{
    return tailSeconds;
}

bool SkyvendaleProcessor::acceptsMidi() const
{
    return true;
}

bool SkyvendaleProcessor::producesMidi() const
{
    return true;
}

bool SkyvendaleProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* SkyvendaleProcessor::createEditor()
{
    return new SkyvendaleWindow (*this);
}

bool SkyvendaleProcessor::hasEditor() const
{
    return true;
}

bool SkyvendaleProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    if (layouts.inputBuses.isEmpty())
        return true;
    const auto input = layouts.getMainInputChannelSet();
    return input.isDisabled() || input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
}

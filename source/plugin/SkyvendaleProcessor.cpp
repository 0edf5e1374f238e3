#include "plugin/SkyvendaleProcessor.h"

#include "audio/engine/DemoTap.h"
#include "ui/SkyvendaleWindow.h"

#include <cstdlib>

namespace
{
constexpr int housekeepingMs = 500;
constexpr int jobPollMs = 20;
constexpr float outputCeilingDb = -1.0f;
constexpr int masterStagesInUse = 5; // one per master preset; stages 5 to 7 stay unprepared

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

int SkyvendaleProcessor::placeSeedOf (const juce::String& text)
{
    std::uint32_t hash = 2166136261u;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        hash ^= (std::uint32_t) p.getAndAdvance();
        hash *= 16777619u;
    }
    return (int) hash;
}

SkyvendaleProcessor::SkyvendaleProcessor()
    : juce::AudioProcessor (busesFor (juce::PluginHostType::getPluginLoadedAs())),
      parameters (*this, nullptr, "Skyvendale", createLayout()), song (songWork.hooks()),
      // The song job's thread runs before the stem player is built.
      songTransport ((song.start(), juce::PluginHostType().isFruityLoops())),
      weather (serviceBase ("SV_WEATHER_SEARCH_BASE", sv::WeatherService::defaultSearchBase),
               serviceBase ("SV_WEATHER_BASE", sv::WeatherService::defaultWeatherBase)),
      placeSeed (placeSeedOf (city.toLowerCase()))
{
    for (int i = 0; i < numOwnParameters; ++i)
        ownValues[(size_t) i] = parameters.getRawParameterValue (ownParameterIds()[i]);

    automation.start();

    if (placeSeed.load() != engine.placeId)
        engine.autoPeriod = -1; // the automatic sound is chosen again for the new place
    engine.placeId = placeSeed.load();

    engine.setWeatherNow (getManualWeather());
    weather.requestCoordinates (city, latitude, longitude);
    weather.startThread (juce::Thread::Priority::low);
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
    if (liveNotes.capacity() < 1024)
        liveNotes.reserve (1024);
    // The callback keeps notes and pad hits without ever growing these lists.
    handOff.prepare();
    {
        const juce::SpinLock::ScopedLockType hold (padHitLock);
        if (padHits.capacity() < (size_t) maxPadHits)
            padHits.reserve ((size_t) maxPadHits);
    }

    const int n = bufferLengthFor (blockSize);
    player.prepare (n, sampleRate);
    masterProcessor.prepare (sampleRate);
    sv::demo::tap().sampleRate = sampleRate;

    previewFx.prepare (sampleRate, n);
    sounds.prepare (sampleRate, n);
    for (auto& s : scratch)
        s.assign ((size_t) n, 0.0f);

    takes.prepare (sampleRate, n);

    limiter.prepare (sampleRate, outputCeilingDb);
    const auto& presets = sv::masterPresets();
    int stages = 0;
    for (; stages < masterStagesInUse && stages < (int) presets.size(); ++stages)
        masters[(size_t) stages].prepare (sampleRate, presets[(size_t) stages].ceilingDb, masters[(size_t) stages].threshold);
    masterStagesReady = stages;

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

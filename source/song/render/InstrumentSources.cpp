/*
 * Renders a part's note events to audio on an instrument created for that one call, so no playing
 * state carries over between renders. The engine runs in fixed blocks and receives notes as
 * offsets within a block, the bass synth takes the whole event list at once, and the granular
 * synth has its blocks cut at the events instead. The engine and grain paths walk the events with
 * a single forward index, so the list must be sorted by position. Samples are written straight
 * into the output, which needs two channels and at least the context's length.
 */
#include "song/render/InstrumentSources.h"

#include "audio/engine/Engine.h"
#include "audio/engine/SoundBank.h"
#include "audio/grains/GrainSettingsJson.h"
#include "audio/grains/GrainSynth.h"
#include "base/JsonText.h"
#include "song/render/BassSynth.h"

#include <algorithm>
#include <array>

namespace sv::song::inline render
{
namespace
{
    constexpr int noteBlock = 256;
    constexpr int grainBlock = 512;
    constexpr int cancelEvery = 256; // blocks: about 1.4 s at 48 kHz

    // Mixes fixed values with the song's colour amounts; the part's kind changes only echo and
    // space.
    sv::EngineParams engineParamsFor (const Part& track, const RenderSettings& settings)
    {
        sv::EngineParams p;
        p.key = -1;
        p.scale = -1;
        p.sound = track.sound;
        p.grain = 140.0f;
        p.texture = 0.35f;
        p.sparkle = 0.3f;
        p.position = 0.1f;
        p.warmth = settings.warmth;
        // Lead and sparkle get the full echo, other kinds 30 % of it: a setting of 0.5 becomes
        // 0.15.
        p.echo = (track.kind == PartKind::lead || track.kind == PartKind::sparkle) ? settings.echo : settings.echo * 0.3f;
        // Pads sit 0.2 deeper in the space, capped at 1, so 0.9 becomes 1.0 and not 1.1.
        p.space = track.kind == PartKind::pad ? std::min (settings.space + 0.2f, 1.0f) : settings.space;
        p.shimmer = 0.35f;
        p.atmos = 0.0f;
        p.pad = 0.75f;
        p.drops = 0.7f;
        p.bass = 0.45f;
        p.gain = 0.0f;
        p.nostalgia = settings.nostalgia;
        p.smpStart = 0.0f;
        p.smpEnd = 1.0f;
        p.smpTune = 0.0f;
        return p;
    }

    // A song never depends on the live weather.
    sv::Weather renderWeather()
    {
        sv::Weather w;
        w.temperature = 18.0f;
        w.rain = 0.0f;
        w.snow = 0.0f;
        w.wind = 6.0f;
        w.windDirection = 250.0f;
        w.clouds = 30.0f;
        w.pressure = 1012.0f;
        w.humidity = 60.0f;
        w.daylight = true;
        w.thunder = false;
        w.fog = false;
        w.code = 61;
        return w;
    }
} // namespace

bool renderEngineSource (const Part& track, const std::vector<Event>& events, const RenderSettings& settings, const SourceContext& context,
                         juce::AudioBuffer<float>& out, const std::function<bool()>& cancel)
{
    auto engine = std::make_unique<sv::Engine>();
    sv::sources::waitForLibrary(); // an offline render plays every note from the first
    engine->prepare (context.sampleRate);
    engine->setWeatherNow (renderWeather());
    const auto params = engineParamsFor (track, settings);
    const sv::HeldKeys noKeys;
    auto midiOut = std::make_unique<sv::MidiOut>();
    std::array<sv::KeyEvent, sv::MidiOut::capacity> keys{};

    float* left = out.getWritePointer (0);
    float* right = out.getWritePointer (1);
    size_t next = 0;
    int block = 0;
    for (int start = 0; start < context.length; start += noteBlock, ++block)
    {
        const int count = std::min (noteBlock, context.length - start);
        int numKeys = 0;
        // Takes the events that fall before the end of this block. An event at 300 belongs to the
        // block starting at 256 and gets offset 44; one placed before the block gets offset 0.
        while (next < events.size() && events[next].position < start + count)
        {
            const auto& e = events[next++];
            // The bound keeps the write inside the array. An event beyond it is still consumed, so
            // it does not move to the next block.
            if (numKeys < (int) keys.size())
                keys[(size_t) numKeys++] = { (int) std::max<juce::int64> (0, e.position - start), e.pitch, e.velocity, e.start };
        }
        // The transport reports stopped and without a position; the notes reach the engine through
        // the key events alone.
        sv::TransportInfo transport;
        transport.hasPosition = false;
        transport.bpm = 0.0;
        transport.ppq = 0.0;
        transport.playing = false;
        transport.keyEvents = keys.data();
        transport.numKeyEvents = numKeys;
        // The same output object serves every block, so its count starts again from zero; nothing
        // here reads what the engine puts in it.
        midiOut->count = 0;
        engine->process (left + start, right + start, count, params, transport, noKeys, *midiOut);

        sv::Flash ignored; // the screen's note queue is not needed offline: keep it from filling
        while (engine->flashes.pop (ignored))
        {
        }

        if (block % cancelEvery == 0 && cancel && cancel())
            return false;
    }
    return true;
}

void renderBassSource (const Part& track, const std::vector<Event>& events, const SourceContext& context, juce::AudioBuffer<float>& out)
{
    renderBassEvents (events, track.variant == 1, context.sampleRate, out.getWritePointer (0), out.getWritePointer (1), context.length);
}

void renderGrainSource (const Part& track, const std::vector<Event>& events, double bpm, const SourceContext& context,
                        juce::AudioBuffer<float>& out)
{
    auto source = sv::grains::load (juce::File (track.samplePath));
    // Returning here leaves the output as it was, which is silence for a fresh buffer.
    if (source == nullptr)
        return;

    auto synth = std::make_unique<sv::grains::Synth>();
    synth->prepare (context.sampleRate, grainBlock);
    synth->setSource (source);
    synth->setSettings (sv::grains::fromVar (sv::parseJson (track.grains)));

    // One discarded sample so the synth takes its settings before the first note.
    std::vector<float> scratchLeft ((size_t) grainBlock), scratchRight ((size_t) grainBlock);
    sv::grains::Transport transport;
    transport.playing = true;
    // A missing or negative tempo falls back to 120, so the synth is not handed a tempo of zero.
    transport.bpm = bpm > 0.0 ? bpm : 120.0;
    transport.ppq = 0.0;
    synth->process (scratchLeft.data(), scratchRight.data(), 1, transport);

    // The lines below read the first and last event, so an empty list must leave here.
    if (events.empty())
        return;
    const juce::int64 length = context.length;
    // Rendering begins at the first event, and the stretch before it is not processed. An event
    // before the song start is moved to 0 to keep the write pointer inside the buffer.
    juce::int64 p = std::max<juce::int64> (0, events.front().position);
    const juce::int64 lastEvent = events.back().position;
    const auto tail = (juce::int64) (4.0 * context.sampleRate);
    size_t next = 0;
    float* left = out.getWritePointer (0);
    float* right = out.getWritePointer (1);
    while (p < length)
    {
        // Everything due at or before p is sent before the audio from p is made, so simultaneous
        // notes start together.
        while (next < events.size() && events[next].position <= p)
        {
            const auto& e = events[next++];
            if (e.start)
                synth->noteOn (e.pitch, e.velocity);
            else
                synth->noteOff (e.pitch);
        }
        // Ends the work once no events remain and 4 s have passed, 192,000 samples at 48 kHz,
        // leaving room for releases to ring out.
        if (next >= events.size() && p > lastEvent + tail)
            break;
        // The beat position follows p: at 24,000 samples per beat, p = 36,000 gives 1.5.
        transport.ppq = (double) p / context.samplesPerBeat;
        const juce::int64 until = next < events.size() ? events[next].position - p : length - p;
        // A block stops at the next event, so notes start on their exact sample: with events at 0
        // and 700 the blocks are 512 and 188 long. The limit to the remaining length prevents
        // writing past the end, and the minimum of 1 makes sure p advances.
        const int n = (int) std::max<juce::int64> (1, std::min<juce::int64> ({ (juce::int64) grainBlock, until, length - p }));
        synth->process (left + p, right + p, n, transport);
        p += n;
    }
}
} // namespace sv::song::render

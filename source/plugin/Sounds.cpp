/*
 * Brings sounds from files to what plays them: the engine's user-sample slot, the sampler, the two
 * grain synths and the drum pads. A loader prepares its sound first and then calls a publish step,
 * which returns before changing anything when it is handed nothing. Texts and overviews that the
 * pages read are swapped under short spin locks, while flags and version counts are atomics. A
 * track's live sound is loaded by a counted worker that checks it is still the newest call before
 * it publishes. Playback enters through renderSampler, which takes neither spin lock itself.
 */
#include "plugin/Sounds.h"

#include "audio/engine/SoundBank.h"

#include "audio/grains/GrainSettingsJson.h"
#include "base/JsonText.h"
#include "plugin/SkyvendaleProcessor.h"
#include "plugin/TrackSound.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
    // The host side works in 0 to 1, so a choice in the parameter's own units is converted first;
    // getDefaultValue is already in 0 to 1 and must not be converted again.
    parameter->setValueNotifyingHost (choice.has_value() ? parameter->convertTo0to1 (*choice) : parameter->getDefaultValue());
}

bool demoDebug()
{
    // Only the variable's presence counts, not its value.
    return std::getenv ("SV_DEMO_DEBUG") != nullptr;
}

/** What a track's part gives its live sound, copied under the song job's lock. */
struct TrackPart
{
    bool exists = false;
    juce::String samplePath, grains;
    bool is808 = false;
};

// Returns copies, so the caller can read files afterwards without holding the song. With no open
// song or a track out of range, the part keeps its defaults and exists stays false.
TrackPart partOf (sv::song::SongJob& song, int track)
{
    TrackPart part;
    song.withOpenSong (
        [&] (sv::song::Song& open, sv::song::SongJob::Status& status)
        {
            // The negative check has to come before the cast to size_t below, which would turn -1
            // into a huge index. This return leaves only the callback.
            if (!status.songOpen || track < 0 || track >= (int) open.parts.size())
                return;
            const auto& p = open.parts[(size_t) track];
            part.exists = true;
            part.samplePath = p.samplePath;
            part.grains = p.grains;
            part.is808 = p.kind == sv::song::PartKind::bass;
        });
    return part;
}
} // namespace

namespace sv::plugin
{
Sounds::Sounds (SkyvendaleProcessor& owner) : processor (owner) {}

void Sounds::prepare (double sampleRate, int blockSize)
{
    sampleFx.prepare (sampleRate, blockSize);
    grains.prepare (sampleRate, blockSize);
    trackGrains.prepare (sampleRate, blockSize);
}

//==================================================================================================
// The live instrument's own sample and the sampler's instrument or vocal chops.

void Sounds::loadSample (const juce::File& file)
{
    publishSample (file, sv::song::prepareUserSample (file));
}

bool Sounds::loadSamplerInstrument (const juce::File& file)
{
    return publishInstrument (sv::song::prepareInstrument (file));
}

int Sounds::loadVocalChops (const juce::File& file)
{
    // The key is fetched before prepareChops starts, so the song's lock is already released while
    // the file is read and cut.
    return publishChops (sv::song::prepareChops (file, chopKey()));
}

void Sounds::publishSample (const juce::File& file, sv::song::PreparedSample prepared)
{
    if (prepared.sound == nullptr)
        return;

    std::shared_ptr<const sv::SourceSound> sound = std::move (prepared.sound);
    // The slot and the kept list share one sound; the list's copy is what liveSound hands out
    // later.
    processor.engine.userSample.publish (sound);
    userSounds.push_back (std::move (sound));
    // Loading A, B, C and then D drops A and leaves B, C, D, with the newest at the back, where
    // liveSound looks.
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
        setLikeAUser (processor.parameters, id, std::nullopt);
    // Selected last, so listeners reacting to the choice find the new sample published and its
    // start, end and tune back at their defaults.
    setLikeAUser (processor.parameters, "sound", (float) yourSampleChoice);
}

bool Sounds::publishInstrument (sv::song::PreparedInstrument prepared)
{
    if (prepared.layers.empty())
        return false;

    // The overview shows the last layer alone. It is taken before the loop below moves the layers
    // out.
    setSamplerPeaks ({ prepared.layers.back().layer.sample });
    std::vector<sv::Sampler::Layer> layers;
    layers.reserve (prepared.layers.size());
    for (auto& loaded : prepared.layers)
        layers.push_back (std::move (loaded.layer));
    startSampler (std::move (layers), prepared.name, prepared.info, prepared.path);
    return true;
}

std::optional<sv::song::ChopKey> Sounds::chopKey()
{
    std::optional<sv::song::ChopKey> key;
    processor.song.withLock (
        [&key] (auto&, auto& status)
        {
            if (status.songOpen)
                key = sv::song::ChopKey{ status.song.key, status.song.minor };
        });
    return key;
}

int Sounds::publishChops (sv::song::PreparedChops prepared)
{
    if (prepared.layers.empty())
        return 0;

    std::vector<std::shared_ptr<juce::AudioBuffer<float>>> buffers;
    for (const auto& layer : prepared.layers)
        buffers.push_back (layer.sample);
    setSamplerPeaks (buffers);
    // Counted before the move below, after which the vector's size can't be relied on.
    const auto chops = (int) prepared.layers.size();
    startSampler (std::move (prepared.layers), prepared.name, prepared.info, prepared.path);
    return chops;
}

void Sounds::startSampler (std::vector<sv::Sampler::Layer> layers, const juce::String& name, const juce::String& info,
                           const juce::String& path)
{
    sampler.setLayers (std::move (layers)); // swaps under the sampler's lock and silences every voice
    samplerOn = true;

    const juce::SpinLock::ScopedLockType hold (samplerLock);
    samplerName = name;
    samplerInfo = info;
    samplerFiles = juce::StringArray (path);
}

// The overview is computed before the lock and swapped in, so a reader waits only for the swap.
// The old one ends up in peaks, which outlives the inner block and is freed after the lock is let
// go.
void Sounds::setSamplerPeaks (const std::vector<std::shared_ptr<juce::AudioBuffer<float>>>& buffers)
{
    auto peaks = sv::song::samplerPeaksOf (buffers);
    {
        const juce::SpinLock::ScopedLockType hold (samplerLock);
        samplerPeaks.swap (peaks);
        ++samplerPeaksVersion;
    }
}

// Clears the texts but leaves the overview and its version count as they were.
void Sounds::samplerOff()
{
    samplerOn = false;
    sampler.releaseAll();
    const juce::SpinLock::ScopedLockType hold (samplerLock);
    samplerName.clear();
    samplerInfo.clear();
    samplerFiles.clear();
}

Sounds::SamplerStatus Sounds::samplerStatus() const
{
    const juce::SpinLock::ScopedLockType hold (samplerLock);
    return { samplerOn.load(), samplerName, samplerInfo, samplerFiles };
}

std::vector<float> Sounds::samplerOverview() const
{
    const juce::SpinLock::ScopedLockType hold (samplerLock);
    return samplerPeaks;
}

std::shared_ptr<const sv::SourceSound> Sounds::liveSound (int sound) const
{
    // This comes before the user-sound case, so even a loaded user sample gives null until the
    // bank is ready.
    const auto* bank = sv::sources::readyLibrary();
    if (bank == nullptr || bank->empty())
        return nullptr;
    // The bank lives as long as the program: shared without an owner.
    auto fromBank = [bank] (int index)
    {
        // An empty owner makes a non-null pointer with a use count of 0, so dropping it never
        // deletes the bank's entry. The clamp guards a short bank: with 5 sounds, index 9 gives
        // entry 4.
        return std::shared_ptr<const sv::SourceSound> (std::shared_ptr<void>(),
                                                       &(*bank)[(size_t) std::clamp (index, 0, (int) bank->size() - 1)]);
    };
    if (sound == sv::userSoundId)
    {
        // The limit is exclusive: a sound of exactly 2048 samples falls through to bank sound 0.
        if (!userSounds.empty() && userSounds.back() != nullptr && userSounds.back()->samples.size() > 2048)
            return userSounds.back();
        return fromBank (0);
    }
    return fromBank (std::clamp (sound, (int) sv::firstBankSound, (int) sv::lastBankSound));
}

void Sounds::copySampleOverview (std::vector<float>& into) const
{
    const juce::SpinLock::ScopedLockType lock (samplePeaksLock);
    // Assigning reuses the caller's storage when it is large enough, so repeated calls need not
    // allocate under the lock.
    into.assign (samplePeaks.begin(), samplePeaks.end());
}

//==================================================================================================
// The grains page's sound and a song track's live sound. Two quick track loads may run two
// workers: a worker publishes only while its call is the newest, so an older track's sound never
// replaces a newer one.

bool Sounds::loadGrainSound (const juce::File& file, double tempo)
{
    return publishGrainSound (sv::grains::load (file, tempo));
}

bool Sounds::publishGrainSound (sv::grains::SourcePtr source)
{
    if (source == nullptr)
        return false;
    // The page's own reference is copied before the move below empties source; grainSoundPath and
    // grainSound read it.
    grainSource = source;
    grains.setSource (std::move (source)); // swapped in under the synth's own lock
    return true;
}

void Sounds::endTrackNote (int track, int pitch)
{
    // If the synth holds track 3, ending a note on track 5 goes to the pads instead.
    if (trackSynthPlays (track))
        trackGrains.queueNote (pitch, 0.0f, false);
    else
        processor.pads.drums().release (pitch);
}

void Sounds::loadTrackSound (int track)
{
    // Numbered on the calling thread, so the order of calls decides which is newest, not the order
    // in which the workers run.
    const unsigned call = ++trackSoundCalls;
    auto& jobs = processor.jobs;
    // Raised before the launch, so there is no moment when a worker runs uncounted.
    ++jobs;
    auto work = [this, track, call]
    {
        // The processor's destructor waits for jobs to reach 0, so it and these sounds outlive this worker.
        auto newest = [this, call] { return trackSoundCalls.load() == call; };
        try
        {
            const auto part = partOf (processor.song, track);
            if (part.exists && part.grains.isNotEmpty())
            {
                auto source = sv::grains::load (juce::File (part.samplePath));
                if (source == nullptr)
                    return;
                const auto settings = sv::grains::fromVar (sv::parseJson (part.grains));
                // The check and the publishing share one lock. If call 1 loads slowly and call 2
                // publishes first, call 1 then finds the counter at 2 and drops its source.
                // Without the lock, call 2 could publish between call 1's check and its swap.
                const std::lock_guard publish (trackSoundLock);
                if (!newest())
                    return;
                trackGrains.setSource (std::move (source));
                trackGrains.setSettings (settings);
                // Set before the flag, so on a first load a reader that sees the flag also finds
                // the track.
                liveTrack = track;
                liveTrackLoaded = true;
                if (demoDebug())
                    std::fprintf (stderr, "demo: track %d plays grains (%s)\n", track, part.samplePath.toRawUTF8());
                return;
            }

            {
                const std::lock_guard publish (trackSoundLock);
                // A track without grain settings gives up its own hold on the synth before its
                // sample is read; a hold by another track stays.
                if (newest() && liveTrack.load() == track)
                {
                    liveTrack = -1;
                    liveTrackLoaded = false;
                }
            }
            if (demoDebug())
                std::fprintf (stderr, "demo: track %d plays its sample\n", track);

            // No song or no such track leaves the pads silent for track notes.
            auto notes = part.exists ? sv::plugin::tracksound::forSample (part.samplePath, part.is808) : sv::plugin::tracksound::NoteMap();
            const std::lock_guard publish (trackSoundLock);
            if (newest())
                processor.pads.setTrackSound (std::move (notes)); // the old map is freed here, on the worker
        }
        catch (...)
        {
            // A failed load changes nothing further; nothing escapes the worker.
        }
    };
    // The early returns inside work leave only that lambda and its catch keeps exceptions in, so
    // the decrement is reached. If no thread starts, the count is given back here instead.
    if (!juce::Thread::launch (
            [work = std::move (work), &jobs]
            {
                work();
                --jobs; // the very last step, on every path
            }))
        --jobs;
}

//==================================================================================================

void Sounds::renderSampler (float* const work[4], int n, const SamplerKnobs& knobs, std::span<const sv::KeyEvent> keys, double sampleRate,
                            float level, const sv::SampleFxSettings& fx) noexcept
{
    // The knobs are set before the notes are queued and rendered, so this block already plays with
    // them.
    sampler.startAmount = knobs.startAmount;
    sampler.detuneCents = knobs.detuneCents;
    sampler.octaveGain = knobs.octaveGain;
    sampler.releaseSeconds = knobs.releaseSeconds;

    for (const auto& key : keys)
        sampler.queueNote ({ key.note, key.velocity, key.time, key.on });

    for (int i = 0; i < 4; ++i)
        std::fill_n (work[i], n, 0.0f);
    sampler.renderBlock (work[0], work[1], n, sampleRate);

    // Level is applied before the copy, so the sends follow it: a sample of 0.8 at level 0.5 is
    // 0.4 in both the main pair and the sends.
    for (int i = 0; i < n; ++i)
    {
        work[0][i] *= level;
        work[1][i] *= level;
    }
    std::copy_n (work[0], n, work[2]);
    std::copy_n (work[1], n, work[3]);

    sampleFx.process (work[0], work[1], work[2], work[3], n, fx);
}
} // namespace sv::plugin

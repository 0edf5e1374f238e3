// The grains page's sound and a song track's live sound. Files are read and pitched off the audio
// thread; the audio side sees a new sound only through the synths' hand-over and the drum pads'
// swap. Two quick track loads may run two workers: a worker publishes only while its call is the
// newest, so an older track's sound never replaces a newer one.

#include "plugin/SkyvendaleProcessor.h"

#include "audio/grains/GrainSettingsJson.h"
#include "base/JsonText.h"
#include "plugin/TrackSound.h"

#include <cstdio>
#include <cstdlib>

namespace
{
bool demoDebug()
{
    return std::getenv ("SV_DEMO_DEBUG") != nullptr;
}

/** What a track's part gives its live sound, copied under the song job's lock. */
struct TrackPart
{
    bool exists = false;
    juce::String samplePath, grains;
    bool is808 = false;
};

TrackPart partOf (sv::song::SongJob& song, int track)
{
    TrackPart part;
    song.withOpenSong (
        [&] (sv::song::Song& open, sv::song::SongJob::Status& status)
        {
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

bool SkyvendaleProcessor::loadGrainSound (const juce::File& file)
{
    auto source = sv::grains::load (file);
    if (source == nullptr)
        return false;
    grainSource = source;
    grains.setSource (std::move (source)); // swapped in under the synth's own lock
    return true;
}

void SkyvendaleProcessor::loadTrackSound (int track)
{
    const unsigned call = ++trackSoundCalls;
    ++jobs;
    auto work = [this, track, call]
    {
        // The destructor waits for jobs to reach 0, so the processor outlives this worker.
        auto newest = [this, call] { return trackSoundCalls.load() == call; };
        try
        {
            const auto part = partOf (song, track);
            if (part.exists && part.grains.isNotEmpty())
            {
                auto source = sv::grains::load (juce::File (part.samplePath));
                if (source == nullptr)
                    return;
                const auto settings = sv::grains::fromVar (sv::parseJson (part.grains));
                const std::lock_guard publish (trackSoundLock);
                if (!newest())
                    return;
                trackGrains.setSource (std::move (source));
                trackGrains.setSettings (settings);
                liveTrack = track;
                liveTrackLoaded = true;
                if (demoDebug())
                    std::fprintf (stderr, "demo: track %d plays grains (%s)\n", track, part.samplePath.toRawUTF8());
                return;
            }

            {
                const std::lock_guard publish (trackSoundLock);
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
                pads.setTrackSound (std::move (notes)); // the old map is freed here, on the worker
        }
        catch (...)
        {
            // A failed load changes nothing further; nothing escapes the worker.
        }
    };
    if (!juce::Thread::launch (
            [work = std::move (work), this]
            {
                work();
                --jobs; // the very last step, on every path
            }))
        --jobs;
}

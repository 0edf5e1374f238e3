// The processor's 500 ms housekeeping tick: it follows the song job (reopening the last song,
// the host tempo, rows after an undo, renames, track chains, new song versions), checks for a
// missing library, serves the export test hook and takes the weather client's latest outcome.
// Everything it hands the audio side goes through atomics or short spin locks.

#include "plugin/SkyvendaleProcessor.h"

#include "base/SafeFile.h"
#include "song/files/AppFolder.h"
#include "song/library/Library.h"
#include "song/model/SongFolder.h"
#include "song/render/ChainParams.h"
#include "song/work/SongRename.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int reopenTick = 3; // ticks before the standalone reopens the last song (about 2 s)
constexpr int tempoTicks = 3; // ticks a host tempo must have differed before it is followed
constexpr double tempoSlack = 0.05;
constexpr double lowestHostBpm = 30.0, highestHostBpm = 300.0;
constexpr int exportTestTick = 20; // about 10 s after the first held notes

juce::File lastSongFile()
{
    return sv::song::appFolder().getChildFile ("last-song.txt");
}
} // namespace

void SkyvendaleProcessor::timerCallback()
{
    if (getTimerInterval() <= 0)
        return;

    reopenLastSong();
    dropRenderReference();

    const auto status = song.getStatus();
    followHostTempo (status);
    restoreTrackRows (status);
    if (status.songOpen)
    {
        const auto folder = song.songFolder().getFullPathName();
        followRename (status, folder);
        refreshTrackChains (status);
        if (status.songVersion != songVersionSeen)
            handOverSong (status, folder);
    }

    checkLibrary();
    runExportTest();
    takeLiveWeather();
}

void SkyvendaleProcessor::reopenLastSong()
{
    if (loadedAs != wrapperType_Standalone || reopenDone)
        return;
    if (tickCount++ < reopenTick)
        return;
    reopenDone = true;

    const auto status = song.getStatus();
    auto path = lastSongFile().loadFileAsString().trim();
    if (juce::File::isAbsolutePath (path))
        path = sv::song::followRenames (sv::song::appFolder(), juce::File (path)).getFullPathName();
    if (status.songOpen || status.stage != sv::song::idle || stateNamedSong.load() || !juce::File::isAbsolutePath (path))
        return;
    const juce::File folder (path);
    if (!folder.getChildFile (sv::song::file::songFileName).existsAsFile())
        return;
    song.submitOpen (folder); // does nothing when that song is already open
}

void SkyvendaleProcessor::dropRenderReference()
{
    // The last render's full mix can be large: it is freed here rather than on whichever thread
    // happens to drop the last copy.
    std::shared_ptr<juce::AudioBuffer<float>> taken;
    song.withLock ([&] (SongJob::EditArgs&, SongJob::Status& status) { taken = std::move (status.rendered.mixAudio); });
    taken.reset();
}

void SkyvendaleProcessor::followHostTempo (const SongJob::Status& status)
{
    const double host = hostBpm.load();
    const double songTempo = status.songOpen ? status.song.bpm : 0.0;
    const bool follow = status.songOpen && own (8) > 0.5f // "dawtempo"
                        && host > lowestHostBpm && host < highestHostBpm && std::abs (host - songTempo) > tempoSlack;
    if (!follow)
    {
        tempoStreak = 0;
        tempoFollowed = 0.0;
        return;
    }

    const int seen = tempoStreak;
    tempoStreak = std::min (tempoStreak + 1, tempoTicks + 1);
    if (seen >= tempoTicks && !status.editsPending && status.stage != sv::song::rendering && std::abs (host - tempoFollowed) > tempoSlack)
    {
        tempoFollowed = host;
        song.setSongBpm (std::round (host * 100.0) / 100.0);
    }
}

void SkyvendaleProcessor::restoreTrackRows (const SongJob::Status& status)
{
    if (status.restoreCount == trackListSeen)
        return;
    trackListSeen = status.restoreCount;
    // The put-back track's row starts neutral and the rows after it move up with their tracks.
    if (status.restoredTrack >= 0 && status.restoredTrack < sv::StudioPlayer::numSlots)
        player.insertTrackMix (status.restoredTrack);
}

void SkyvendaleProcessor::followRename (const SongJob::Status& status, const juce::String& folder)
{
    const auto& to = status.newFolderPath;
    if (to.isEmpty() || !folder.equalsIgnoreCase (to))
        return;
    if (!lastSongPath.equalsIgnoreCase (status.oldFolderPath) || lastSongPath.equalsIgnoreCase (to))
        return;
    lastSongPath = to;
    sv::replaceFileAtomically (lastSongFile(), to); // a failure is not retried until the folder changes
}

void SkyvendaleProcessor::refreshTrackChains (const SongJob::Status& status)
{
    const int changes = song.chainChanges();
    if (changes == chainVersionSeen && status.songVersion == songVersionSeen)
        return;
    chainVersionSeen = changes;

    std::array<sv::chain::Params, sv::StudioPlayer::numSlots> chains;
    for (int j = 0; j < sv::StudioPlayer::numSlots; ++j)
    {
        // A host-changed chain waiting for its commit stays what the track plays.
        const auto& pending = trackChains[(size_t) j];
        const auto chain = pending ? *pending : song.vocalChainOf (j); // the defaults beyond the song's tracks
        chains[(size_t) j] = sv::song::paramsFrom (chain);
        player.mixes[(size_t) j].chainOn = chain.on;
    }
    player.setAllChainParams (chains);
}

void SkyvendaleProcessor::checkLibrary()
{
    // One rescan per process, however many instances notice the missing index.
    static std::atomic<bool> checked{ false };
    if (checked.load() || sv::song::Library::indexFile().existsAsFile())
        return;
    if (!checked.exchange (true))
        rescanLibrary();
}

void SkyvendaleProcessor::runExportTest()
{
    if (exportTestDone || std::getenv ("SV_EXPORT_TEST") == nullptr || recentCount.load() <= 0)
        return;
    if (exportTestTicks++ < exportTestTick)
        return;
    exportTestDone = true;
    const auto file = exportRecentNotes();
    const auto path = file.getFullPathName();
    const int size = path.isNotEmpty() && file.existsAsFile() ? (int) file.getSize() : 0;
    std::printf ("SV_EXPORT_TEST %s %d\n", path.toRawUTF8(), size);
    std::fflush (stdout);
}

void SkyvendaleProcessor::takeLiveWeather()
{
    sv::WeatherService::Result outcome;
    if (!weather.takeLatest (outcome))
        return;
    // The seed's lower-casing allocates: done before the lock.
    const int seed = outcome.ok ? placeSeedOf (outcome.city.toLowerCase()) : 0;
    const juce::SpinLock::ScopedLockType hold (placeLock);
    if (!outcome.ok)
    {
        placeLabel = outcome.status;
        return;
    }
    city = outcome.city;
    if (outcome.country.isNotEmpty())
        country = outcome.country;
    latitude = outcome.lat;
    longitude = outcome.lon;
    weatherSlot.weather = outcome.weather;
    weatherSlot.timeMs = outcome.time;
    weatherSlot.valid = true;
    placeLabel.clear();
    placeSeed = seed;
}

SkyvendaleProcessor::SkyStatus SkyvendaleProcessor::skyStatus()
{
    SkyStatus sky;
    sky.live = own (0) > 0.5f; // "live"
    sky.busy = weather.isBusy();
    const juce::SpinLock::ScopedLockType hold (placeLock);
    sky.city = city;
    sky.country = country;
    sky.placeLabel = placeLabel;
    sky.hasLiveWeather = weatherSlot.valid;
    sky.latitude = latitude;
    sky.longitude = longitude;
    sky.timeMs = weatherSlot.timeMs;
    return sky;
}

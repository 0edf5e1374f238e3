// The processor's 500 ms housekeeping tick: it follows the song job (reopening the last song,
// the host tempo, rows after an undo, renames, track chains) and hands a new song version to the
// stem player: the stems, the per-track mix rows, the studio mix the plug-in state kept for this
// song, the master, the tempo and make-up, the vocal flags, the thinning map and the pump's beats.
// Mix rows and master change only when the song's folder changed, so an edit or a rename keeps the
// user's mix.

#include "plugin/Housekeeping.h"

#include "plugin/EffectChains.h"
#include "plugin/SkyvendaleProcessor.h"
#include "plugin/SongHandOver.h"

#include "base/SafeFile.h"
#include "song/files/AppFolder.h"
#include "song/library/Library.h"
#include "song/model/SongFolder.h"
#include "song/render/ChainParams.h"
#include "song/render/StudioState.h"
#include "song/work/SongRename.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int reopenTick = 3; // ticks before the standalone reopens the last song (about 2 s)
constexpr int tempoTicks = 3; // ticks a host tempo must have differed before it is followed
constexpr double tempoSlack = 0.05;
constexpr double lowestHostBpm = 30.0, highestHostBpm = 300.0;

juce::File lastSongFile()
{
    return sv::song::lastSongFile (sv::song::appFolder());
}
} // namespace

namespace
{
float numberIn (const juce::ValueTree& tree, const char* name)
{
    const double v = tree.getProperty (name, 0.0);
    return std::isfinite (v) ? (float) v : 0.0f;
}

bool switchIn (const juce::ValueTree& tree, const char* name)
{
    return (bool) tree.getProperty (name, false);
}

// The stored mix of one track, or a fresh row with the track's own sends.
void setRow (sv::StudioPlayer::Mix& row, const juce::ValueTree& stored, const sv::song::TrackInfo& track)
{
    if (stored.isValid())
    {
        row.gain = numberIn (stored, "gain");
        row.pan = numberIn (stored, "pan");
        row.tone = numberIn (stored, "tone");
        row.space = numberIn (stored, "space");
        row.echo = numberIn (stored, "echo");
        row.warmth = numberIn (stored, "warmth");
        row.nostalgia = numberIn (stored, "nostalgia");
        row.chorus = numberIn (stored, "chorus");
        row.mute = switchIn (stored, "mute");
        row.solo = switchIn (stored, "solo");
        row.printFx = switchIn (stored, "printFx");
        row.dragDry = switchIn (stored, "dragDry");
        row.fxBypass = switchIn (stored, "fxBypass");
        return;
    }
    const auto sends = sv::plugin::handover::defaultSends (track);
    row.space = sends.space;
    row.echo = sends.echo;
    row.warmth = sends.warmth;
    row.nostalgia = sends.nostalgia;
    row.gain = 0.0f;
    row.pan = 0.0f;
    row.tone = 0.0f;
    row.chorus = 0.0f;
    row.mute = false;
    row.solo = false;
    row.printFx = false;
    row.dragDry = false;
    row.fxBypass = false;
}
} // namespace

namespace sv::plugin
{
using SongJob = sv::song::SongJob;

Housekeeping::Housekeeping (SkyvendaleProcessor& owner) : processor (owner), dawTempo (owner.parameters.getRawParameterValue ("dawtempo"))
{
}

void Housekeeping::keepStudioMix (juce::ValueTree mix, const juce::String& folder)
{
    stateNamedSongFlag = true;
    const juce::SpinLock::ScopedLockType hold (pendingLock);
    std::swap (pendingTree, mix);
    pendingText = folder;
}

juce::String Housekeeping::studioMixFolder()
{
    const juce::SpinLock::ScopedLockType hold (pendingLock);
    return pendingText;
}

void Housekeeping::tick()
{
    reopenLastSong();
    dropRenderReference();

    auto& song = processor.song;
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
        // After the hand-over, which drops a last song's slots: only this song's tracks take them.
        sv::fx::settlePendingChains (processor, (int) status.trackInfos.size());
    }
}

void Housekeeping::reopenLastSong()
{
    if (processor.loadedAs != juce::AudioProcessor::wrapperType_Standalone || reopenDone)
        return;
    if (tickCount++ < reopenTick)
        return;
    reopenDone = true;

    auto& song = processor.song;
    const auto status = song.getStatus();
    auto path = lastSongFile().loadFileAsString().trim();
    if (juce::File::isAbsolutePath (path))
        path = sv::song::followRenames (sv::song::appFolder(), juce::File (path)).getFullPathName();
    if (status.songOpen || status.stage != sv::song::idle || stateNamedSongFlag.load() || !juce::File::isAbsolutePath (path))
        return;
    const juce::File folder (path);
    if (!folder.getChildFile (sv::song::file::songFileName).existsAsFile())
        return;
    song.submitOpen (folder); // does nothing when that song is already open
}

void Housekeeping::dropRenderReference()
{
    // The last render's full mix can be large: it is freed here rather than on whichever thread
    // happens to drop the last copy.
    std::shared_ptr<juce::AudioBuffer<float>> taken;
    processor.song.withLock ([&] (SongJob::EditArgs&, SongJob::Status& status) { taken = std::move (status.rendered.mixAudio); });
    taken.reset();
}

void Housekeeping::followHostTempo (const SongJob::Status& status)
{
    const double host = processor.songTransport.hostTempo();
    const double songTempo = status.songOpen ? status.song.bpm : 0.0;
    const bool follow = status.songOpen && dawTempo != nullptr && dawTempo->load() > 0.5f && host > lowestHostBpm &&
                        host < highestHostBpm && std::abs (host - songTempo) > tempoSlack;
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
        processor.song.setSongBpm (std::round (host * 100.0) / 100.0);
    }
}

void Housekeeping::restoreTrackRows (const SongJob::Status& status)
{
    if (status.restoreCount == trackListSeen)
        return;
    trackListSeen = status.restoreCount;
    // The put-back track's row starts neutral and the rows after it move up with their tracks.
    if (status.restoredTrack >= 0 && status.restoredTrack < sv::StudioPlayer::numSlots)
        processor.player.insertTrackMix (status.restoredTrack);
}

void Housekeeping::followRename (const SongJob::Status& status, const juce::String& folder)
{
    const auto& to = status.newFolderPath;
    if (to.isEmpty() || !folder.equalsIgnoreCase (to))
        return;
    if (!lastSongPath.equalsIgnoreCase (status.oldFolderPath) || lastSongPath.equalsIgnoreCase (to))
        return;
    lastSongPath = to;
    sv::replaceFileAtomically (lastSongFile(), to); // a failure is not retried until the folder changes
}

void Housekeeping::refreshTrackChains (const SongJob::Status& status)
{
    auto& song = processor.song;
    auto& player = processor.player;
    const int changes = song.chainChanges();
    if (changes == chainVersionSeen && status.songVersion == songVersionSeen)
        return;
    chainVersionSeen = changes;

    std::array<sv::chain::Params, sv::StudioPlayer::numSlots> chains;
    for (int j = 0; j < sv::StudioPlayer::numSlots; ++j)
    {
        // A host-changed chain waiting for its commit stays what the track plays.
        const auto chain = processor.mastering.trackChain (j); // the defaults beyond the song's tracks
        chains[(size_t) j] = sv::song::paramsFrom (chain);
        player.mixes[(size_t) j].chainOn = chain.on;
    }
    player.setAllChainParams (chains);
}

void Housekeeping::handOverSong (const SongJob::Status& status, const juce::String& folder)
{
    auto& p = processor;
    auto& player = p.player;
    namespace handover = sv::plugin::handover;
    constexpr int numRows = sv::StudioPlayer::numSlots;

    songVersionSeen = status.songVersion;
    const auto& tracks = status.trackInfos;
    const int rows = std::min ((int) tracks.size(), numRows);

    juce::Array<juce::File> stems;
    for (const auto& track : tracks)
        stems.add (juce::File::isAbsolutePath (track.file) ? juce::File (track.file) : juce::File()); // none: a silent track

    const bool newSong = !folder.equalsIgnoreCase (lastSongPath);
    lastSongPath = folder;
    if (newSong)
        sv::song::rememberLastSong (sv::song::appFolder(), juce::File (folder));

    // The studio mix a restored state kept applies once, and only to its own song.
    juce::ValueTree stored;
    if (newSong && folder.isNotEmpty())
    {
        const juce::SpinLock::ScopedLockType hold (pendingLock);
        if (pendingText.equalsIgnoreCase (folder))
        {
            stored = pendingTree;
            pendingText.clear();
        }
    }

    for (int j = 0; j < rows; ++j)
    {
        auto& row = player.mixes[(size_t) j];
        row.fromLibrary = tracks[(size_t) j].fromLibrary;
        row.mixClass = tracks[(size_t) j].family;
        if (newSong)
            setRow (row, stored.isValid() ? stored.getChild (j) : juce::ValueTree(), tracks[(size_t) j]);
    }

    if (newSong)
    {
        // A chain the host changed for the last song is never written into this one.
        p.automation.dropPendingChains();
        chainVersionSeen = -1;
        refreshTrackChains (status);

        auto& master = p.mastering;
        master.setPreset (-1);
        ++newSongCount;
        if (stored.isValid() && stored.hasProperty ("masterChain"))
        {
            master.bus().gain = numberIn (stored, "masterGain");
            master.bus().pan = numberIn (stored, "masterPan");
            master.bypassChain (switchIn (stored, "masterBypass"));
            master.setChain (Mastering::chainFromText (stored.getProperty ("masterChain").toString()));
        }
        else
        {
            master.bus().gain = 0.0f;
            master.bus().pan = 0.0f;
            master.bypassChain (false);
            master.setChain (Mastering::defaultChain());
        }

        // Library sounds carry their own character: the studio's send effects start at nothing.
        const bool fromLibrary = std::any_of (tracks.begin(), tracks.end(), [] (const auto& t) { return t.fromLibrary; });
        if (fromLibrary && !stored.isValid())
            for (auto* id : { "warmth", "echo", "space", "shimmer", "nostalgia", "atmos" })
                if (auto* parameter = p.parameters.getParameter (id))
                {
                    parameter->setValue (0.0f);
                    parameter->sendValueChangedMessageToListeners (0.0f);
                }
    }

    p.songTransport.setTempo (status.song.bpm);
    p.mastering.setPlaybackMakeupDb (status.song.playbackMakeupDb);

    sv::StudioPlayer::SongState state;
    state.leadVocal = handover::hasLeadVocal (tracks);
    for (int j = 0; j < rows; ++j)
        player.mixes[(size_t) j].isVocal = handover::isVocal (tracks[(size_t) j]);

    // The job's own song holds the parts; its lock is held only for the copy.
    const auto jobSong = p.song.openSongCopy();
    const int bars = handover::songLengthBars (status.song.sections);
    state.barMasks = handover::thinningMap (tracks, status.song.sections, jobSong.parts, bars);
    state.barMaskBpm = status.song.bpm;
    state.cueStarts = handover::locateCues (status.song.sections, status.song.bpm, bars);
    state.kickBeats = sv::song::kickBeatsOf (jobSong);
    state.kickBpm = status.song.bpm;
    player.publishSongState (std::move (state));

    player.load (stems, 0);
    p.songTransport.setLength (player.getLengthFrames());
}
} // namespace sv::plugin

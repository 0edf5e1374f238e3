// The direct setters of the song job: small track changes that need no rendering, so they skip
// the edit queue and the undo list and are saved at once.

#include "song/job/SongJob.h"

namespace sv::song::inline job
{
// Assigns the whole song over the one in the status, parts and title included. It takes no lock
// itself; the methods here call it while they hold the job's lock, so song and status change
// together.
void SongJob::publishSongCopy()
{
    status.song = song;
}

// Runs the given change on the part and its track info within one holding of the lock, then
// publishes and saves. The change has to write both objects, since publishing refreshes only the
// song in the status, not the track infos. A track out of range is ignored without a sign to the
// caller.
void SongJob::changeTrack (int track, const std::function<void (Part&, TrackInfo&)>& change)
{
    // Declared before the lock, so it is destroyed after the lock is released, on the early return
    // too.
    const SaveScope saving (*this);
    const juce::ScopedLock sl (lock);
    if (track < 0 || track >= (int) song.parts.size() || track >= (int) status.trackInfos.size())
        return;
    change (song.parts[(size_t) track], status.trackInfos[(size_t) track]);
    publishSongCopy();
    saveSession();
}

bool SongJob::setVocalChain (int track, const VocalChain& chain)
{
    const SaveScope saving (*this);
    const juce::ScopedLock sl (lock);
    if (track < 0 || !status.songOpen || track >= (int) song.parts.size())
        return false;
    auto& vocal = song.parts[(size_t) track].vocal;
    // The rack and the automation send settings only: the vocal analysis's advice stays.
    const auto analysis = chain.analysis.isEmpty() ? vocal.analysis : chain.analysis;
    // This overwrites the stored analysis as well, which is why the one to keep was picked
    // beforehand and is put back next.
    vocal = chain;
    vocal.analysis = analysis;
    // Only the parts are refreshed here, and the chain version is raised rather than the song
    // version.
    status.song.parts = song.parts;
    ++status.chainVersion;
    noteChainChange();
    saveSession();
    return true;
}

void SongJob::setGroup (const std::vector<int>& tracks, const juce::String& name)
{
    const SaveScope saving (*this);
    const juce::ScopedLock sl (lock);
    // Tracks out of range are skipped one by one, so the valid ones in the same list still get the
    // group.
    for (auto track : tracks)
        if (track >= 0 && track < (int) song.parts.size() && track < (int) status.trackInfos.size())
        {
            song.parts[(size_t) track].group = name;
            status.trackInfos[(size_t) track].group = name;
        }
    publishSongCopy();
    saveSession();
}

void SongJob::setSplit (int track, int tick, bool on)
{
    changeTrack (track,
                 [&] (Part& part, TrackInfo& info)
                 {
                     if (on)
                         part.splits.insert (tick);
                     else
                         part.splits.erase (tick);
                     info.splits = part.splits;
                 });
}

void SongJob::setLocked (int track, bool locked)
{
    changeTrack (track,
                 [&] (Part& part, TrackInfo& info)
                 {
                     part.locked = locked;
                     info.locked = locked;
                 });
}

void SongJob::setColour (int track, std::uint32_t argb)
{
    changeTrack (track,
                 [&] (Part& part, TrackInfo& info)
                 {
                     part.colour = argb;
                     info.colour = argb;
                 });
}

bool SongJob::renameTrack (int track, const juce::String& name)
{
    const auto trimmed = name.trim();
    const SaveScope saving (*this);
    const juce::ScopedLock sl (lock);
    if (trimmed.isEmpty() || track < 0 || track >= (int) song.parts.size() || track >= (int) status.trackInfos.size())
        return false;
    song.parts[(size_t) track].name = trimmed.toStdString();
    status.trackInfos[(size_t) track].name = trimmed;
    publishSongCopy();
    // Pages and the player key what they keep of a track on the version and the name.
    ++status.songVersion;
    saveSession();
    return true;
}

bool SongJob::renameGroup (const juce::String& oldName, const juce::String& newName)
{
    const auto trimmed = newName.trim();
    const SaveScope saving (*this);
    const juce::ScopedLock sl (lock);
    // An empty old name would match the tracks that have no group and sweep them all into the new
    // one.
    if (trimmed.isEmpty() || trimmed == oldName || oldName.isEmpty())
        return false;
    bool renamed = false;
    // If another group already has the new name, the two become one group, as only the name ties
    // tracks together.
    for (size_t t = 0; t < song.parts.size() && t < status.trackInfos.size(); ++t)
        if (song.parts[t].group == oldName)
        {
            song.parts[t].group = trimmed;
            status.trackInfos[t].group = trimmed;
            renamed = true;
        }
    if (!renamed)
        return false;
    publishSongCopy();
    saveSession();
    return true;
}
} // namespace sv::song::job

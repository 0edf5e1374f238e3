/*
 * Builds a reduced copy of the job's status, leaving out heavy content such as the song's parts.
 * lightCopy goes through the status field by field and hands the song and the reference profile to
 * two helpers that do the same. A field not named here keeps its default in the copy, so a new one
 * that readers of the copy need must be added by hand. Nothing here takes a lock: the caller must
 * keep the source from changing meanwhile.
 */
#include "song/job/SongJobStatus.h"

namespace sv::song::inline job
{
namespace
{
    // The parts are not copied, so the result must not be used to count or read tracks; the track
    // infos in the status serve for that.
    Song lightSong (const Song& s)
    {
        Song out;
        out.title = s.title;
        out.bpm = s.bpm;
        out.key = s.key;
        out.minor = s.minor;
        out.sections = s.sections;
        out.playbackMakeupDb = s.playbackMakeupDb;
        out.mixShaped = s.mixShaped;
        out.groove = s.groove;
        return out;
    }

    Profile lightProfile (const Profile& p)
    {
        Profile out;
        out.valid = p.valid;
        out.bpm = p.bpm;
        out.key = p.key;
        out.minor = p.minor;
        out.busy = p.busy;
        out.hasPattern = p.hasPattern;
        out.groove = p.groove;
        // The groove was copied whole on the line before, so its accent is set back to that of a
        // fresh Groove.
        out.groove.accent = Groove().accent;
        out.brightness = p.brightness;
        out.seconds = p.seconds;
        out.tone = p.tone;
        // The tone keeps its other values; only the bands are emptied.
        out.tone.bands = {};
        out.hasLevels = p.hasLevels;
        out.hasVocals = p.hasVocals;
        out.levels = p.levels; // the write page's stem balance
        out.tonalHold = p.tonalHold;
        out.subShare = p.subShare;
        out.name = p.name;
        out.sections.reserve (p.sections.size());
        // Each section is rebuilt with its name, place, length and energy, in the same order as
        // the source.
        for (auto& section : p.sections)
        {
            RefSection light;
            light.name = section.name;
            light.startBar = section.startBar;
            light.bars = section.bars;
            light.energy = section.energy; // the section view draws the reference's shape by it
            out.sections.push_back (std::move (light));
        }
        return out;
    }
} // namespace

Status lightCopy (const Status& s)
{
    Status out;
    out.stage = s.stage;
    out.progress = s.progress;
    out.message = s.message;
    out.hasReference = s.hasReference;
    out.referenceName = s.referenceName;
    out.reference = lightProfile (s.reference);
    out.profileName = s.profileName;
    out.songOpen = s.songOpen;
    out.song = lightSong (s.song);
    out.rendered = s.rendered;
    out.ableton = s.ableton;
    out.scanning = s.scanning;
    out.toHearCount = s.toHearCount;
    out.libraryCount = s.libraryCount;
    out.tonalLoopCount = s.tonalLoopCount;
    out.used = s.used;
    out.trackInfos = s.trackInfos;
    out.songVersion = s.songVersion;
    out.loopCounts = s.loopCounts;
    out.editsPending = s.editsPending;
    out.takes = s.takes;
    out.takeIndex = s.takeIndex;
    out.orphanedTakes = s.orphanedTakes;
    out.undoLabel = s.undoLabel;
    out.note = s.note;
    out.noteTime = s.noteTime;
    out.restoredTrack = s.restoredTrack;
    out.restoreCount = s.restoreCount;
    out.chainVersion = s.chainVersion;
    out.saveFailures = s.saveFailures;
    out.oldFolderPath = s.oldFolderPath;
    out.newFolderPath = s.newFolderPath;
    return out;
}
} // namespace sv::song::job

// The queueing setters of the song job: each stores its arguments and queues its pair within one
// holding of the job lock, then starts or wakes the job thread.

#include "song/job/SongJob.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline job
{
// Call with the job's lock held. With replace set, queued edits of the same track and operation
// are dropped and the new one goes to the back, not into the old place: notes for track 1, region
// for track 2, then notes for track 1 again leaves the region first.
void SongJob::enqueue (QueuedEdit edit, bool replace)
{
    if (replace)
        edits.erase (
            std::remove_if (edits.begin(), edits.end(), [&] (const QueuedEdit& e) { return e.track == edit.track && e.op == edit.op; }),
            edits.end());
    edits.push_back (std::move (edit));
    status.editsPending = true;
}

void SongJob::editTrack (int track, EditOp op)
{
    {
        const juce::ScopedLock sl (lock);
        enqueue ({ track, op, nullptr }, false);
    }
    // Woken after the inner scope has released the lock, so the job thread need not wait for this
    // caller.
    wake();
}

// The store callback runs before this returns and under the same lock as the queueing, so the
// setters may capture their parameters by reference and move from them. No other holder of the
// lock sees the edit queued without its arguments.
void SongJob::editWith (int track, EditOp op, const std::function<void (EditArgs&)>& store, bool replace)
{
    {
        const juce::ScopedLock sl (lock);
        // Calling an empty std::function would throw, so an edit without arguments may pass none.
        if (store)
            store (args);
        enqueue ({ track, op, nullptr }, replace);
    }
    wake();
}

void SongJob::setNotes (int track, std::vector<Note> notes)
{
    editWith (
        track, EditOp::notes, [&] (EditArgs& a) { a.notes[track] = std::move (notes); }, true);
}

void SongJob::setRegion (int track, int startBar, int bars)
{
    editWith (track, EditOp::region, [&] (EditArgs& a) { a.regions[track] = { startBar, bars }; });
}

// Settings are kept by track and voice, while the queue entry is replaced by track alone. Changing
// voice 0 and then voice 2 of track 3 leaves both settings stored and one edit queued.
void SongJob::setVoiceFx (int track, int voice, const VoiceFx& fx)
{
    editWith (
        track, EditOp::drumEffects, [&] (EditArgs& a) { a.voiceFx[track][voice] = fx; }, true);
}

void SongJob::setDrumFeel (int track, float amount)
{
    {
        const juce::ScopedLock sl (lock);
        args.drumFeel = amount;
        // The amount is a single value for all tracks, so entries are removed whatever their
        // track: a call for track 1 followed by one for track 4 leaves only track 4 queued.
        std::erase_if (edits, [] (const QueuedEdit& e) { return e.op == EditOp::drumFeel; });
        enqueue ({ track, EditOp::drumFeel, nullptr }, false);
    }
    wake();
}

// Only stores the gain: nothing is queued and the job thread is not woken.
void SongJob::setKitGain (int track, float gain)
{
    const juce::ScopedLock sl (lock);
    args.kitGains[track] = gain;
}

void SongJob::setTune (int track, const VocalTune& tune)
{
    editWith (
        track, EditOp::tuning, [&] (EditArgs& a) { a.tunes[track] = tune; }, true);
}

void SongJob::setChops (int track, std::vector<ChopSlice> chops, std::vector<int> remap)
{
    editWith (
        track, EditOp::chops,
        [&] (EditArgs& a) {
            a.chops[track] = { std::move (chops), std::move (remap) };
        },
        true);
}

// Requests are appended with their track rather than kept by track, so a later one does not
// overwrite an earlier one. An empty list returns before anything is stored or queued.
void SongJob::silenceTicks (int track, std::vector<std::pair<int, int>> ranges, bool silence)
{
    if (ranges.empty())
        return;
    editWith (track, EditOp::silence, [&] (EditArgs& a) { a.silences.push_back ({ track, std::move (ranges), silence }); });
}

void SongJob::moveClip (int track, int clipStart, int clipEnd, double newStart, bool modifier)
{
    if (clipEnd <= clipStart)
        return;
    editWith (track, EditOp::clipMove,
              [&] (EditArgs& a) {
                  // The flag is stored as 1.0 or 0.0 because the record holds it as a number
                  // beside the ticks.
                  a.moves.push_back ({ track, (double) clipStart, (double) clipEnd, newStart, modifier ? 1.0 : 0.0 });
              });
}

void SongJob::copyBars (int track, int sourceStart, int sourceBars, int targetStart, int targetBars)
{
    if (sourceBars <= 0 || targetBars <= 0)
        return;
    editWith (track, EditOp::clipCopy,
              [&] (EditArgs& a) {
                  a.copies.push_back ({ track, sourceStart, sourceBars, targetStart, targetBars });
              });
}

void SongJob::duplicateTrack (int track)
{
    {
        const juce::ScopedLock sl (lock);
        auto parts = (int) song.parts.size();
        // The track limit is tested against the song as it stands now; a refused call leaves the
        // queue alone and wakes nothing.
        if (track < 0 || track >= parts || parts >= maxTracks)
            return;
        enqueue ({ track, EditOp::duplicate, nullptr }, false);
    }
    wake();
}

// The request travels in the queue entry itself instead of the shared arguments, so several queued
// additions each keep their own sound, text and paths. The song must already have a part.
void SongJob::addMidiTrack (int sound, const juce::String& text, const juce::String& samplePath, const juce::String& grainSettingsPath)
{
    {
        const juce::ScopedLock sl (lock);
        auto parts = (int) song.parts.size();
        if (parts < 1 || parts >= maxTracks)
            return;
        auto payload = std::make_shared<const job::EditPayload> (job::MidiTrackRequest{ sound, text, samplePath, grainSettingsPath });
        enqueue ({ 0, EditOp::addMidiTrack, std::move (payload) }, false);
    }
    wake();
}

void SongJob::rearrange (std::vector<arrange::Item> order)
{
    editWith (0, EditOp::arrangement, [&] (EditArgs& a) { a.arrangement = std::move (order); });
}

void SongJob::setSongBpm (double bpm)
{
    {
        const juce::ScopedLock sl (lock);
        // A NaN or infinite tempo is refused before it can replace the stored one.
        if (song.parts.empty() || !std::isfinite (bpm))
            return;
        args.newBpm = bpm;
        // every queued tempo change goes, whatever its track: only the newest tempo is recorded
        edits.erase (std::remove_if (edits.begin(), edits.end(), [] (const QueuedEdit& e) { return e.op == EditOp::tempoChange; }),
                     edits.end());
        enqueue ({ 0, EditOp::tempoChange, nullptr }, false);
    }
    wake();
}

void SongJob::addSungVocal (const juce::File& file, const juce::String& name, const juce::String& description, bool vocal,
                            const juce::String& kind, bool replace, const juce::File& consumed, const juce::String& track)
{
    {
        const juce::ScopedLock sl (lock);
        auto payload =
            std::make_shared<const job::EditPayload> (job::SungVocal{ file, name, description, vocal, kind, replace, consumed, track });
        enqueue ({ 0, EditOp::addTrack, std::move (payload) }, false);
    }
    wake();
}

void SongJob::addTunedVocal (const juce::File& file, bool hard)
{
    {
        const juce::ScopedLock sl (lock);
        enqueue ({ 0, EditOp::addTunedVocal, std::make_shared<const job::EditPayload> (job::VocalSource{ file, hard }) }, false);
    }
    wake();
}

void SongJob::addChopHookFrom (const juce::File& file)
{
    {
        const juce::ScopedLock sl (lock);
        enqueue ({ 0, EditOp::addVocalChops, std::make_shared<const job::EditPayload> (job::VocalSource{ file, false }) }, false);
    }
    wake();
}

// The section number takes the track's place in the queue entry, so queuedEdits reports it as the
// first value of the pair.
void SongJob::changeSection (int section, VaryKind kind)
{
    editWith (section, EditOp::sectionChange,
              [&] (EditArgs& a)
              {
                  a.varyArgs[0] = section;
                  a.varyArgs[1] = (int) kind;
              });
}

// Returns a snapshot in queue order, taken under the lock; arguments and payloads are left out.
std::vector<std::pair<int, SongJob::EditOp>> SongJob::queuedEdits() const
{
    const juce::ScopedLock sl (lock);
    std::vector<std::pair<int, EditOp>> out;
    out.reserve (edits.size());
    for (auto& e : edits)
        out.emplace_back (e.track, e.op);
    return out;
}
} // namespace sv::song::job

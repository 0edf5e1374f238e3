/*
 * Fills the dispatcher's two maps, which decide how a queued operation code is carried out.
 * In-place entries only change a copy of the song and answer true or false, leaving render and
 * publish to the dispatcher; the other entries get the context and do that work themselves. Each
 * code is installed once, in one of the maps. A new edit therefore belongs with the first group
 * only if changing one existing part is all it does.
 */
#include "song/edits/EditTable.h"

#include "song/edits/Add808.h"
#include "song/edits/AddInstrument.h"
#include "song/edits/AddedTracks.h"
#include "song/edits/ClipEdits.h"
#include "song/edits/HookTracks.h"
#include "song/edits/Resound.h"
#include "song/edits/SectionVariation.h"
#include "song/edits/SliceEdit.h"
#include "song/edits/TakeTracks.h"
#include "song/edits/VocalTracks.h"
#include "song/edits/WholeSongEdits.h"

namespace sv::song::inline edits
{
// The helpers and the cut lookup are copied into the stored functions, so the caller's own may go
// away after this returns. The dispatcher is captured by reference in the "write the rest again"
// entry, so it must stay at the same address: a copy of it would still call back into the first
// one.
void installEdits (EditDispatcher& d, TrackEditHelpers trackHelpers, KitCutLookup cuts)
{
    // One track changed in place, then rendered and published by the dispatcher.
    d.setInPlace (EditOp::swap,
                  [trackHelpers] (EditContext& c, Song& copy, int track) { return swapTrack (c, trackHelpers, copy, track); });
    // Functions that already have the in-place signature are stored directly; a lambda is needed
    // only where an edit takes an extra argument.
    d.setInPlace (EditOp::reverse, reverseTrack);
    d.setInPlace (EditOp::pitchUp, pitchTrackUp);
    d.setInPlace (EditOp::pitchDown, pitchTrackDown);
    d.setInPlace (EditOp::region, setTrackRegion);
    d.setInPlace (EditOp::grains, setTrackGrains);
    d.setInPlace (EditOp::notes, setTrackNotes);
    d.setInPlace (EditOp::drumSwap, [cuts] (EditContext& c, Song& copy, int track) { return drumSwapEdit (c, cuts, copy, track); });
    d.setInPlace (EditOp::drumFeel, drumFeelEdit);
    d.setInPlace (EditOp::drumEffects, drumEffectsEdit);
    d.setInPlace (EditOp::vocalAnalysis, vocalAnalysisEdit);
    d.setInPlace (EditOp::chops, chopsEdit);
    d.setInPlace (EditOp::tuning, tuningEdit);
    d.setInPlace (EditOp::silence, silenceEdit);
    d.setInPlace (EditOp::clipCopy, barCopyEdit);
    d.setInPlace (EditOp::clipMove, clipMoveEdit);

    // Operations that run their own course.
    d.setOperation (EditOp::writeRestAgain, [&d] (EditContext& c, const QueuedEdit&) { writeRestAgain (c, d); });
    d.setOperation (EditOp::duplicate, [] (EditContext& c, const QueuedEdit& e) { duplicateTrack (c, e.track); });
    // Three codes share this one function. The request is built from the queued edit when the job
    // runs it, not when the table is installed, so what sets the three apart has to come out of
    // that request.
    const auto instrument = [] (EditContext& c, const QueuedEdit& e) { addInstrument (c, instrumentRequestOf (c, e)); };
    d.setOperation (EditOp::addInstrument, instrument);
    d.setOperation (EditOp::flipSample, instrument);
    d.setOperation (EditOp::createLayer, instrument);
    // Takes only the context, so the queued track number has no effect here.
    d.setOperation (EditOp::add808, [] (EditContext& c, const QueuedEdit&) { add808 (c); });
    d.setOperation (EditOp::slice, [] (EditContext& c, const QueuedEdit& e) { sliceDrums (c, e.track); });
    d.setOperation (EditOp::addMidiTrack, [] (EditContext& c, const QueuedEdit& e) { addMidiTrack (c, midiTrackRequestOf (e)); });
    d.setOperation (EditOp::addHook, [] (EditContext& c, const QueuedEdit&) { addHook (c, false); });
    // The same function as the melody hook with its flag turned on; a file that doesn't exist
    // makes it search the sample folders instead.
    d.setOperation (EditOp::addVocalChops, [] (EditContext& c, const QueuedEdit& e) { addHook (c, true, vocalSourceOf (e).file); });
    d.setOperation (EditOp::addTunedVocal, [] (EditContext& c, const QueuedEdit& e) { addTuned (c, vocalSourceOf (e)); });
    d.setOperation (EditOp::addTrack, [] (EditContext& c, const QueuedEdit& e) { addSung (c, sungVocalOf (e)); });
    // Rating goes straight to the context with a step of 1 or -1, with no song copy taken here.
    d.setOperation (EditOp::rateUp, [] (EditContext& c, const QueuedEdit& e) { c.rate (e.track, 1); });
    d.setOperation (EditOp::rateDown, [] (EditContext& c, const QueuedEdit& e) { c.rate (e.track, -1); });
    d.setOperation (EditOp::trackFromTake, [] (EditContext& c, const QueuedEdit& e) { applyFromTake (c, e.track); });
    d.setOperation (EditOp::deleteTrack, [] (EditContext& c, const QueuedEdit& e) { removeTrack (c, e.track); });
    // The next three get no queued value, so whatever they need must already be reachable through
    // the context.
    d.setOperation (EditOp::sectionChange, [] (EditContext& c, const QueuedEdit&) { applyVary (c); });
    d.setOperation (EditOp::arrangement, [] (EditContext& c, const QueuedEdit&) { applyArrange (c); });
    d.setOperation (EditOp::tempoChange, [] (EditContext& c, const QueuedEdit&) { retempoSong (c); });
    d.setOperation (EditOp::resound, [] (EditContext& c, const QueuedEdit& e) { applyResound (c, e.track); });
    d.setOperation (EditOp::keyChange, [] (EditContext& c, const QueuedEdit& e) { retuneSong (c, e.track); });
}
} // namespace sv::song::edits

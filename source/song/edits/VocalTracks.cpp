/*
 * Turns a finished vocal file into a track of the open song, either tuned to the song's key first
 * or taken as it is. Both routes work on a copy of the song: they fill in a part, have its stem
 * rendered, and hand copy, part and stem over for publishing. A step that fails returns before
 * that handover, so until then only the copy has changed. The payload readers supply the input,
 * and a default payload ends the edit early because its file doesn't exist.
 */
#include "song/edits/VocalTracks.h"

#include "base/NoteNames.h"
#include "base/SafeFile.h"
#include "song/edits/AddedTracks.h"
#include "song/edits/VocalEdits.h"

namespace sv::song::inline edits
{
namespace
{
    int pitchClass (int key)
    {
        // In C++ the remainder takes the sign of the dividend: -3 % 12 is -3, and adding 12 before
        // the second remainder gives 9.
        return ((key % 12) + 12) % 12;
    }

    // A payload of another type is treated like a missing one: std::get_if gives null and the
    // caller gets a default object.
    template <typename Payload> Payload payloadOf (const QueuedEdit& edit)
    {
        if (edit.payload != nullptr)
            if (auto* p = std::get_if<Payload> (edit.payload.get()))
                return *p;
        return {};
    }
} // namespace

VocalSource vocalSourceOf (const QueuedEdit& edit)
{
    return payloadOf<VocalSource> (edit);
}

SungVocal sungVocalOf (const QueuedEdit& edit)
{
    return payloadOf<SungVocal> (edit);
}

juce::String tunedVocalRemix (int key, bool minor, bool hard, double meanDistance)
{
    // The distance is in semitones, so 0.38 becomes 38 cents; an exact half goes to the even
    // number, 12.5 to 12.
    const auto cents = (juce::int64) roundHalfEven (meanDistance * 100.0);
    return "auto-tuned to " + juce::String (sv::noteNameOf (key)) + (minor ? " minor" : " major") + (hard ? ", hard" : ", natural") +
           ": it was off by " + juce::String (cents) + " cents on average. starts at bar 1";
}

void addTuned (EditContext& context, const VocalSource& vocal)
{
    Song copy;
    // An emptied copy is the signal that the song can't take the track; it is tested after the
    // lock is released.
    context.withLock (
        [&] (EditArgs&, Status&)
        {
            copy = context.openSongCopy();
            if (copy.parts.empty() || (int) copy.parts.size() >= maxTracks)
                copy = {};
        });
    const auto folder = context.songFolder();
    if (copy.parts.empty() || folder == juce::File() || !vocal.file.existsAsFile())
        return;

    // Scale 1 is minor and 0 major. Hard mode sets speed and humanize to zero; the natural one
    // uses 0.35 and 0.45.
    VocalTune tune;
    tune.source = vocal.file.getFullPathName();
    tune.key = pitchClass (copy.key);
    tune.scale = copy.minor ? 1 : 0;
    tune.speed = vocal.hard ? 0.0f : 0.35f;
    tune.humanize = vocal.hard ? 0.0f : 0.45f;
    tune.amount = 1.0f;
    tune.mask = 0;

    // One file per source and mode: tuning the same take the same way again replaces it.
    const auto name = sv::safeFileName (vocal.file.getFileNameWithoutExtension(), "vocal");
    const auto target = folder.getChildFile (vocalsFolderName).getChildFile (name + (vocal.hard ? " (tuned hard).wav" : " (tuned).wav"));
    // The callback runs after the source has been read and before the tuning, so an unreadable
    // file never shows this message.
    const auto tuned = tuneVocalInto (tune, target,
                                      [&]
                                      {
                                          context.setStage (job::done, 1.0f,
                                                            "tuning your vocal to " + juce::String (sv::noteNameOf (tune.key)) +
                                                                (copy.minor ? " minor..." : " major..."));
                                      });
    if (tuned.outcome != TunedVocal::Outcome::written)
        return;

    Part part;
    part.kind = PartKind::lead;
    part.name = vocal.hard ? "vocal (tuned hard)" : "vocal (tuned)";
    part.samplePath = tuned.file.getFullPathName();
    // The tune keeps the path of the untuned take while samplePath names the tuned file, so a
    // later tuning can start from the original.
    part.tune = tune;
    part.source = "your vocal: " + vocal.file.getFileNameWithoutExtension();
    part.remix = tunedVocalRemix (tune.key, copy.minor, vocal.hard, tuned.meanDistance);

    const auto stem = renderAdded (context, copy, part, (int) copy.parts.size());
    if (stem == juce::File())
        return;
    // Built before the publish call because that call moves the part, and with it the remix text.
    const auto message = "your vocal, tuned to the song, is a new track (" + part.remix + ")";
    publishAdded (context, std::move (copy), std::move (part), stem, { message });
}

void addSung (EditContext& context, const SungVocal& sung)
{
    const auto copy = context.openSongCopy();
    if (copy.parts.empty() || !sung.file.existsAsFile())
        return;

    const auto trackName = sung.track.isNotEmpty() ? sung.track : (sung.vocal ? "vocal (" : "layer (") + sung.name + ")";
    int take = -1;
    // Searches from the end, so the last of several tracks with the same name gets the take. When
    // none matches, take stays -1 and the file becomes a new track.
    if (sung.replace)
        for (int i = (int) copy.parts.size(); --i >= 0;)
            if (juce::String (juce::CharPointer_UTF8 (copy.parts[(size_t) i].name.c_str())) == trackName)
            {
                take = i;
                break;
            }
    // The limit applies to a new track alone, since a new take leaves the track count as it is.
    if (take < 0 && (int) copy.parts.size() >= maxTracks)
        return;

    // Starting from the existing part keeps every setting that isn't overwritten below.
    Part part = take >= 0 ? copy.parts[(size_t) take] : Part();
    part.kind = PartKind::lead;
    part.name = trackName.toStdString();
    part.samplePath = sung.file.getFullPathName();
    // The relative minor of a major song has the song's notes.
    part.tune.key = copy.minor ? pitchClass (copy.key) : pitchClass (copy.key + 9);
    // Minor in both cases: a song in C major (0) gives key 9, which is A minor.
    part.tune.scale = 1;
    if (sung.vocal)
        part.tune.source = sung.file.getFullPathName();
    part.source = sung.kind + ": " + sung.name;
    part.remix = sung.description;

    const int track = take >= 0 ? take : (int) copy.parts.size();
    const auto stem = renderAdded (context, copy, part, track);
    if (stem == juce::File())
        return;

    AddedTrack how;
    // The path is captured by value, so the callback doesn't depend on sung still existing when it
    // runs.
    if (sung.consumed != juce::File())
        how.saved = [consumed = sung.consumed] { consumed.deleteFile(); };
    // -1 here means a new track; otherwise it is the index of the track whose take is replaced.
    how.replaces = take;
    how.analyse = take < 0 && sung.vocal;
    how.message = take >= 0    ? trackName + " has its new take"
                  : sung.vocal ? trackName + " is a new track: its Vocal chain and Auto-tune are on the Vocals tab"
                               : trackName + " is a new track";
    publishAdded (context, copy, std::move (part), stem, how);
}
} // namespace sv::song::edits

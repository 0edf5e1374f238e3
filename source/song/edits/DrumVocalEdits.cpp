/*
 * Runs the drum and vocal edits on a copy of the song. Each edit that has stored arguments fetches
 * them under the job lock and does its longer work after releasing it. Returning true lets the
 * dispatcher render and publish the copy, even when nothing was changed; false ends the edit
 * there. The voice effects are taken out of their store, while the other arguments are only read.
 * The track indexes the copy's parts unchecked, so callers must pass one in range, as the
 * dispatcher does.
 */
#include "song/edits/DrumVocalEdits.h"

#include "song/analysis/VocalAnalysis.h"
#include "song/edits/DrumEdits.h"
#include "song/edits/VocalEdits.h"
#include "song/library/KitCuts.h"
#include "song/library/PackSources.h"
#include "song/library/Taste.h"

#include <optional>

namespace sv::song::inline edits
{
namespace
{
    juce::String textOf (const std::string& s)
    {
        return juce::String (juce::CharPointer_UTF8 (s.c_str()));
    }

    /** A file's name without folder and extension, for any path text. */
    juce::String bareName (const juce::String& path)
    {
        // Cuts at both separators, whatever the platform, and drops only the last extension:
        // "kits\a/Snare.v2.wav" gives "Snare.v2".
        const auto name = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
        return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
    }

    /** The job's own drum-loop cuts. */
    KitCutLookup jobCuts (EditContext& context)
    {
        // The lookups hold a reference to the context, so they must not be used after it is gone.
        KitCutLookup cuts;
        cuts.loopOfCut = [&context] (const juce::String& path) { return context.kitCuts().loopBehind (path); };
        cuts.cutFor = [&context] (const juce::String& loopPath, int note)
        {
            const auto& loop = context.kitCuts().kitLoopOf (loopPath);
            if (!loop.ok)
                return juce::String();
            const auto cut = loop.cuts.find (library::KitCuts::cutKindFor (loop, note));
            return cut != loop.cuts.end() ? cut->second : juce::String();
        };
        return cuts;
    }

    // Returns true on every path, so with nothing to swap the part is still rendered as it stands.
    bool drumSwap (EditContext& context, const KitCutLookup& cuts, Song& copy, int track)
    {
        auto& part = copy.parts[(size_t) track];
        // A part with its own kit, or a song without a one-shot kit, has no voice to swap.
        if (copy.drumSamples.empty() || !part.kit.empty())
            return true;

        std::optional<std::pair<int, int>> stored;
        context.withLock (
            [&] (EditArgs& args, Status&)
            {
                if (auto found = args.drumSwaps.find (track); found != args.drumSwaps.end())
                    stored = found->second;
            });
        if (!stored)
            return true;
        const auto [note, direction] = *stored;

        context.refreshUsable();
        const auto usable = context.usable();

        juce::String current;
        if (auto found = copy.drumSamples.find (note); found != copy.drumSamples.end())
            current = found->second;
        // A cut stands for the loop it came from: the walk goes on from that loop.
        const auto uncut = [&cuts] (const juce::String& path)
        {
            // Without this step a cut's own path would be looked up in the candidate list, and
            // when not found there the walk would start over at index 0.
            if (cuts.loopOfCut && path.isNotEmpty())
                if (auto loop = cuts.loopOfCut (path); loop.isNotEmpty())
                    return loop;
            return path;
        };
        current = uncut (current);
        const auto packOf = [&] (const juce::String& path)
        {
            // A cut votes with the pack of its loop. A path the library doesn't list gives an
            // empty pack, which casts no vote.
            const auto sample = uncut (path);
            for (const auto& entry : context.jobLibrary().entries)
                if (entry.path == sample)
                    return entry.pack;
            return juce::String();
        };
        const auto pack = edits::drumSwapHomePack (copy.drumSamples, note, packOf);

        const auto list = edits::drumSwapCandidates (usable->entries, note, pack, context.session().seed,
                                                     [&context] (const juce::String& path) { return context.taste().sampleRating (path); });
        if (list.empty())
            return true;
        const auto chosen = list[(size_t) edits::drumSwapIndex (list, current, direction)];

        copy.drumSamples[note] = chosen;
        // The kit gets the cut, while chosen stays the loop's path, so the name and source label
        // below describe the loop. With no cut for the note, the chosen file itself stays in the
        // kit.
        if (cuts.cutFor)
            if (auto cut = cuts.cutFor (chosen, note); cut.isNotEmpty())
                copy.drumSamples[note] = cut;
        context.noteDrumSwap (bareName (chosen));
        part.source = library::PackSources::label (chosen) + "your own kit (mixed)";
        return true;
    }
} // namespace

bool drumSwapEdit (EditContext& context, const KitCutLookup& cuts, Song& copy, int track)
{
    // One function set is enough for the caller's lookups to be used as they are; the job's own
    // never fill in for a missing one.
    return drumSwap (context, cuts.loopOfCut || cuts.cutFor ? cuts : jobCuts (context), copy, track);
}

bool drumFeelEdit (EditContext& context, Song& copy, int)
{
    float feel = 1.0f;
    context.withLock ([&] (EditArgs& args, Status&) { feel = args.drumFeel; });
    edits::applyDrumFeel (copy, feel);
    return true;
}

bool drumEffectsEdit (EditContext& context, Song& copy, int track)
{
    std::map<int, VoiceFx> effects;
    context.withLock (
        [&] (EditArgs& args, Status&)
        {
            if (auto found = args.voiceFx.find (track); found != args.voiceFx.end())
            {
                // Taking the entry out means each stored set is applied once: a further edit of
                // the track with nothing newly stored finds an empty map and leaves the effects
                // alone.
                effects = std::move (found->second);
                args.voiceFx.erase (found);
            }
        });
    edits::applyVoiceFx (copy.parts[(size_t) track], effects);
    return true;
}

/** Sets up the track's chain from its audio and commits it to the open song itself, so that
    edits published while it rendered survive. Writes no stem. */
bool vocalAnalysisEdit (EditContext& context, Song& copy, int track)
{
    const auto settings = context.session().render;
    const auto& part = copy.parts[(size_t) track];
    juce::AudioBuffer<float> audio;
    if (!context.renderPart (copy, part, settings, audio) || audio.getNumSamples() == 0)
        return false;
    const auto chain = vocal::analyze (audio, settings.sampleRate, part.vocal);

    context.withOpenSong (
        [&] (Song& open, Status& status)
        {
            // The track is checked again here because the open song may have fewer parts than the
            // copy had when rendering began.
            if (track < (int) open.parts.size())
            {
                open.parts[(size_t) track].vocal = chain;
                // The status carries its own copy of the parts, so it is brought up to date in the
                // same step as the open song.
                status.song.parts = open.parts;
                ++status.chainVersion;
                context.noteChainChange();
                context.saveSession();
            }
            status.message = "vocal analysed: its chain is set up";
        });
    // False after success too: true would make the dispatcher render a stem and publish the copy,
    // which doesn't hold the new chain.
    return false;
}

bool chopsEdit (EditContext& context, Song& copy, int track)
{
    // With nothing stored for the track, a default ChopChange is what gets applied.
    edits::ChopChange change;
    context.withLock (
        [&] (EditArgs& args, Status&)
        {
            if (auto found = args.chops.find (track); found != args.chops.end())
                change = found->second;
        });
    edits::applyChops (copy.parts[(size_t) track], change);
    return true;
}

bool tuningEdit (EditContext& context, Song& copy, int track)
{
    VocalTune tune;
    context.withLock (
        [&] (EditArgs& args, Status&)
        {
            if (auto found = args.tunes.find (track); found != args.tunes.end())
                tune = found->second;
        });
    const auto folder = context.songFolder();
    // Without a song folder there is nowhere to write the tuned file, so the part keeps its sample
    // and tuning.
    if (folder == juce::File())
        return true;

    auto& part = copy.parts[(size_t) track];
    const auto tuned = edits::tuneVocal (
        tune, folder.getChildFile (edits::vocalsFolderName), [&] { return context.nextEditNumber(); },
        [&] { context.withLock ([&] (EditArgs&, Status& status) { status.message = "tuning " + textOf (part.name) + "..."; }); });
    // The part changes only once a new file is written, so its path, tuning and remix always
    // belong together; after other outcomes it is rendered with what it had.
    if (tuned.outcome == edits::TunedVocal::Outcome::written)
    {
        part.samplePath = tuned.file.getFullPathName();
        part.tune = tune; // the untuned file stays the source: the next tuning starts from it again
        part.remix = edits::tuneRemix (tune, tuned.meanDistance);
    }
    return true;
}
} // namespace sv::song::edits

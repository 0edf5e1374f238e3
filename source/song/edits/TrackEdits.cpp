/*
 * Holds the edits that change one track of a song copy: swapping its sound, loop, kit or notes,
 * reversing and pitching it, and taking over the region, grains or notes the user set. Each
 * changes the copy in place and returns a bool, false only when a loop has no other candidate;
 * nothing is rendered or published here. Values that other threads may write are copied out under
 * the lock first. The edit that writes the rest again lists the unlocked tracks once and sends a
 * swap for each through the dispatcher.
 */
#include "song/edits/TrackEdits.h"

#include "audio/engine/EngineTypes.h"
#include "song/analysis/SongChords.h"
#include "song/compose/HookWriter.h"
#include "song/compose/SongTarget.h"
#include "song/compose/Transitions.h"
#include "song/edits/EditDispatcher.h"
#include "song/edits/EditHelpers.h"
#include "song/library/KitCuts.h"
#include "song/library/PackSources.h"
#include "song/library/SampleFeatures.h"
#include "song/library/Taste.h"
#include "song/library/TrackDescription.h"
#include "song/model/SongBars.h"

#include <algorithm>
#include <memory>

namespace sv::song::inline edits
{
namespace trackedit
{
    // Moves one semitone and stops at 12 either way. Limiting before the step does this: 12 going
    // up becomes 11 and then 12 again, and -12 going down becomes -11 and then -12. A direction of
    // 0 counts as down.
    int pitchStep (int semis, int direction)
    {
        return direction > 0 ? std::min (semis, 11) + 1 : std::max (semis, -11) - 1;
    }

    // The step runs on unsigned numbers, where overflow wraps in a defined way. Setting the lowest
    // bit keeps the result from ever being 0, which swap reads as a part without a flip. Seed 1
    // gives 1015568748, and with the bit set 1015568749.
    int nextFlipSeed (int seed)
    {
        return (int) (((juce::uint32) seed * 1664525u + 1013904223u) | 1u);
    }

    // Fills again, with a loop of another length, each section whose first bar is in oldStarts.
    // Only whole repeats that fit are laid: in a section of 8 bars from bar 8, a 3-bar loop starts
    // at 8 and 11, as one at 14 would run past bar 16. Old starts further inside a section add
    // nothing.
    std::vector<int> relaidStarts (const Song& song, const std::vector<int>& oldStarts, int bars)
    {
        // A length of 0 or less has to stop here, because the inner loop would never move forward.
        std::vector<int> starts;
        if (bars <= 0)
            return starts;
        for (auto& section : song.sections)
        {
            const int end = section.startBar + section.bars;
            for (int old : oldStarts)
                if (old == section.startBar)
                    for (int at = section.startBar; at + bars <= end; at += bars)
                        starts.push_back (at);
        }
        return starts;
    }

    juce::String restProgress (int position, int count)
    {
        return "writing the rest again (" + juce::String (position) + " of " + juce::String (count) + ")...";
    }

    juce::String restDone (int count)
    {
        if (count == 0)
            return "every track is locked: unlock one to write it again";
        return juce::String (count) + " tracks written again; your locked ones stayed";
    }
} // namespace trackedit

namespace
{
    constexpr int builtInSounds = 17;
    constexpr int kitStyles = 6;

    juce::String partName (const Part& part)
    {
        return juce::String::fromUTF8 (part.name.c_str());
    }

    // Takes the lock itself, so the callers here call it outside their own withLock blocks.
    void setSentence (EditContext& context, const juce::String& text)
    {
        context.withLock ([&] (EditArgs&, Status& status) { status.message = text; });
    }

    /** Moves the candidate one step on (wrapping) and makes it the part's sample. */
    void nextCandidate (Part& part)
    {
        // Needs at least one candidate, or the remainder divides by zero; the callers check for
        // two. Adding count and taking the remainder again brings a negative index into range:
        // with 4 candidates, -3 steps to -2 and becomes 2.
        const int count = part.candidates.size();
        part.candidate = ((part.candidate + 1) % count + count) % count;
        part.samplePath = part.candidates[part.candidate];
        part.source = sampleSource (part.samplePath);
    }

    /** One swap of a track of the copy, with the helpers it calls on. */
    class TrackEdits
    {
    public:
        TrackEdits (EditContext& c, const TrackEditHelpers& h) : context (c), helpers (h) {}

        // Tries the special cases in order before it falls back to the part's kind. The order
        // matters: a resound part has to leave before the hook and loop branches, which would
        // rewrite its notes or layout.
        bool swap (Song& song, int track)
        {
            auto& part = song.parts[(size_t) track];
            const int count = part.candidates.size();
            const auto name = partName (part);

            if (part.resound && count >= 2)
                nextCandidate (part);
            // A new seed gives the part another flip. This isn't tied to resound: a part that has
            // only a flip seed gets a new one and also goes through the swap of its kind.
            if (part.flipSeed != 0)
                part.flipSeed = trackedit::nextFlipSeed (part.flipSeed);
            if (part.resound)
                return true;

            // Hooks with a sample alternate: odd takes move to the next sound, even ones write anew.
            const bool hookSample =
                part.kind == PartKind::lead && name == "hook" && count >= 2 && part.variant > 0 && part.variant % 2 == 1;
            // An 808 with other samples takes the next one at each swap; a bass that doesn't get
            // here is left unchanged by the switch below.
            const bool sample808 = part.kind == PartKind::bass && name == "808" && count >= 2;
            if (hookSample || sample808)
            {
                ++part.variant;
                nextCandidate (part);
                return true;
            }

            if (part.kind == PartKind::lead && (name == "hook" || name == "vocal chops"))
            {
                newHook (song, track);
                return true;
            }

            switch (part.kind)
            {
                case PartKind::bass:
                    return true; // the bass line is played again as it is
                case PartKind::drums:
                    swapKit (song, track);
                    return true;
                case PartKind::libraryLoop:
                    return swapLoop (song, track);
                case PartKind::transitions:
                    swapTransitions (song, track);
                    return true;
                default:
                    // Steps through the built-in sounds and wraps, so 16 is followed by 0.
                    part.sound = ((part.sound + 1) % builtInSounds + builtInSounds) % builtInSounds;
                    part.source = juce::String ("brakkensol: ") + sv::profileFor (part.sound).name;
                    return true;
            }
        }

    private:
        // Writes new notes for a hook or a vocal chops part. The variant goes up before the seed
        // is made, so each swap of the track writes from a different seed, while the same session,
        // track and variant give the same seed again. The track number is mixed in so that two
        // tracks at the same variant don't share one.
        void newHook (Song& song, int track)
        {
            auto& part = song.parts[(size_t) track];
            std::vector<model::TrackInfo> infos;
            context.withLock ([&] (EditArgs&, Status& status) { infos = status.trackInfos; });
            ++part.variant;
            const auto chordList = analysis::songChords (song, infos);
            const auto seed = context.session().seed * 31u + (juce::uint32) part.variant + (juce::uint32) track * 7919u;

            juce::String where;
            std::vector<Note> notes;
            if (part.name == "vocal chops")
            {
                const int count = part.candidates.size();
                // On even variants the chops also move to another sample. The search starts after
                // the current candidate and doesn't come back to it, and takes the first sample
                // with at least 3 pitched slices; when none has that many, the present sample and
                // chops stay.
                if (part.variant % 2 == 0 && count >= 2 && helpers.findChopsIn)
                {
                    for (int step = 1; step < count; ++step)
                    {
                        const int index = ((part.candidate + step) % count + count) % count;
                        auto slices = helpers.findChopsIn (part.candidates[index]);
                        const auto pitched =
                            std::count_if (slices.begin(), slices.end(), [] (const ChopSlice& s) { return s.pitch > 0.0; });
                        if (pitched >= 3)
                        {
                            part.candidate = index;
                            part.samplePath = part.candidates[index];
                            part.chops = std::move (slices);
                            part.source = sampleSource (part.samplePath);
                            break;
                        }
                    }
                }
                // A part that has no slices yet gets them from its own sample before the notes are
                // written.
                if (part.chops.empty() && helpers.findChopsIn)
                    part.chops = helpers.findChopsIn (part.samplePath);
                notes = hook::writeChops (song, chordList, part.chops, seed, where);
            }
            else
            {
                notes = hook::write (song, chordList, seed, where);
            }
            // The writer has filled in where by now, so the remix line can name the place in the
            // song.
            part.notes = std::move (notes);
            part.remix =
                "an original hook over your chords (take " + juce::String (part.variant) + "), in the " + where + ". swap: another hook";
        }

        // Works in one of two ways. A song with drum samples and a choice of packs gets its
        // samples from the next pack; any other song steps to the next built-in kit style.
        void swapKit (Song& song, int track)
        {
            auto& part = song.parts[(size_t) track];
            const int count = part.candidates.size();
            if (!song.drumSamples.empty() && count >= 2)
            {
                // The candidate moves on even when its pack turns out to yield nothing, so the
                // next swap tries the pack after it instead of meeting the same one again.
                part.candidate = ((part.candidate + 1) % count + count) % count;
                // Refreshed before usable() is read, so that the picks are made from the refreshed
                // library.
                context.refreshUsable();
                const auto usable = context.usable();
                const auto session = context.session();
                const auto picks = pickFromLibrary (*usable, session.target, session.seed, {}, part.candidates[part.candidate], {}, {});
                // A pack that yields no one-shots leaves the kit as it was rather than silence the drums.
                if (!picks.drumSamples.empty())
                {
                    song.drumSamples = picks.drumSamples;
                    const auto label = helpers.kitLabel ? helpers.kitLabel (picks) : juce::String();
                    part.source = label + picks.drumPack + " kit";
                    // A helper that is set takes the place of the context's own kit cutter; the
                    // remix line changes only when loops really were cut.
                    const bool cut = helpers.cutKitLoops ? helpers.cutKitLoops (song) : context.kitCuts().cutKitLoops (song);
                    if (cut)
                        song.parts[(size_t) track].remix = library::KitCuts::remixText;
                }
                return;
            }
            part.variant = ((part.variant + 1) % kitStyles + kitStyles) % kitStyles;
            part.source = "brakkensol: " + styleName (juce::jlimit (0, kitStyles - 1, part.variant)) + " kit";
        }

        // Moves to the next loop the user hasn't turned down and fits the layout to its length.
        // With fewer than two candidates it only sets the sentence and returns false, leaving the
        // part untouched.
        bool swapLoop (Song& song, int track)
        {
            auto& part = song.parts[(size_t) track];
            const int count = part.candidates.size();
            if (count < 2)
            {
                setSentence (context, "no other " + partName (part) +
                                          " loop in your library fits this song: add more samples, or try add instrument");
                return false;
            }

            // Walk past the candidates the user turned down; when every one is, stay where we were.
            const int start = ((part.candidate % count) + count) % count;
            int chosen = start;
            // The walk ends on the starting candidate itself: with 3 candidates and start 2 it
            // tries 0, 1 and 2.
            for (int step = 1; step <= count; ++step)
            {
                const int index = (start + step) % count;
                if (context.taste().sampleRating (part.candidates[index]) >= 0)
                {
                    chosen = index;
                    break;
                }
            }
            part.candidate = chosen;
            part.samplePath = part.candidates[chosen];
            // The region was chosen on the old loop's bars, so it goes back to the whole loop.
            part.regionStart = 0;
            part.regionBars = 0;
            // The tune list can be shorter than the candidate list; a candidate without an entry
            // isn't tuned.
            part.autoTune = chosen < part.candidateTunes.size() ? part.candidateTunes[chosen] : 0;

            const auto& library = context.jobLibrary();
            // A loop that isn't in the library, or has no tempo there, is taken to run at the
            // song's tempo.
            double loopTempo = song.bpm;
            for (auto& entry : library.entries)
                if (entry.path == part.samplePath)
                {
                    if (entry.bpm > 0.0)
                        loopTempo = entry.bpm;
                    break;
                }
            const int bars = model::songBars (part.samplePath, loopTempo, song.bpm);
            // When no length in bars can be found, the old layout stays as it is.
            if (bars > 0)
            {
                // A part with barSrc is cut bar by bar, so the new length is set first and the
                // recut works from it. Other parts only need new start bars.
                if (!part.barSrc.empty())
                {
                    part.loopBars = bars;
                    if (helpers.recut)
                        helpers.recut (part, song);
                }
                else
                {
                    auto starts = trackedit::relaidStarts (song, part.loopStartBars, bars);
                    part.loopBars = bars;
                    // A loop longer than each section it started in yields no starts; the old ones
                    // are then kept, so that the track doesn't fall silent.
                    if (!starts.empty())
                        part.loopStartBars = std::move (starts);
                }
            }
            part.source = sampleSource (part.samplePath);
            // Comes last because the text is made from the part's new sample and layout.
            part.remix = library::remixText (part, 0.0, song, library, &context.sampleFeatures()) + library::arrangementText (part);
            return true;
        }

        // Makes the whole transitions part anew, using the packs the song's samples come from.
        // Here candidate counts the swaps and isn't an index into a list: each count shifts the
        // seed by 1000, so the first swap from 0 uses the session's seed plus 1000.
        void swapTransitions (Song& song, int track)
        {
            const auto& library = context.jobLibrary();
            juce::StringArray packs;
            for (auto& p : song.parts)
                if (p.samplePath.isNotEmpty())
                    for (auto& entry : library.entries)
                        if (entry.path == p.samplePath)
                        {
                            packs.addIfNotAlreadyThere (entry.pack);
                            break;
                        }
            const int n = song.parts[(size_t) track].candidate + 1;
            const auto session = context.session();
            const auto seed = (juce::uint32) n * 1000u + session.seed;
            if (helpers.makeTransitions)
                song.parts[(size_t) track] = helpers.makeTransitions (song, seed, packs, session.target.genreWords);
            else
                song.parts[(size_t) track] = compose::makeTransitions (*context.usable(), song, seed, packs, session.target.genreWords);
            // The new part replaced the old one with its counter, so the count is written back;
            // without it the next swap could start from the same number and repeat the result.
            song.parts[(size_t) track].candidate = n;
        }

        // Both are references, which is enough because the object lives for a single swapTrack
        // call.
        EditContext& context;
        const TrackEditHelpers& helpers;
    };
} // namespace

bool swapTrack (EditContext& context, const TrackEditHelpers& helpers, Song& copy, int track)
{
    return TrackEdits (context, helpers).swap (copy, track);
}

// The list is made once, before the first swap. The indexes stay right during the run because a
// swap changes a track in place and doesn't add or remove any.
void writeRestAgain (EditContext& context, const EditDispatcher& dispatcher)
{
    std::vector<int> tracks;
    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            const auto song = context.openSongCopy();
            for (size_t i = 0; i < song.parts.size(); ++i)
                if (!song.parts[i].locked && i < status.trackInfos.size() && status.trackInfos[i].hasAlternatives)
                    tracks.push_back ((int) i);
        });
    const int count = (int) tracks.size();
    for (int k = 0; k < count; ++k)
    {
        // An exit request is seen between tracks, so the tracks already published keep their new
        // version.
        if (context.shouldExit())
            break;
        setSentence (context, trackedit::restProgress (k + 1, count));
        // Each track renders, saves and publishes by itself; the job's one snapshot covers the run.
        dispatcher.apply (context, { tracks[(size_t) k], EditOp::swap, nullptr });
    }
    setSentence (context, trackedit::restDone (count));
}

// Flips the flag, so a second call brings the track back to playing forwards.
bool reverseTrack (EditContext&, Song& song, int track)
{
    auto& part = song.parts[(size_t) track];
    part.reversed = !part.reversed;
    return true;
}

bool pitchTrackUp (EditContext&, Song& song, int track)
{
    auto& part = song.parts[(size_t) track];
    part.pitchSemis = trackedit::pitchStep (part.pitchSemis, 1);
    return true;
}

bool pitchTrackDown (EditContext&, Song& song, int track)
{
    auto& part = song.parts[(size_t) track];
    part.pitchSemis = trackedit::pitchStep (part.pitchSemis, -1);
    return true;
}

bool setTrackRegion (EditContext& context, Song& song, int track)
{
    std::pair<int, int> region;
    context.withLock ([&] (EditArgs& args, Status&) { region = args.regions[track]; });
    auto& part = song.parts[(size_t) track];
    part.regionStart = region.first;
    // A length that reaches the whole loop is stored as 0, the same value a freshly swapped loop
    // gets. With 8 loop bars, 4 stays 4 and 8 becomes 0.
    part.regionBars = region.second < part.loopBars ? region.second : 0;
    return true;
}

bool setTrackGrains (EditContext& context, Song& song, int track)
{
    GrainSettings grains;
    // Copied out under the lock in one go, so the five values belong to the same setting.
    context.withLock ([&] (EditArgs& args, Status&) { grains = args.grains[track]; });
    auto& part = song.parts[(size_t) track];
    part.grainAmount = grains.grainAmount;
    part.grainSizeMs = grains.grainSizeMs;
    part.grainChaos = grains.grainChaos;
    part.grainPosition = grains.grainPosition;
    part.grainRate = grains.grainRate;
    return true;
}

bool setTrackNotes (EditContext& context, Song& song, int track)
{
    std::vector<Note> notes;
    context.withLock (
        [&] (EditArgs& args, Status&)
        {
            // A track without an entry leaves notes empty, and the part's pattern is then cleared.
            if (auto found = args.notes.find (track); found != args.notes.end())
                notes = found->second;
        });
    // The part's notes are kept in order of their start; the stable sort leaves notes that start
    // together, such as a chord, in the order they came.
    std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.start < b.start; });
    auto& part = song.parts[(size_t) track];
    part.notes = std::move (notes);
    part.remix = "your own pattern";
    return true;
}
} // namespace sv::song::edits

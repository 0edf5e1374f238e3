/*
 * Finds a library loop that suits the open song and turns it into a new track: played plainly,
 * flipped over a run of sections, or layered along the chords. instrumentRequestOf reads what a
 * queued edit asks for, and addInstrument carries it out on a private copy of the song: score a
 * pool, judge the best entries, place the winner, render it and write its stem. The job lock is
 * held only for short reads and status updates, so the slow work runs outside it. The song is
 * published last, so an early return leaves it as it was.
 */
#include "song/edits/AddInstrument.h"

#include "song/analysis/SongChords.h"
#include "song/compose/WriteSteps.h"
#include "song/edits/AddedTracks.h"
#include "song/edits/EditHelpers.h"
#include "song/files/StemFile.h"
#include "song/job/SessionFile.h"
#include "song/library/LoopJudge.h"
#include "song/library/TrackDescription.h"
#include "song/library/WordSearch.h"
#include "song/model/SongBars.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sv::song::inline edits
{
namespace
{
    constexpr int mostExamined = 40; // pool entries judged at most
    // Up to eight loops may pass the judging, but only the first five after orderFound are kept as
    // the part's candidates.
    constexpr int mostFound = 8;
    constexpr int mostCandidates = 5;
    constexpr int longestLayerName = 28;
    constexpr int highestFlipSeed = 2147483632;

    // C++ keeps the sign of the left operand in a remainder, so -3 % 12 is -3; adding 12 gives 9.
    // The outer remainder brings values that were already positive back into range: 5 becomes 17,
    // then 5 again.
    int mod12 (int x)
    {
        return ((x % 12) + 12) % 12;
    }

    // Whether a loop must pass the key test in findLoops. A search by words always does, because
    // scorePool leaves drums, percussion and effects out of that pool.
    bool tunedKind (LoopKind kind, bool words)
    {
        return words || !(kind == LoopKind::drums || kind == LoopKind::percussion || kind == LoopKind::fx);
    }

    bool playedBySong (const Song& song, const juce::String& path)
    {
        return std::any_of (song.parts.begin(), song.parts.end(), [&] (const Part& p) { return p.samplePath == path; });
    }

    /** The packs of the library entries the song's parts play. */
    juce::StringArray songPacks (const Song& song, const Library& library)
    {
        juce::StringArray packs;
        for (const auto& part : song.parts)
            if (part.samplePath.isNotEmpty())
                for (const auto& entry : library.entries)
                    if (entry.path == part.samplePath)
                    {
                        packs.addIfNotAlreadyThere (entry.pack);
                        break;
                    }
        return packs;
    }

    using Pool = std::vector<std::pair<double, const LibraryEntry*>>;

    /** The scored pool of loops that could be added, best first (a stable order). */
    Pool scorePool (const Song& song, const Library& usable, const Library& library, LoopKind kind, const juce::String& words,
                    juce::Random& random)
    {
        // The clamp keeps the shift defined and the result positive for an int; a style outside 0
        // to 30 shares the nearest end's bit, so -1 tests bit 0.
        const int styleBit = 1 << juce::jlimit (0, 30, song.style);
        Pool pool;
        if (words.isNotEmpty())
        {
            // Order matters here: the kind at the front earns a bonus below. The request's own
            // kind goes last, so it leads only when the words name no kind. If neither gives one,
            // the list stays empty and every pitched kind is searched.
            auto kinds = kindsInWords (words);
            if (kind != LoopKind::none && kind != LoopKind::other)
                kinds.push_back (kind);
            const auto search = searchWords (words);
            for (int k = 1; k <= 16; ++k)
            {
                // Unpitched kinds are passed over even when the words name them, so words that
                // name nothing else leave the pool empty.
                const auto loopKind = (LoopKind) k;
                if (loopKind == LoopKind::drums || loopKind == LoopKind::percussion || loopKind == LoopKind::fx)
                    continue;
                if (!kinds.empty() && std::find (kinds.begin(), kinds.end(), loopKind) == kinds.end())
                    continue;
                for (const auto* entry : usable.loopsOfKind (loopKind, song.bpm))
                {
                    if (playedBySong (song, entry->path))
                        continue;
                    const auto text = (entry->path + " " + entry->pack).toLowerCase();
                    double score = (entry->styles & styleBit) != 0 ? 1.0 : 0.0;
                    // One draw per entry, in library order, so the same seed over the same library
                    // gives the same scores. A word found in the path or pack counts 4, more than
                    // style and chance together (under 2.5). With the leading kind's 2 added, the
                    // ranges overlap: one word, wrong style and a draw of 0.4 make 4.6, while no
                    // word, right style, leading kind and a draw of 0.9 make 4.35.
                    score += 1.5 * random.nextFloat();
                    for (const auto& word : search)
                        if (word.length() >= 3 && text.contains (word))
                            score += 4.0;
                    if (!kinds.empty() && kinds.front() == loopKind)
                        score += 2.0;
                    pool.emplace_back (score, entry);
                }
            }
        }
        else
        {
            const auto packs = songPacks (song, library);
            for (const auto* entry : usable.loopsOfKind (kind, song.bpm))
            {
                if (playedBySong (song, entry->path))
                    continue;
                // A loop from a pack the song already uses scores at least 2.5, so it beats any
                // loop with neither pack nor style, which stays under 2.0. A style match alone
                // reaches up to 3.5 and can overtake it by chance.
                double score = !packs.isEmpty() && packs.contains (entry->pack) ? 2.5 : 0.0;
                if ((entry->styles & styleBit) != 0)
                    score += 1.5;
                score += 2.0 * random.nextFloat();
                pool.emplace_back (score, entry);
            }
        }
        std::stable_sort (pool.begin(), pool.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });
        return pool;
    }

    /** Judges the pool's best entries until enough loops fit the song. */
    std::vector<FoundLoop> findLoops (EditContext& context, const Pool& pool, const Song& song, const Session& session, bool tuned)
    {
        LoopJudge judge (context.sampleFeatures(), context.jobLibrary(), context.taste());
        std::vector<FoundLoop> found;
        // The examined limit counts entries skipped for tempo, length or key as well, so a poor
        // pool ends the search after 40 entries even if fewer than eight were found.
        for (size_t i = 0; i < pool.size() && i < (size_t) mostExamined && found.size() < (size_t) mostFound; ++i)
        {
            if (context.shouldExit())
                break;
            const auto& entry = *pool[i].second;
            // Written as a negated comparison so that a NaN tempo is skipped along with zero and
            // negative ones.
            if (!(entry.bpm > 0.0))
                continue;
            // The length is converted from the loop's own bars to bars at the song's tempo; all
            // later placement counts in these song bars, and a result below one cannot be placed.
            const int bars = songBarsOf (LoopJudge::loopBars (entry.path, entry.bpm), entry.bpm, song.bpm);
            if (bars < 1)
                continue;
            int tune = 0;
            if (tuned)
            {
                // 99 means no usable tuning and must be dropped here, since the value would
                // otherwise end up as the part's autoTune. Untuned kinds keep 0.
                tune = judge.tuneFor (entry.path, song.key, song.minor);
                if (tune == 99)
                    continue;
            }
            found.push_back ({ entry.path, bars, tune, judge.soundsLike (entry.path, session.reference, session.target.wish) });
        }
        return found;
    }

    juce::String nothingFound (const InstrumentRequest& request, LoopKind kind)
    {
        if (request.words.isNotEmpty())
            return "nothing in your library matches \"" + request.words + "\" at this tempo: try other words, or flip a sample";
        return "no " + loopKindName (kind) + " loops in your library fit this song's key and tempo";
    }
} // namespace

LoopKind clampedKind (int kind)
{
    return (LoopKind) juce::jlimit (0, 16, kind);
}

juce::StringArray plainSections (LoopKind kind)
{
    switch (kind)
    {
        case LoopKind::drums:
        case LoopKind::percussion:
            return { "pre-chorus", "chorus" };
        case LoopKind::vocal:
            return { "chorus", "bridge" };
        case LoopKind::pad:
            return { "intro", "bridge", "outro" };
        case LoopKind::fx:
            return { "pre-chorus" };
        default:
            return { "verse", "chorus" };
    }
}

// The fallback places whole loops only: in an 18-bar song a 4-bar loop starts at 0, 4, 8 and 12,
// as one at 16 would run past the end. A loop longer than the song gets no start, and the loopBars
// test keeps the step from being zero.
std::vector<int> plainStarts (const Song& song, LoopKind kind, int loopBars)
{
    auto starts = write::loopStartsIn (song, loopBars, plainSections (kind));
    if (starts.empty() && loopBars >= 1)
        for (int bar = 0; bar + loopBars <= songBars (song.sections); bar += loopBars)
            starts.push_back (bar);
    return starts;
}

LoopSpan spanOver (const Song& song, int first, int count, int loopBars)
{
    LoopSpan span;
    const int sections = (int) song.sections.size();
    if (sections == 0 || loopBars < 1)
        return span;
    // The run is clamped yet always holds at least one section. With five sections, first 9 and
    // count 1 give the last one; first -1 and count 3 give sections 0 and 1, because the end is
    // counted from the unclamped first.
    const int a = first < 0 ? 0 : std::min (first, sections - 1);
    const int e = first + count > a ? std::min (sections, first + count) : a + 1;
    span.startBar = song.sections[(size_t) a].startBar;
    span.endBar = song.sections[(size_t) e - 1].startBar + song.sections[(size_t) e - 1].bars;
    // Unlike plainStarts, the last loop may be cut by the end of the span. A 4-bar loop over bars
    // 8 to 13 starts at 8 and 12, and the second plays only its first two bars.
    for (int bar = span.startBar; bar < span.endBar; bar += loopBars)
        span.loopStarts.push_back (bar);

    const int length = std::max (0, songBars (song.sections));
    span.barSrc.assign ((size_t) length, -1);
    // Each loop is first written at full length, stopping only at the song's end. In the example
    // above, bars 8 to 15 receive 0, 1, 2, 3, 0, 1, 2, 3.
    for (int s : span.loopStarts)
        for (int m = 0; m < loopBars && s + m < length; ++m)
            if (s + m >= 0)
                span.barSrc[(size_t) (s + m)] = m;
    // Clears what spilled past the span, so bars 14 and 15 in that example go back to -1 and the
    // loop stays silent in the next section.
    for (int bar = 0; bar < length; ++bar)
        if (bar < span.startBar || bar >= span.endBar)
            span.barSrc[(size_t) bar] = -1;
    return span;
}

std::map<int, int> layerShifts (const std::vector<chords::Chord>& perHalfBar, int key, int startBar, int endBar)
{
    std::map<int, int> shifts;
    // Slots are half bars, so bars 8 up to 12 cover slots 16 to 23. Both ends are guarded: a
    // negative start begins at 0, and a chord list shorter than the span ends the loop early.
    for (int h = std::max (0, 2 * startBar); h < 2 * endBar && h < (int) perHalfBar.size(); ++h)
    {
        const auto& chord = perHalfBar[(size_t) h];
        if (!chord.valid)
            continue;
        const int d = mod12 (chord.root - key);
        // Takes the shorter way round the octave: a root 9 above the key becomes -3 and one 7
        // above becomes -5, while 6 stays +6.
        const int shift = d < 7 ? d : d - 12;
        if (shift != 0)
            shifts[h] = shift;
    }
    return shifts;
}

juce::String layerName (const juce::String& words)
{
    return nameFromWords (words, longestLayerName, 26, "layer");
}

void orderFound (std::vector<FoundLoop>& found, bool words)
{
    if (words)
        return;
    // One step of tuning costs about as much as 0.12 of match. A match of 0.8 tuned by 4 is worth
    // 2.4 - 1.4 = 1.0 and loses to a match of 0.6 tuned by 1, worth 1.8 - 0.35 = 1.45.
    const auto value = [] (const FoundLoop& f) { return 3.0 * f.match - 0.35 * std::abs (f.tune); };
    std::stable_sort (found.begin(), found.end(), [&] (const FoundLoop& a, const FoundLoop& b) { return value (a) > value (b); });
}

InstrumentRequest instrumentRequestOf (EditContext& context, const QueuedEdit& edit)
{
    InstrumentRequest request;
    // For these edits the track field carries the loop kind, not a track index.
    request.kind = edit.track;
    // A plain add leaves with the defaults: a section count of 0 and no words, which is how
    // addInstrument recognises it.
    if (edit.op == EditOp::addInstrument)
        return request;
    context.withLock (
        [&] (EditArgs& args, Status&)
        {
            request.firstSection = args.instrumentArgs[0];
            request.sectionCount = args.instrumentArgs[1];
            if (edit.op == EditOp::flipSample && !args.flips.empty())
            {
                // Each flip the popup queued keeps its own sections and amount, however many wait.
                const auto flip = args.flips.front();
                // Taking the entry off the queue means this function must run exactly once per
                // queued flip; a second call would use up the next flip's sections and amount.
                args.flips.pop_front();
                request.firstSection = flip[0];
                request.sectionCount = flip[1];
                request.flipAmount = flip[2];
            }
            else if (edit.op == EditOp::flipSample)
                request.flipAmount = args.instrumentArgs[2];
            else
            {
                request.flipAmount = 0;
                // The words must not be empty here: addInstrument tells a layer from a flip by
                // them, so an empty text would turn the layer into a flip.
                request.words = args.layerText.isEmpty() ? juce::String ("layer") : args.layerText;
            }
        });
    return request;
}

void addInstrument (EditContext& context, const InstrumentRequest& request, std::optional<juce::int64> seed)
{
    Song copy;
    bool ok = false;
    // The song is copied and checked in one hold of the lock, so the track count tested belongs to
    // the copy used from here on.
    context.withLock (
        [&] (EditArgs&, Status&)
        {
            copy = context.openSongCopy();
            ok = !copy.parts.empty() && (int) copy.parts.size() < maxTracks;
        });
    const auto folder = context.songFolder();
    const bool words = request.words.isNotEmpty();
    const bool span = request.sectionCount >= 1;
    // A flip or a layer plays over sections: a song without any has nowhere to put it.
    if (!ok || folder == juce::File() || (span && copy.sections.empty()))
        return;

    const auto kind = clampedKind (request.kind);
    const auto session = context.session();
    juce::Random random;
    if (seed)
        random.setSeed (*seed);
    context.refreshUsable();
    // The pool stores pointers to this library's entries, so it has to stay held until findLoops
    // has copied the paths out.
    const auto usable = context.usable();
    const auto pool = scorePool (copy, *usable, context.jobLibrary(), kind, request.words, random);
    auto found = findLoops (context, pool, copy, session, tunedKind (kind, words));
    orderFound (found, words);
    if (found.empty())
    {
        const auto sentence = nothingFound (request, kind);
        // Without a fitting loop only the status changes: the sentence appears as both message and
        // timed note, and no song is published.
        context.withLock (
            [&] (EditArgs&, Status& status)
            {
                status.message = sentence;
                status.note = sentence;
                status.noteTime = juce::Time::getMillisecondCounter();
            });
        return;
    }

    Part part;
    part.kind = PartKind::libraryLoop;
    part.samplePath = found.front().path;
    part.loopBars = found.front().bars;
    part.autoTune = found.front().tune;
    // The two lists are filled in step, so one index gives a path and its tuning; index 0 is the
    // loop the part plays now.
    for (size_t i = 0; i < found.size() && i < (size_t) mostCandidates; ++i)
    {
        part.candidates.add (found[i].path);
        part.candidateTunes.add (found[i].tune);
    }

    juce::String name = loopKindName (kind);
    if (span)
    {
        const auto over = spanOver (copy, request.firstSection, request.sectionCount, part.loopBars);
        part.loopStartBars = over.loopStarts;
        part.barSrc = over.barSrc;
        if (words)
        {
            std::vector<model::TrackInfo> infos;
            // Only the track infos are copied under the lock; the chord work after it runs on that
            // copy.
            context.withLock ([&] (EditArgs&, Status& status) { infos = status.trackInfos; });
            // Two slots per bar, the same half-bar numbering layerShifts uses for its keys.
            const auto chords = chordsPerHalfBar (songChords (copy, infos), 2 * songBars (copy.sections));
            part.slotShift = layerShifts (chords, copy.key, over.startBar, over.endBar);
            name = layerName (request.words);
        }
        else
        {
            // A generator of its own keeps the flip independent of how many draws the pool took:
            // with a fixed seed, a larger library does not change the chopping.
            juce::Random flipRandom;
            if (seed)
                flipRandom.setSeed (*seed + 1);
            // nextInt gives 0 up to one below its limit, so adding 1 yields 1 to 2147483632: never
            // zero, and still within an int.
            part.flipSeed = flipRandom.nextInt (highestFlipSeed) + 1;
            part.flipAmount = request.flipAmount;
            name = "flip (" + name + ")";
        }
    }
    else
    {
        part.loopStartBars = plainStarts (copy, kind, part.loopBars);
        if (name.isEmpty()) // kind 0 with words: the words name it
            name = layerName (request.words);
    }
    part.name = name.toStdString();
    part.source = sampleSource (part.samplePath);
    // The text is built from the part itself, so this comes after its loop, placement and source
    // are set.
    part.remix =
        remixText (part, 0.0, copy, context.jobLibrary(), &context.sampleFeatures()) + (words  ? " (follows the song's chords)"
                                                                                        : span ? " (flipped: chopped and re-ordered)"
                                                                                               : " (added by you)");
    // Saved before rendering, so the sample features survive even if the render or the stem then
    // fails.
    context.sampleFeatures().save (library::SampleFeatures::fileIn (context.appFolder()));

    // The renderer needs the song with the new part in it, while copy must stay without it:
    // publishAdded appends the part itself and would otherwise add it twice.
    auto withPart = copy;
    withPart.parts.push_back (part);
    juce::AudioBuffer<float> audio;
    if (!context.renderPart (withPart, withPart.parts.back(), session.render, audio) || audio.getNumSamples() == 0)
        return;
    const auto stems = folder.getChildFile (job::stemsFolderName);
    // The part goes at the end, so its index is the track count before it is added.
    const int track = (int) copy.parts.size();
    auto stem = stems.getChildFile (job::stemFileName (track, name, "added", context.nextEditNumber()));
    // Each pass takes a fresh edit number until the name is free, so no existing stem is
    // overwritten.
    while (stem.exists())
        stem = stems.getChildFile (job::stemFileName (track, name, "added", context.nextEditNumber()));
    if (!context.writeEditStem (stem, audio, session.render.sampleRate))
        return;

    // Built before the next call, which moves the part away and with it the sample path.
    const auto sentence = "added " + name + ": " + juce::File (part.samplePath).getFileNameWithoutExtension();
    publishAdded (context, std::move (copy), std::move (part), stem);
    context.withLock ([&] (EditArgs&, Status& status) { status.message = sentence; });
}
} // namespace sv::song::edits

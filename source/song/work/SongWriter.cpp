/*
 * Turns one write request into a finished song folder and makes it the open song. A single draft
 * travels through the steps: the target steers the library picks, the picks can fix tempo and key
 * for the generator, and the generated song then gets its loops and transitions. It is recorded
 * into a staging folder, which takes the song's name before the status and session are published.
 * The order matters, because each step reads what earlier ones left in the draft. Status and
 * session are touched under the job lock, since other threads read them.
 */
#include "song/work/SongWriter.h"

#include "base/SafeFile.h"
#include "song/compose/Generate.h"
#include "song/compose/LoopLayers.h"
#include "song/compose/SongTarget.h"
#include "song/compose/Transitions.h"
#include "song/files/AppFolder.h"
#include "song/job/SessionFile.h"
#include "song/library/KitCuts.h"
#include "song/library/LoopJudge.h"
#include "song/library/PackSources.h"
#include "song/library/SampleFeatures.h"
#include "song/library/TrackDescription.h"
#include "song/model/SongFolder.h"
#include "song/render/SongRender.h"
#include "song/work/SongStaging.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace sv::song::inline work
{
void timingMark (const char* label)
{
    if (juce::SystemStats::getEnvironmentVariable ("SV_TIMING", {}).isEmpty())
        return;
    static std::atomic<double> last{ -1.0 };
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // The exchange stores the new mark and hands back the old one in a single step, so two threads
    // can't both measure from the same mark. The first call finds -1 and prints 0.0; marks at 1000
    // ms and 3500 ms print 0.0 and then 2.5.
    auto before = last.exchange (now);
    if (before < 0.0)
        before = now;
    std::fprintf (stderr, "[timing] %-28s %.1f s\n", label, (now - before) / 1000.0);
}

namespace
{
    double secondsSince (double startMs)
    {
        return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    }

    juce::String fileTitle (const juce::String& path)
    {
        return juce::File (path).getFileNameWithoutExtension();
    }
} // namespace

/** Everything one write works on, from the request to the rendered folder. */
struct SongWriter::Draft
{
    WriteRequest request;
    TakeSettings take;
    Options options; // the request's options, completed by the picks
    Profile profile;
    bool useLibrary = false;
    bool samplesOnly = false;
    Target target;
    juce::uint32 pickSeed = 0;
    std::shared_ptr<const Library> usable; // the picks point into it
    // Filled by pick, so it stays empty when a write uses no samples. addSampleLayers may use it
    // unchecked, because samplesOnly makes write call pick first.
    std::optional<library::LoopJudge> judge;
    LibraryPicks picks;
    Song song;
    bool hasKit = false;
    juce::String missingNote;
    juce::File folder;  // where the song lies once written
    juce::File staging; // where it is written
    Rendered rendered;
    juce::String used;
    juce::File ableton;
};

SongWriter::SongWriter (EditContext& c) : context (c)
{
    setup.render = [] (const Song& song, const RenderSettings& settings, const juce::File& folder, Rendered& out,
                       std::function<void (float)> progress, std::function<bool()> cancel)
    { return sv::song::renderSong (song, settings, folder, out, std::move (progress), std::move (cancel)); };
    setup.cutKitLoops = [this] (Song& song) { return context.kitCuts().cutKitLoops (song); };
    setup.makeTransitions = [] (const Library& usable, const Song& song, juce::uint32 seed, const juce::StringArray& packs,
                                const juce::StringArray& words) { return compose::makeTransitions (usable, song, seed, packs, words); };
}

void SongWriter::write (const WriteRequest& request, const TakeSettings& take)
{
    // The compose time is summed from two stretches below, so it has to start from zero for each
    // write.
    timings = {};
    const auto started = juce::Time::getMillisecondCounterHiRes();

    context.setStage (job::writing, 0.02f, "writing a new song...");

    // A folder that can't be written is said now, not after minutes of rendering.
    if (!staging::canWriteSongs (context.appFolder().getChildFile ("Songs")))
    {
        context.setStage (job::failed, 0.0f, write::couldNotSaveSentence);
        return;
    }

    Draft draft;
    draft.request = request;
    draft.take = take;
    draft.options = request.options;

    const auto librarySize = context.jobLibrary().entries.size();
    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            if (status.hasReference)
            {
                draft.profile = status.reference;
                draft.profile.name = status.referenceName;
            }
            // An empty library switches both off. A samples-only request then gets a generated
            // song instead of ending at the check for missing loops further down.
            draft.useLibrary = request.useMySamples && librarySize > 0;
            draft.samplesOnly = request.samplesOnly && librarySize > 0;
        });

    auto mark = juce::Time::getMillisecondCounterHiRes();
    draft.target = chooseTarget (draft.profile, request.weather, draft.options);
    // A pick seed of 0 means none was given, and the picks follow the song's own seed. Any other
    // value changes the picks while the generator still works from options.seed.
    draft.pickSeed = draft.options.pickSeed != 0 ? (juce::uint32) draft.options.pickSeed : draft.options.seed;
    timings.compose += secondsSince (mark);

    mark = juce::Time::getMillisecondCounterHiRes();
    if (draft.useLibrary || draft.samplesOnly)
        pick (draft);
    timings.pick = secondsSince (mark);

    // Stops before the generator runs: addSampleLayers would drop every generated part but the
    // drums and have no loop to put in their place.
    if (draft.samplesOnly && draft.picks.choices.empty())
    {
        context.setStage (job::failed, 0.0f, write::noLoopsSentence);
        return;
    }

    mark = juce::Time::getMillisecondCounterHiRes();
    auto& song = draft.song;
    // Has to come after pick, which may have set the fixed tempo and key in the options so that
    // the generated parts fit the chosen loop.
    song = generate (draft.profile, request.weather, draft.options);
    // The suffix goes on before the song folder is named from the title, so further takes get
    // names of their own.
    song.title += take.titleSuffix;
    song.groove = draft.profile.valid && draft.profile.groove.valid ? draft.profile.groove : write::styleGroove (song.style);
    song.drumSamples = draft.picks.drumSamples;
    // Also decides, in a samples-only write, whether the generated drum parts stay in the song.
    draft.hasKit = !song.drumSamples.empty();
    write::shapeToReference (song, draft.profile);
    song.refTone = draft.profile.valid ? draft.profile.tone : Tone{};
    write::describeGenerated (song, draft.hasKit, draft.picks.drumPack, draft.picks.drumPacks);
    timings.compose += secondsSince (mark);

    mark = juce::Time::getMillisecondCounterHiRes();
    // Needs the drum samples set above, since the cuts are made from the loops among them. When
    // any was cut, the drum parts without a kit of their own are given the text that says so.
    if (setup.cutKitLoops && setup.cutKitLoops (song))
        for (auto& part : song.parts)
            if (part.kind == PartKind::drums && part.kit.empty())
                part.remix = library::KitCuts::remixText;
    timings.cut = secondsSince (mark);

    mark = juce::Time::getMillisecondCounterHiRes();
    addLibraryLoops (draft);
    if (draft.useLibrary || draft.samplesOnly)
        addTransitions (draft);
    // Taken after the loops and transitions are in the song, so that it covers them too. placeSong
    // writes it into the song file and publishSong puts it in the status.
    draft.used = write::usedText (song, draft.hasKit);
    timings.layers = secondsSince (mark);

    const auto songs = context.appFolder().getChildFile ("Songs");
    // Only the wanted name: if another folder takes it during the render, placeSong changes
    // draft.folder to a numbered one. Code after that has to read draft.folder again and not keep
    // an earlier copy.
    draft.folder = write::newSongFolder (songs, song.title);
    draft.staging = staging::newStagingFolder (songs);

    timingMark ("ready to record");
    context.setStage (job::rendering, 0.05f, "recording \"" + song.title + "\"...");
    // Saved ahead of the long render, so a render that fails doesn't cost the features measured so
    // far.
    context.sampleFeatures().save (library::SampleFeatures::fileIn (context.appFolder()));

    mark = juce::Time::getMillisecondCounterHiRes();
    const bool rendered = renderSong (draft);
    timings.render = secondsSince (mark);
    if (!rendered)
    {
        // Reached when the recording failed and also when the folder couldn't be placed. In the
        // second case placeSong has already removed the staging folder, and there is nothing left
        // to delete.
        draft.staging.deleteRecursively();
        context.setStage (job::failed, 0.0f, write::couldNotSaveSentence);
        timings.total = secondsSince (started);
        return;
    }

    mark = juce::Time::getMillisecondCounterHiRes();
    publishSong (draft);
    timings.publish = secondsSince (mark);
    timings.total = secondsSince (started);
}

//==================================================================================================
// Library picks

void SongWriter::pick (Draft& draft)
{
    context.setStage (job::writing, 0.03f, "looking through your samples...");
    context.refreshUsable();
    // The draft shares ownership of this library, which keeps the entries behind the picks alive
    // until the write ends. It is fetched after the refresh, so the picks see the refreshed one.
    draft.usable = context.usable();
    draft.judge.emplace (context.sampleFeatures(), context.jobLibrary(), context.taste());

    auto& judge = *draft.judge;
    const auto& target = draft.target;
    const LoopBarsFn bars = [] (const juce::String& path, double bpm) { return library::LoopJudge::loopBars (path, bpm); };
    const LoopTuneFn tune = [&] (const juce::String& path) { return judge.tuneFor (path, target.key, target.minor); };
    const LikenessFn sound = [&] (const juce::String& path) { return judge.soundsLike (path, draft.profile, target.wish); };

    auto& picks = draft.picks;
    picks = pickFromLibrary (*draft.usable, target, draft.pickSeed, bars, {}, tune, sound);

    const auto& avoid = draft.take.avoid;
    if (!avoid.isEmpty())
    {
        compose::putAvoidedLast (picks.choices, avoid); // what the previous take used goes last

        // Moves the kit on to the first pack that is neither in the avoid list nor the one just
        // picked. With packs A, B and C, A picked and "pack:B" avoided, that is C. Only this one
        // pack is tried: if it yields no drum samples, the kit already picked stays.
        for (auto& pack : picks.drumPacks)
        {
            if (avoid.contains ("pack:" + pack) || pack == picks.drumPack)
                continue;
            auto other = pickFromLibrary (*draft.usable, target, draft.pickSeed, bars, pack, {}, {});
            if (!other.drumSamples.empty())
            {
                picks.drumSamples = other.drumSamples;
                picks.drumPack = other.drumPack;
            }
            break;
        }
    }

    if (picks.anchor != nullptr)
    {
        const auto& o = draft.options;
        const bool asked = o.dawBpm > 0.0 || o.promptBpm > 0.0 || o.genreBpm > 0.0;
        // A tempo asked for by the DAW, the prompt or the genre wins, and the target's tempo is
        // used. Otherwise the song follows the loops: with nothing asked, picks.bpm at 0 and an
        // anchor at 92 bpm, the song is fixed at 92. Without an anchor the options stay as they
        // were.
        draft.options.fixedBpm = asked ? target.bpm : picks.bpm > 0.0 ? picks.bpm : picks.anchor->bpm;
        draft.options.fixedKey = target.key;
        draft.options.fixedMinor = target.minor;
    }
}

//==================================================================================================
// Library loops in the song

void SongWriter::addLibraryLoops (Draft& draft)
{
    // A samples-only song has its generated music replaced by loops, while any other song keeps
    // its parts and gains at most one loop track.
    if (draft.samplesOnly)
        addSampleLayers (draft);
    else if (draft.picks.anchor != nullptr && !draft.picks.choices.empty())
        addLoopTrack (draft);
}

void SongWriter::addSampleLayers (Draft& draft)
{
    auto& song = draft.song;
    auto& parts = song.parts;
    // With a kit the generated drum parts survive; without one every generated part goes, and the
    // song consists of what is added below.
    parts.erase (std::remove_if (parts.begin(), parts.end(), [&] (const Part& p) { return p.kind != PartKind::drums || !draft.hasKit; }),
                 parts.end());

    auto slots = write::sortIntoSlots (draft.picks.choices, draft.pickSeed, draft.options.instruments);
    draft.missingNote = slots.missingNote;

    compose::LoopLayers layers (song, { &draft.profile, draft.hasKit, {}, &context.jobLibrary(), &context.sampleFeatures() });
    if (!slots.music.empty())
    {
        // The bass, pad and vocal loops are ranked against the main loop too, then keep their slots.
        std::vector<LoopChoice*> others (slots.music.begin() + 1, slots.music.end());
        for (auto* extra : { slots.bass, slots.pad, slots.vocal })
            if (extra != nullptr)
                others.push_back (extra);
        auto& judge = *draft.judge;
        // Runs before any layer is added, because the choices are handed over changeable and the
        // layers are then built from them as they stand. The first music loop is the main one the
        // others are compared with.
        layers.agreeWithMain (*slots.music.front(), others, draft.take.avoid,
                              [&judge] (const juce::String& path) { return judge.chordsOf (path); });
    }

    auto add = [&] (const LoopChoice* choice, const juce::String& label, compose::Role role)
    {
        if (choice != nullptr)
            layers.addLoopLayer (*choice, label, role);
    };
    add (slots.drums, "drum loop", compose::Role::drums);
    add (slots.percussion, "percussion", compose::Role::percussion);
    add (slots.bass, "bass loop", compose::Role::bass);
    // With five music loops, an askedFound of 4 or more lets four of them in, and a lower one lets
    // in three.
    const size_t musicLayers = std::min (slots.music.size(), (size_t) (slots.askedFound >= 4 ? 4 : 3));
    // The index doubles as the role, so the first four values of compose::Role decide which role
    // each music layer gets. Reordering that enum would change the layers.
    for (size_t i = 0; i < musicLayers; ++i)
        add (slots.music[i], loopKindName (slots.music[i]->kind), (compose::Role) i);
    add (slots.pad, "pad", compose::Role::pad);
    add (slots.vocal, "vocal", compose::Role::vocal);
    // A riser in the usable library keeps the fx loop out of the song; write adds the transitions
    // from that same library right after this.
    if (draft.usable == nullptr || draft.usable->fxOfKind (SampleKind::riser).empty())
        add (slots.fx, "fx", compose::Role::fx);
}

void SongWriter::addLoopTrack (Draft& draft)
{
    auto& song = draft.song;
    const auto& choice = draft.picks.choices.front();
    // The first option has to have an entry, as its tempo is read below. It also makes
    // candidates[0] that option's path, even though later options without an entry are skipped.
    if (choice.options.empty() || choice.options.front().entry == nullptr)
        return;

    Part part;
    part.name = "loop";
    part.kind = PartKind::libraryLoop;
    for (auto& option : choice.options)
    {
        if (option.entry == nullptr)
            continue;
        // The two lists run in parallel, one tune for each path, so an option is added to both or
        // to neither.
        part.candidates.add (option.entry->path);
        part.candidateTunes.add (option.tune);
    }
    part.samplePath = part.candidates[0];
    part.autoTune = part.candidateTunes[0];

    const auto loopBpm = choice.options.front().entry->bpm;
    const auto factor = compose::tempoFactor (loopBpm, song.bpm);
    // A loop without a known tempo counts as 0 bars, and the method then returns without adding a
    // track. The tempo passed on is the one after the factor, the same that the stretch below is
    // worked out from.
    const auto n = loopBpm > 0.0 ? library::LoopJudge::loopBars (part.samplePath, loopBpm * factor) : 0;
    if (n < 1)
    {
        part.loopBars = 0;
        return;
    }
    part.loopBars = n;
    part.loopStartBars = write::chorusAndBridgeStarts (song, n);
    if (part.loopStartBars.empty())
        return;

    part.source = library::PackSources::label (part.samplePath) + fileTitle (part.samplePath);
    // The stretch in percent that remains after the tempo factor. A 70 bpm loop with a factor of 2
    // in a 147 bpm song gives 147 / 140 - 1, which is 5 percent faster.
    const auto stretch = (song.bpm / (loopBpm * factor) - 1.0) * 100.0;
    part.remix = library::remixText (part, stretch, song, context.jobLibrary(), &context.sampleFeatures());
    song.parts.push_back (std::move (part));
}

void SongWriter::addTransitions (Draft& draft)
{
    if (!setup.makeTransitions || draft.usable == nullptr)
        return;
    auto& song = draft.song;
    const auto& library = context.jobLibrary();
    auto entryFor = [&] (const juce::String& path) -> const LibraryEntry*
    {
        if (draft.judge)
            return draft.judge->entryFor (path);
        for (auto& e : library.entries)
            if (e.path == path)
                return &e;
        return nullptr;
    };

    // The drum kit's pack goes first, followed by the pack of each part's sample, without repeats.
    // Samples that have no library entry add nothing.
    juce::StringArray packs;
    if (draft.picks.drumPack.isNotEmpty())
        packs.add (draft.picks.drumPack);
    for (auto& part : song.parts)
        if (part.samplePath.isNotEmpty())
            if (auto* entry = entryFor (part.samplePath))
                packs.addIfNotAlreadyThere (entry->pack);

    auto transitions = setup.makeTransitions (*draft.usable, song, draft.pickSeed, packs, draft.target.genreWords);
    // The hits are examined before the track is moved into the song, since transitions can't be
    // relied on to hold them afterwards.
    const bool crash = std::any_of (transitions.fxHits.begin(), transitions.fxHits.end(),
                                    [&] (const FxHit& hit)
                                    {
                                        auto* entry = entryFor (hit.path);
                                        return entry != nullptr && entry->kind == SampleKind::crash;
                                    });
    if (crash)
        write::clearOpenHatsUnderCrash (song);
    // A track without hits is left out, so the song gets no silent part and no stem for it.
    if (!transitions.fxHits.empty())
        song.parts.push_back (std::move (transitions));
}

//==================================================================================================
// Render and publish

bool SongWriter::renderSong (Draft& draft)
{
    auto progress = [this] (float fraction) { context.reportProgress (fraction); };
    auto cancel = [this] { return context.shouldExit(); };
    const auto& settings = draft.request.render;

    // A missing renderer counts as a failed recording, unlike the kit cuts, the transitions and
    // the DAW helper, which are passed over when empty.
    if (!setup.render || !setup.render (draft.song, settings, draft.staging, draft.rendered, progress, cancel))
        return false;

    auto& song = draft.song;
    // These values come out of the render and have to be in the song before placeSong, which
    // writes the song file.
    song.matchEqDb = draft.rendered.matchEqDb;
    song.matchGainDb = draft.rendered.matchGainDb;
    song.playbackMakeupDb = draft.rendered.playbackMakeupDb;
    song.mixShaped = true;
    // Placed before the helper is called, so that the helper is given the paths of the final
    // folder and not those of the staging folder.
    if (!placeSong (draft))
        return false;

    timingMark ("recorded");
    // The processor may fill the slot while the job runs: it is read under the job lock.
    SongHelper helper;
    // Only the copy is made under the lock. The helper runs after it is released, so writing its
    // files doesn't hold up threads that poll the status.
    context.withLock ([&] (EditArgs&, Status&) { helper = setup.songHelper; });
    if (helper)
        if (auto file = helper (draft.song, draft.rendered); file.existsAsFile())
            draft.ableton = file;

    // For the DAW helper at once; the save below writes it again from the published song.
    if (draft.rendered.plan.existsAsFile())
    {
        // Line ends are first brought down to "\n" and then widened. Widening at once would turn
        // an existing "\r\n" into "\r\r\n".
        const auto text = draft.rendered.plan.loadFileAsString().replace ("\r\n", "\n").replace ("\n", "\r\n");
        replaceFileAtomically (context.appFolder().getChildFile (job::latestSongFileName), text);
    }
    // The song the standalone application opens next in this app folder, wherever it was written from.
    rememberLastSong (context.appFolder(), draft.folder);
    return true;
}

bool SongWriter::placeSong (Draft& draft)
{
    // The song file goes in first, its paths relative, so the folder opens the moment it has its name.
    job::Status written;
    for (auto& stem : draft.rendered.stems)
    {
        TrackInfo info;
        info.file = stem.getFullPathName();
        written.trackInfos.push_back (info);
    }
    written.rendered = draft.rendered;
    written.used = draft.used;
    const auto staged = draft.staging;
    // If the song file can't be written, the second half isn't run and no title is taken.
    // placeStaged may change draft.folder to a numbered name, so the new paths are worked out only
    // after it.
    if (!writeJsonFile (staged.getChildFile (file::songFileName), job::sessionToVar (draft.song, sessionOf (draft), written, staged)) ||
        !staging::placeStaged (staged, draft.folder))
    {
        staged.deleteRecursively();
        return false;
    }

    // Carries a path over to the new folder: "stems/a.wav" under staging becomes "stems/a.wav"
    // under draft.folder. A file outside the staging folder keeps its path.
    const auto moved = [&] (const juce::File& f)
    { return f.isAChildOf (staged) ? draft.folder.getChildFile (f.getRelativePathFrom (staged)) : f; };
    for (auto& stem : draft.rendered.stems)
        stem = moved (stem);
    draft.rendered.midi = moved (draft.rendered.midi);
    draft.rendered.mix = moved (draft.rendered.mix);
    draft.rendered.plan = moved (draft.rendered.plan);
    draft.rendered.folder = draft.folder;
    // The plan names the files where they were written; it is written again at the save.
    if (draft.rendered.plan.existsAsFile())
        replaceFileAtomically (draft.rendered.plan,
                               draft.rendered.plan.loadFileAsString().replace (staged.getFullPathName(), draft.folder.getFullPathName()));
    return true;
}

// Used for the staged song file and again for publishing, so both carry the same session. The seed
// is the generator's, not the separate pick seed.
job::Session SongWriter::sessionOf (const Draft& draft) const
{
    job::Session session;
    session.render = draft.request.render;
    session.target = draft.target;
    session.seed = draft.options.seed;
    session.drumPacks = draft.picks.drumPacks;
    session.reference = draft.profile;
    return session;
}

void SongWriter::publishSong (Draft& draft)
{
    const auto& song = draft.song;
    const auto session = sessionOf (draft);

    // Indexed by loop kind. Entry 0 stays 0 because the count starts at kind 1, and without a
    // usable library all of them stay 0. The counting is done before the lock is taken, which
    // keeps the locked stretch short.
    std::vector<int> loopCounts ((size_t) numLoopKinds, 0);
    if (draft.usable != nullptr)
        for (int k = 1; k < numLoopKinds; ++k)
            loopCounts[(size_t) k] = (int) draft.usable->loopsOfKind ((LoopKind) k, song.bpm).size();

    const auto ready = write::readySentence (song.title, song.bpm, draft.options.dawBpm, draft.missingNote);

    // One holding of the lock: no poller sees the new song without its state, or stage 4 before
    // a failed save has turned it into stage 5.
    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            // Set before openSong, whose save needs the session that belongs to this song.
            context.setSession (session);

            std::vector<model::TrackInfo> infos;
            infos.reserve (song.parts.size());
            for (size_t i = 0; i < song.parts.size(); ++i)
            {
                // Stems and parts are matched by position, so the parts must not be reordered
                // between the render and this point. A part beyond the last stem gets an empty
                // file.
                const auto stem = i < draft.rendered.stems.size() ? draft.rendered.stems[i] : juce::File();
                infos.push_back (context.describeTrack (song.parts[i], stem, song));
            }

            status.used = draft.used;
            status.rendered = draft.rendered;
            // The index is -1 when the folder isn't among the listed takes.
            status.takeIndex = status.takes.indexOf (draft.folder);
            status.ableton = draft.ableton == juce::File() ? juce::String() : draft.ableton.getFullPathName();
            status.loopCounts = loopCounts;

            // Must come before openSong: set afterwards, the done stage would cover up the failure
            // that a failed save reports.
            context.setStage (job::done, 1.0f, ready);
            context.openSong (song, std::move (infos), draft.folder); // saves; a failed save sets stage 5
        });
}
} // namespace sv::song::work

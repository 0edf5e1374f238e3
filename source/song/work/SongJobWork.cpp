/*
 * Ties one SongJob to the data its work needs: the session, the sample library, the pack switches,
 * the ratings and the song writer. The job calls in through the callbacks that hooks() returns,
 * and edits and requests call back out through the methods that take no job, which forward to the
 * job last bound by context(). That binding therefore has to come before any of those methods
 * runs. Session, library and pack switches are read and changed under the job's lock, and slower
 * work such as searching, rendering or writing files mostly runs on copies after the lock is
 * released.
 */
#include "song/work/SongJobWork.h"

#include "base/AudioIn.h"
#include "base/SafeFile.h"
#include "song/edits/EditHelpers.h"
#include "song/edits/EditTable.h"
#include "song/files/AppFolder.h"
#include "song/library/TrackDescription.h"
#include "song/library/WordSearch.h"
#include "song/model/SongFolder.h"
#include "song/model/SongMidi.h"
#include "song/render/MixRebuild.h"
#include "song/render/PartRenderer.h"
#include "song/work/SongRename.h"
#include "song/work/SongRequests.h"
#include "song/work/SongStaging.h"

namespace sv::song::inline work
{
namespace
{
    /** The takes in the song's "voice" folder ("take HH.MM.SS.wav", as the processor records them)
        that hold audio and that no part names: a take is only deleted once the song naming its
        track is saved, so these were cut off by a crash or a failed save. */
    juce::Array<juce::File> orphanedTakes (const juce::File& folder, const Song& song)
    {
        // A part can name a take in two ways, as the sample it plays or as the source of its tune,
        // so both count as in use.
        juce::StringArray named;
        for (const auto& part : song.parts)
        {
            named.add (part.samplePath);
            named.add (part.tune.source);
        }
        juce::Array<juce::File> orphans;
        // The name check comes first, so only files that no part names are opened to count their
        // frames. The search doesn't enter subfolders, and a take with zero frames is left out.
        for (const auto& file : folder.getChildFile ("voice").findChildFiles (juce::File::findFiles, false, "take *.wav"))
            if (!named.contains (file.getFullPathName()) && audioin::info (file).frames > 0)
                orphans.add (file);
        // Sorting by path puts the fixed-width times in order of the clock, and openSaved() names
        // the first one in its message. The name has no day in it, so "take 00.05.00.wav" sorts
        // before "take 23.50.00.wav" even when it was recorded after it.
        orphans.sort();
        return orphans;
    }
} // namespace

// Fills the gaps in the config first, because the pack switches, the kit cuts and the clean-up
// below all build their paths from config.appFolder.
SongJobWork::SongJobWork (Config c) : config (std::move (c))
{
    if (config.appFolder == juce::File())
        config.appFolder = sv::song::appFolder();
    // The call is qualified because a plain renderPart inside a member function would find the
    // member of that name, which itself calls config.renderPart. The same goes for writeMidi
    // below.
    if (!config.renderPart)
        config.renderPart = [] (const Song& song, const Part& part, const RenderSettings& settings, juce::AudioBuffer<float>& out,
                                const std::function<bool()>& cancelled)
        { return sv::song::renderPart (song, part, settings, out, cancelled); };
    if (!config.writeMidi)
        config.writeMidi = [] (const Song& song, const juce::File& file) { sv::song::writeMidi (song, file); };
    sources = library::PackSources (config.appFolder.getChildFile ("sources.json"));
    kits = library::KitCuts (config.appFolder.getChildFile (library::KitCuts::folderName));
    staging::removeLeftStaging (config.appFolder.getChildFile ("Songs")); // a killed write's
    staging::removeTemporaries (config.appFolder);                        // a killed save's "latest-song.json"
    // A name before :: is looked up only among namespaces and types, so edits::recut reaches the
    // namespace although edits is also a member here.
    installEdits (edits, { edits::recut, edits::kitLabel, edits::findChopsIn, {}, {} });
}

// Binds the job and hands this object out as its edit context. Binding the same job again is fine,
// so each hook that needs a context can simply call this. The assertion accepts no job or the same
// job, and it is checked in debug builds only.
EditContext& SongJobWork::context (SongJob& job)
{
    jassert (servedJob.load() == nullptr || servedJob.load() == &job); // the work serves one job
    servedJob = &job;
    return *this;
}

// Dereferences the pointer that context() stored, so it must not be called before a job has been
// bound.
SongJob& SongJobWork::boundJob() const
{
    auto* job = servedJob.load();
    jassert (job != nullptr);
    return *job;
}

// The callbacks capture this, so the object must stay at its address and outlive every copy of the
// hooks. Those for edits, references and writes bind the job through context(); the others pass it
// along explicitly.
SongJob::Hooks SongJobWork::hooks()
{
    SongJob::Hooks h;
    h.openSaved = [this] (SongJob& job, const juce::File& folder) { openSaved (job, folder); };
    h.applyEdit = [this] (SongJob& job, const SongJob::QueuedEdit& edit) { edits.apply (context (job), edit); };
    h.sessionSave = [this] (SongJob& job) { return sessionWrite (job); };
    h.rebuildMix = [this] (SongJob& job, const Song& song, const std::vector<SongJob::TrackInfo>& tracks)
    { return render::rebuildMix (song, tracks, job.songFolder(), session (job).render.sampleRate); };
    h.writeMidi = [this] (SongJob&, const Song& song, const juce::File& file) { writeMidi (song, file); };
    h.startUp = [this] (SongJob& job) { libraryUpkeep.startUp (job); };
    h.rescan = [this] (SongJob& job, const juce::Array<juce::File>& roots) { libraryUpkeep.rescan (job, roots); };
    h.listen = [this] (SongJob& job) { return libraryUpkeep.listenSlice (job); };
    h.renameOpenSong = [this] (SongJob& job, const juce::String& name)
    {
        SongWriter::SongHelper helper;
        // The helper is copied under the lock because setSongHelper() may replace it; the rename
        // then works with that copy and without this lock.
        locked (job, [&] { helper = songWriter.config().songHelper; });
        renameOpenSong (*this, job, name, helper);
    };
    h.analyseReference = [this] (SongJob& job, const juce::File& file)
    {
        // Needs a name: an unnamed temporary would be destroyed at once, while this one lives
        // until the request has returned or thrown.
        const SongWriter::FinishedRequest finished{ songWriter };
        requests::analyseReference (context (job), file);
    };
    h.write = [this] (SongJob& job, const SongJob::WriteRequest& request)
    {
        const SongWriter::FinishedRequest finished{ songWriter };
        requests::writeTakes (songWriter, context (job), request, [this, &job] (const juce::File& folder) { openSaved (job, folder); });
    };
    return h;
}

//==================================================================================================
// The song folder

std::function<bool()> SongJobWork::sessionWrite (SongJob& job)
{
    // Builds the texts to save under the lock and returns the disk work as a function, so the
    // caller can run it after the lock is released. The result stays empty when there is nothing
    // to save, so callers must test it before calling it.
    std::function<bool()> write;
    job.withLock (
        [&] (SongJob::EditArgs&, SongJob::Status& status)
        {
            const auto folder = job.songFolder();
            // While openSaved() has the opening flag up, a save asked for from inside
            // job.openSong() gets no write. A job without a song folder has nowhere to save to.
            if (opening || folder == juce::File())
                return;
            const auto song = job.openSongCopy();
            // A song without parts gets an empty plan, which makes the write below leave both plan
            // files as they are and save only the session.
            const auto plan =
                song.parts.empty() ? juce::String() : job::jsonText (job::planToVar (song, status.trackInfos, status.rendered.mix));
            const auto session = job::jsonText (job::sessionToVar (song, state, status, folder));
            // Captures everything by value and not this, so later changes to the song or session
            // can't reach a write that is already prepared.
            write = [folder, appFolder = config.appFolder, plan, session]
            {
                // A song whose folder vanished can't be saved: say so rather than lose the change quietly.
                if (!folder.isDirectory())
                    return false;
                if (plan.isNotEmpty())
                {
                    replaceFileAtomically (folder.getChildFile (job::planFileName), plan);
                    if (appFolder != juce::File())
                        replaceFileAtomically (appFolder.getChildFile (job::latestSongFileName), plan);
                }
                // The session file is written after the plan files, and its result is the one
                // reported to the caller.
                return replaceFileAtomically (folder.getChildFile (file::songFileName), session);
            };
        });
    return write;
}

bool SongJobWork::saveSession (SongJob& job)
{
    const auto write = sessionWrite (job);
    // Nothing to save counts as success, so false means that a write was tried and failed.
    return !write || write();
}

// Loads a saved song into the job. The session is read in full before anything in the job changes,
// so a folder that can't be read leaves the open song as it was.
void SongJobWork::openSaved (SongJob& job, const juce::File& folder)
{
    staging::removeTemporaries (folder); // a killed write's
    job::SavedSession saved;
    if (readSession (folder, saved).failed())
        return;

    // Has to come before the loop counts below, which dereference usableLibrary; the pointer is
    // set nowhere else than in refreshUsable().
    refreshUsable (job);

    // Session, status and song change under one lock, so no other holder of it sees the new
    // session beside the old song. info() takes the lock again for each part, so locking must be
    // able to nest on one thread.
    job.withLock (
        [&] (SongJob::EditArgs&, SongJob::Status& status)
        {
            state = saved.session;

            std::vector<SongJob::TrackInfo> infos;
            infos.reserve (saved.song.parts.size());
            // Stems and parts are matched by index, so the saved lists must have the same order.
            for (size_t i = 0; i < saved.song.parts.size(); ++i)
                infos.push_back (info (job, saved.song.parts[i], saved.rendered.stems[i], saved.song));

            status.used = saved.used;
            status.takes = saved.takes;
            // Stays -1 when the opened folder isn't among the saved takes.
            status.takeIndex = -1;
            for (int i = 0; i < saved.takes.size(); ++i)
                if (saved.takes[i] == folder)
                    status.takeIndex = i;
            status.rendered = saved.rendered;
            status.ableton = saved.ableton;

            // Counting starts at kind 1, so slot 0 stays at zero. The counts depend on the song's
            // tempo as well as on which packs are usable.
            status.loopCounts.assign (numLoopKinds, 0);
            for (int k = 1; k < numLoopKinds; ++k)
                status.loopCounts[(size_t) k] = (int) usableLibrary->loopsOfKind ((LoopKind) k, saved.song.bpm).size();

            // The title and the orphaned takes are read here because saved.song is moved into the
            // job a few lines down and can't be relied on afterwards.
            const auto title = saved.song.title;
            status.orphanedTakes = orphanedTakes (folder, saved.song);
            opening = true;
            job.openSong (std::move (saved.song), std::move (infos), folder);
            opening = false;
            auto message = "\"" + title + "\" is back, as you left it";
            if (!status.orphanedTakes.isEmpty())
                message << "; a recording never made it into the song: voice/" << status.orphanedTakes[0].getFileName()
                        << " (drop it on a track to keep it)";
            job.setStage (job::done, 1.0f, message);
        });
}

// Returns a copy, so changes to it have no effect until they are passed to setSession(), which
// replaces the whole session, including anything changed in between.
job::Session SongJobWork::session (SongJob& job) const
{
    job::Session copy;
    locked (job, [&] { copy = state; });
    return copy;
}

void SongJobWork::setSession (SongJob& job, job::Session s)
{
    locked (job, [&] { state = std::move (s); });
}

int SongJobWork::nextEditNumber (SongJob& job)
{
    int n = 0;
    // Raises the counter and reads it in one locked step: with editCounter at 4, the call stores
    // and returns 5. The counter is part of the session, so openSaved() and setSession() replace
    // it too.
    locked (job, [&] { n = ++state.editCounter; });
    return n;
}

SongJob::TrackInfo SongJobWork::info (SongJob& job, const Part& part, const juce::File& stem, const Song& song) const
{
    SongJob::TrackInfo result;
    // The lock is held for the whole description because it reads the library in place and not
    // from a copy.
    locked (job, [&] { result = library::describeTrack (part, stem, song, library); });
    return result;
}

void SongJobWork::writeMidi (const Song& song, const juce::File& file) const
{
    if (config.writeMidi)
        config.writeMidi (song, file);
}

//==================================================================================================
// Sources and the library

void SongJobWork::setLibrary (SongJob& job, Library l)
{
    locked (job, [&] { library = std::move (l); });
}

Library SongJobWork::libraryCopy (SongJob& job) const
{
    Library copy;
    locked (job, [&] { copy = library; });
    return copy;
}

void SongJobWork::modifyLibrary (SongJob& job, const std::function<void (Library&)>& change)
{
    // The change runs with the lock held, so it should be short. Snapshots from usable() don't
    // show it until refreshUsable() has run.
    locked (job, [&] { change (library); });
}

void SongJobWork::refreshUsable (SongJob& job)
{
    // Puts a new read-only library in place of the old one and never alters one already handed
    // out, so a thread still using an earlier snapshot keeps it alive and unchanged.
    locked (job, [&] { usableLibrary = std::make_shared<const Library> (sources.usable (library)); });
}

std::shared_ptr<const Library> SongJobWork::usable (SongJob& job) const
{
    std::shared_ptr<const Library> snapshot;
    // The pointer is null until the first refreshUsable().
    locked (job, [&] { snapshot = usableLibrary; });
    return snapshot;
}

juce::StringArray SongJobWork::librarySearch (SongJob& job, const juce::String& text, int limit)
{
    // Refreshing first lets pack switches and library changes made since the last snapshot count
    // in this search. The search itself then runs on the snapshot, outside the lock.
    refreshUsable (job);
    const auto snapshot = usable (job);
    return library::searchLibraryNames (*snapshot, text, limit);
}

bool SongJobWork::packOn (SongJob& job, int sourceKind, const juce::String& pack)
{
    bool on = false;
    locked (job, [&] { on = sources.packOn (sourceKind, pack); });
    return on;
}

std::set<std::pair<int, juce::String>> SongJobWork::packsOn (SongJob& job, const std::set<std::pair<int, juce::String>>& packs)
{
    std::set<std::pair<int, juce::String>> on;
    // One lock covers the whole set, so the answer can't mix switches from before and after a
    // change made by another thread.
    locked (job,
            [&]
            {
                for (const auto& pack : packs)
                    if (sources.packOn (pack.first, pack.second))
                        on.insert (pack);
            });
    return on;
}

void SongJobWork::setPackOn (SongJob& job, int sourceKind, const juce::String& pack, bool on)
{
    locked (job, [&] { sources.setPackOn (sourceKind, pack, on); });
}

void SongJobWork::setPacksOn (SongJob& job, const std::vector<std::pair<int, juce::String>>& packs, bool on)
{
    locked (job, [&] { sources.setPacksOn (packs, on); });
}

std::vector<SongJob::PackRow> SongJobWork::packRows (SongJob& job)
{
    std::vector<std::pair<juce::String, juce::String>> pathsAndPacks;
    library::PackSources switches;
    locked (job,
            [&]
            {
                // Reloading comes before the copy, so the rows are built from the reloaded
                // switches. Only paths and pack names are copied from the library, and the rows
                // are worked out after the lock is released.
                sources.reload();
                switches = sources;
                pathsAndPacks.reserve (library.entries.size());
                for (auto& e : library.entries)
                    pathsAndPacks.emplace_back (e.path, e.pack);
            });
    return switches.rows (pathsAndPacks);
}

//==================================================================================================
// Library knowledge

void SongJobWork::saveFeatures()
{
    features.save (library::SampleFeatures::fileIn (config.appFolder));
}

// Lists the samples a rating of this part applies to: its own sample, the song's whole kit if it
// is a drum part, and its effect hits. Hits already listed are skipped, so a part with sample A
// and hits A, B, B gives A, B.
juce::StringArray SongJobWork::ratedSamples (const Part& part, const Song& song)
{
    juce::StringArray list;
    if (part.samplePath.isNotEmpty())
        list.add (part.samplePath);
    if (part.kind == PartKind::drums)
        for (auto& [note, path] : song.drumSamples)
            list.add (path);
    for (auto& hit : part.fxHits)
        if (!list.contains (hit.path))
            list.add (hit.path);
    return list;
}

// Gathers what the rating needs under the lock, records it without the lock, then passes the
// outcome to the job.
void SongJobWork::applyRating (SongJob& job, int track, int value)
{
    juce::StringArray rated;
    juce::String key;
    std::map<juce::String, juce::String> packOf;
    bool inRange = false;
    locked (job,
            [&]
            {
                const auto song = job.openSongCopy();
                // This return leaves only the lambda, so inRange tells the method itself whether
                // to stop.
                if (track < 0 || track >= (int) song.parts.size())
                    return;
                inRange = true;
                rated = ratedSamples (song.parts[(size_t) track], song);
                key = SongJob::trackKey (song.parts[(size_t) track], song);
                for (auto& s : rated)
                    for (auto& e : library.entries)
                        if (e.path == s)
                        {
                            // The first library entry with this path decides the pack. A sample
                            // the library doesn't list gets no entry here, and the lookup below
                            // then answers with an empty name.
                            packOf.emplace (s, e.pack);
                            break;
                        }
            });
    if (!inRange)
        return;

    // The record returns the rating that now stands, which need not be the value passed in; that
    // result is what the job is given.
    const int now = tasteRecord.rate (
        key, rated, value,
        [&] (const juce::String& s)
        {
            auto f = packOf.find (s);
            return f == packOf.end() ? juce::String() : f->second;
        },
        [&] (const juce::String& s) -> std::optional<std::array<float, 10>>
        {
            // Tone bands are passed on only for samples that have been measured with a valid
            // result; for others the record is told there are none.
            if (auto* h = features.find (s); h != nullptr && h->feel.valid)
                return h->feel.tone.bands;
            return std::nullopt;
        });
    tasteRecord.save (library::Taste::fileIn (config.appFolder));
    job.setRating (key, now);

    // Swaps the sound only when a thumbs-down value of -1 was given and -1 is also what stands
    // afterwards. If the record settled on another rating, the track keeps its sound.
    if (value == -1 && job.ratingOf (track) == -1)
        edits.apply (context (job), { track, SongJob::EditOp::swap, nullptr });
}

//==================================================================================================
// The edit context

Song SongJobWork::openSongCopy() const
{
    // From here on, the methods without a job argument act on the bound job, so context() must
    // have run first.
    return boundJob().openSongCopy();
}

juce::File SongJobWork::songFolder() const
{
    return boundJob().songFolder();
}

void SongJobWork::withLock (const std::function<void (EditArgs&, Status&)>& fn)
{
    boundJob().withLock (fn);
}

void SongJobWork::withOpenSong (const std::function<void (Song&, Status&)>& fn)
{
    boundJob().withOpenSong (fn);
}

void SongJobWork::publish (Song song, std::vector<model::TrackInfo> trackInfos)
{
    boundJob().publish (std::move (song), std::move (trackInfos));
}

void SongJobWork::openSong (Song song, std::vector<model::TrackInfo> trackInfos, const juce::File& folder)
{
    boundJob().openSong (std::move (song), std::move (trackInfos), folder);
}

void SongJobWork::saveSession()
{
    // Leaves the saving to the job, unlike saveSession (job), which writes the files before it
    // returns.
    boundJob().saveSession();
}

void SongJobWork::afterNextSave (std::function<void()> then)
{
    boundJob().afterNextSave (std::move (then));
}

void SongJobWork::noteChainChange()
{
    boundJob().noteChainChange();
}

void SongJobWork::noteDrumSwap (const juce::String& sampleName)
{
    boundJob().noteDrumSwap (sampleName);
}

void SongJobWork::setStage (Stage stage, float progress, const juce::String& message)
{
    boundJob().setStage (stage, progress, message);
}

void SongJobWork::dropTrackEdits (int track)
{
    boundJob().dropTrackEdits (track);
}

void SongJobWork::queueEdit (int track, EditOp op)
{
    boundJob().editTrack (track, op);
}

bool SongJobWork::shouldExit() const
{
    return boundJob().shouldExit();
}

job::Session SongJobWork::session() const
{
    return session (boundJob());
}

void SongJobWork::setSession (job::Session s)
{
    setSession (boundJob(), std::move (s));
}

int SongJobWork::nextEditNumber()
{
    return nextEditNumber (boundJob());
}

bool SongJobWork::renderPart (const Song& song, const Part& part, const RenderSettings& settings, juce::AudioBuffer<float>& out)
{
    auto& job = boundJob();
    // A pitched drum part shifts each of its kit's sounds before it plays: the status says so while
    // it renders, and then shows what it showed before.
    const bool pitchedKit = part.kind == PartKind::drums && part.pitchSemis != 0;
    // The name is a UTF-8 byte string, so it is decoded explicitly to keep accented letters
    // intact. The finished text also serves below as the mark that the status is still this
    // method's own.
    const auto step = "pitching " + juce::String (juce::CharPointer_UTF8 (part.name.c_str())) + "...";
    juce::String before;
    float progressBefore = 1.0f;
    if (pitchedKit)
        withLock (
            [&] (EditArgs&, Status& status)
            {
                before = status.message;
                progressBefore = status.progress;
                status.message = step;
                status.progress = 0.05f;
            });
    // Runs without the lock, so the status can be read and changed during a long render. The
    // callback lets the renderer stop early when the job is told to exit, and without a renderer
    // the result is false.
    const bool rendered = config.renderPart && config.renderPart (song, part, settings, out, [&job] { return job.shouldExit(); });
    if (pitchedKit)
        withLock (
            [&] (EditArgs&, Status& status)
            {
                // Restores the old status only if the message is still the one set above. Another
                // message set during the render is newer and must not be overwritten.
                if (status.message == step)
                {
                    status.message = before;
                    status.progress = progressBefore;
                }
            });
    return rendered;
}

bool SongJobWork::renderSong (const Song& song, const RenderSettings& settings, const juce::File& folder, Rendered& out,
                              std::function<void (float)> progress, std::function<bool()> cancel)
{
    const auto& render = songWriter.config().render;
    // Gives false when no render function is set, just as when the render itself reports failure.
    return render && render (song, settings, folder, out, std::move (progress), std::move (cancel));
}

void SongJobWork::setSongHelper (SongJob& job, SongWriter::SongHelper helper)
{
    locked (job, [&] { songWriter.config().songHelper = std::move (helper); });
}

juce::File SongJobWork::songHelper (const Song& song, const Rendered& rendered)
{
    SongWriter::SongHelper helper;
    // Copies the helper under the lock and calls it after release, so a slow helper doesn't hold
    // up others waiting for the job. Without a helper the result is an empty file.
    withLock ([&] (EditArgs&, Status&) { helper = songWriter.config().songHelper; });
    return helper ? helper (song, rendered) : juce::File();
}

int SongJobWork::tuneFor (const juce::String& path, int key, bool minor)
{
    return judge().tuneFor (path, key, minor);
}

juce::File SongJobWork::rebuildMix (const Song& song, const std::vector<model::TrackInfo>& tracks)
{
    auto& job = boundJob();
    // Takes the folder and the sample rate from the bound job and its session, as the rebuildMix
    // hook does for the job it is given.
    return render::rebuildMix (song, tracks, job.songFolder(), session (job).render.sampleRate);
}

model::TrackInfo SongJobWork::describeTrack (const Part& part, const juce::File& stem, const Song& song) const
{
    return info (boundJob(), part, stem, song);
}

void SongJobWork::refreshUsable()
{
    refreshUsable (boundJob());
}

std::shared_ptr<const Library> SongJobWork::usable() const
{
    return usable (boundJob());
}

void SongJobWork::rate (int track, int value)
{
    applyRating (boundJob(), track, value);
}
} // namespace sv::song::work

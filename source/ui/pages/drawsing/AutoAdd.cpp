/*
 * Carries drawn melodies from the voice helper's snapshot into the song. Each tick refreshes the
 * snapshot, lets collect::plan turn it into lanes, a status line and steps, and then either asks
 * for a version's download or launches a worker to fit one already fetched. The collected and
 * requested sets belong to the context and keep a version from being handled twice. A worker has
 * its own copy of the job and hands its result back as a posted step; the adapters at the end
 * forward all this to the page context and the processor's jobs.
 */
#include "ui/pages/drawsing/AutoAdd.h"

#include "ui/pages/drawsing/AutoAddFit.h"

#include <new>

namespace sv::ai
{
void AutoAdd::tick (sv::ui::PageContext& context)
{
    PageCollectorSide side (context);
    tick (side);
}

void AutoAdd::tick (CollectorSide& context)
{
    calls.add ("tick");
    // Done before the check for an open song, so the snapshot keeps up even while none is open.
    context.copyVoiceSnapshot (snapshot, seen);
    const auto& song = context.status();
    if (!song.songOpen)
        return; // the last lanes and line stay
    status.clear();
    pending.clear();

    // References, not copies: the inserts and erases below change the context's own sets, which
    // the next tick's plan reads.
    auto& collected = context.collectedVersions();
    auto& requested = context.requestedVersions();
    auto plan = collect::plan (snapshot, song.song, collected, requested);
    status = std::move (plan.status);
    pending = std::move (plan.lanes);
    if (plan.steps.empty() && plan.mergesDone.isEmpty())
        return;

    // The folder is read (a short hold of the song job's lock) only on the ticks that need it.
    const auto folder = plan.steps.empty() ? juce::File() : context.songFolder();
    const auto voiceFolder = folder == juce::File() ? juce::File() : folder.getChildFile ("voice");
    if (!plan.steps.empty() && voiceFolder == juce::File())
        return; // the song closed under us: everything waits for a later tick, its merges too
    bool launched = true;
    for (const auto& step : plan.steps)
    {
        const auto key = collect::versionKey (step.job, step.version);
        if (step.kind == collect::Step::Kind::fit)
        {
            // A worker that could not start is tried again on the next tick.
            if (collected.insert (key).second && !start (context, step, voiceFolder))
            {
                collected.erase (key);
                launched = false;
            }
        }
        else if (requested.insert (key).second)
        {
            // The download's target lies in this folder, so it is created before the fetch is
            // asked for.
            voiceFolder.createDirectory();
            context.fetchVoiceVersion (step.job, step.version, voiceFolder.getChildFile (collect::downloadName (step.job, step.version)));
        }
    }
    // Its workers hold their own copies: the record is no longer needed.
    if (launched)
        for (const auto& token : plan.mergesDone)
            context.dropDrawnMerge (token);
}

bool AutoAdd::start (CollectorSide& context, const collect::Step& step, const juce::File& voiceFolder)
{
    const auto download = snapshot.fetched.find (collect::versionKey (step.job, step.version));
    if (download == snapshot.fetched.end())
        return true;

    collect::FitJob job;
    job.download = download->second;
    job.result = voiceFolder.getChildFile (collect::resultName (step.job, step.version));
    job.start = step.tag.start;
    job.description = "drawn, " + step.tag.name;
    job.text = "your drawn melody, sung by the voice helper";
    job.token = step.tag.token;
    // Bends and merge are copied into the job here, so the worker never touches this object's map
    // or the context. Without a token the job carries neither.
    if (job.token.isNotEmpty())
    {
        if (const auto found = bends.find (job.token); found != bends.end())
            job.bends = found->second;
        job.merge = context.drawnMerge (job.token);
    }

    // The work captures the job but not this, so the worker does not depend on the collector still
    // existing when it ends.
    return context.launchCounted (
        [job = std::move (job)] (CollectorJobs& jobs)
        {
            try
            {
                if (!collect::fit (job))
                    return; // unreadable, too long or not written: nothing is said
            }
            catch (const std::bad_alloc&)
            {
                // Running out of memory, which merged() also reports for a length no buffer can
                // hold, ends the work without a post, so no track is added.
                return;
            }
            // Posted only after fit() has written the file. The step takes copies of what it
            // needs, as the worker's job may be gone when it runs, and it adds the vocal before
            // recording the take's path for the token.
            jobs.postToProcessor (
                [result = job.result, description = job.description, text = job.text, token = job.token] (CollectorJobs& side)
                {
                    side.addSungVocal (result, description, text, true, "drawn and sung", true);
                    if (token.isNotEmpty())
                        side.setDrawTakeFile (token, result.getFullPathName());
                });
        });
}

//==================================================================================================
// The side over a page context.

namespace
{
    /** A fitting worker's reach over the processor's jobs side. */
    class PageCollectorJobs final : public CollectorJobs
    {
    public:
        explicit PageCollectorJobs (sv::ui::ProcessorJobs& processorJobs) : jobs (processorJobs) {}

        void postToProcessor (std::function<void (CollectorJobs&)> step) override
        {
            jobs.postToProcessor (
                [step = std::move (step)] (sv::ui::ProcessorJobs& side)
                {
                    // A fresh adapter is built around the side the step is given; the one that
                    // posted it lives on the worker's stack and may have ended.
                    PageCollectorJobs reach (side);
                    step (reach);
                });
        }
        void addSungVocal (const juce::File& file, const juce::String& name, const juce::String& description, bool vocal,
                           const juce::String& kind, bool replace) override
        {
            jobs.addSungVocal (file, name, description, vocal, kind, replace);
        }
        void setDrawTakeFile (const juce::String& token, const juce::String& path) override { jobs.setDrawTakeFile (token, path); }

    private:
        sv::ui::ProcessorJobs& jobs;
    };
} // namespace

const sv::song::job::Status& PageCollectorSide::status() const
{
    return context.status();
}

bool PageCollectorSide::copyVoiceSnapshot (sv::voice::Snapshot& copy, int& seen)
{
    return context.copyVoiceSnapshot (copy, seen);
}

juce::File PageCollectorSide::songFolder() const
{
    return context.songFolder();
}

void PageCollectorSide::fetchVoiceVersion (const juce::String& job, int version, const juce::File& target)
{
    context.fetchVoiceVersion (job, version, target);
}

std::set<juce::String>& PageCollectorSide::collectedVersions()
{
    return context.collectedVersions();
}

std::set<juce::String>& PageCollectorSide::requestedVersions()
{
    return context.requestedVersions();
}

std::optional<sv::song::stack::DrawnMerge> PageCollectorSide::drawnMerge (const juce::String& token) const
{
    return context.drawnMerge (token);
}

void PageCollectorSide::dropDrawnMerge (const juce::String& token)
{
    context.dropDrawnMerge (token);
}

bool PageCollectorSide::launchCounted (std::function<void (CollectorJobs&)> work)
{
    return context.launchCounted (
        [work = std::move (work)] (sv::ui::ProcessorJobs& jobs)
        {
            // The adapter lives only for this call, so the work must not keep a reference to it in
            // a posted step.
            PageCollectorJobs reach (jobs);
            work (reach);
        });
}
} // namespace sv::ai

#include "ui/pages/drawsing/AutoAdd.h"

#include "ui/pages/drawsing/AutoAddFit.h"

#include <new>

namespace sv::ai
{
void AutoAdd::tick (sv::ui::PageContext& context)
{
    calls.add ("tick");
    context.copyVoiceSnapshot (snapshot, seen);
    const auto& song = context.status();
    if (!song.songOpen)
        return; // the last lanes and line stay
    status.clear();
    pending.clear();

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
            voiceFolder.createDirectory();
            context.fetchVoiceVersion (step.job, step.version, voiceFolder.getChildFile (collect::downloadName (step.job, step.version)));
        }
    }
    // Its workers hold their own copies: the record is no longer needed.
    if (launched)
        for (const auto& token : plan.mergesDone)
            context.dropDrawnMerge (token);
}

bool AutoAdd::start (sv::ui::PageContext& context, const collect::Step& step, const juce::File& voiceFolder)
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
    if (job.token.isNotEmpty())
    {
        if (const auto found = bends.find (job.token); found != bends.end())
            job.bends = found->second;
        job.merge = context.drawnMerge (job.token);
    }

    return context.launchCounted (
        [job = std::move (job)] (sv::ui::ProcessorJobs& jobs)
        {
            try
            {
                if (!collect::fit (job))
                    return; // unreadable, too long or not written: nothing is said
            }
            catch (const std::bad_alloc&)
            {
                return;
            }
            jobs.postToProcessor (
                [result = job.result, description = job.description, text = job.text, token = job.token] (sv::ui::ProcessorJobs& side)
                {
                    side.addSungVocal (result, description, text, true, "drawn and sung", true);
                    if (token.isNotEmpty())
                        side.setDrawTakeFile (token, result.getFullPathName());
                });
        });
}
} // namespace sv::ai

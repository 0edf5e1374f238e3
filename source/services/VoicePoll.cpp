// The voice client's poll: the helper's options and jobs, published in one step.

#include "services/VoicePoll.h"

#include "services/VoiceClient.h"

#include <algorithm>
#include <cmath>

namespace sv::voice
{
namespace
{
    constexpr int maxVoices = 200, maxTracks = 500, maxStages = 12, maxJobs = 20;

    juce::String textOf (const juce::var& value, int maxLength)
    {
        // A missing property is a void value and reads as empty text, so absent fields need no
        // special case.
        return shownText (value.toString(), maxLength);
    }

    // A number clamped before it becomes an int: a huge value cast to int is undefined.
    int clampedInt (const juce::var& value, int low, int high)
    {
        // A missing number reads as 0 and is then clamped: for 0 to 100, 140 gives 100 and a
        // missing value 0. NaN has no place in the range and gives low.
        const double d = value;
        if (!std::isfinite (d))
            return low;
        return (int) std::clamp (d, (double) low, (double) high);
    }

    bool flagOf (const juce::var& object, const char* key, bool fallback)
    {
        // Tells a missing flag from one set to false; only the missing one gets the fallback.
        return object.hasProperty (key) ? (bool) object[key] : fallback;
    }

    Job readJob (const juce::var& entry, bool& valid)
    {
        Job job;
        job.id = entry["id"].toString();
        valid = validJobId (job.id);
        // The caller drops an invalid job, so the rest isn't read; the id must be known good
        // before it goes into the paths below.
        if (!valid)
            return job;
        job.state = textOf (entry["state"], 16);
        job.stage = textOf (entry["stage"], 20);
        job.note = textOf (entry["note"], 80);
        job.title = textOf (entry["title"], 60);
        job.error = textOf (entry["error"], 400);
        const double created = entry["created"];
        job.created = std::isfinite (created) ? created : 0.0;
        if (const auto& opts = entry["opts"]; opts.getDynamicObject() != nullptr)
        {
            job.clean = flagOf (opts, "clean", true);
            job.guide = opts["guide"].isString() && opts["guide"].toString().isNotEmpty();
            job.written = flagOf (opts, "written", false);
        }
        if (const auto* results = entry["results"].getArray())
        {
            for (const auto& r : *results)
            {
                const int n = clampedInt (r["n"], 0, 9);
                const auto expected = "/audio/" + job.id + "/vocal_" + juce::String (n) + ".wav";
                // Only the path runFetch() would itself ask for is accepted. A result numbered 12
                // is clamped to 9, its "vocal_12.wav" doesn't match "vocal_9.wav", and it is
                // skipped; a missing number becomes 0 and is skipped too.
                if (n < 1 || r["vocal"].toString() != expected)
                    continue;
                Result result;
                result.n = n;
                result.vocal = expected;
                result.words = clampedInt (r["words"], 0, 100);
                result.key = clampedInt (r["key"], 0, 100);
                result.heard = textOf (r["heard"], 200);
                job.results.push_back (std::move (result));
            }
        }
        return job;
    }
} // namespace

// Anything but an array gives an empty list. Empty texts are kept and count towards the limit.
juce::StringArray readTexts (const juce::var& list, int limit)
{
    juce::StringArray texts;
    if (const auto* items = list.getArray(); items != nullptr && limit >= 1)
        for (const auto& item : *items)
        {
            if (texts.size() >= limit)
                break;
            texts.add (textOf (item, 120));
        }
    return texts;
}

// All three lists are replaced, so one missing from the reply ends up empty and doesn't keep its
// old entries. Stages that aren't arrays of at least two items are skipped and don't use up one of
// the 12 places.
void readOptions (const juce::var& options, Snapshot& into)
{
    into.voices = readTexts (options["voices"], maxVoices);
    into.tracks = readTexts (options["tracks"], maxTracks);
    into.stages.clear();
    if (const auto* stages = options["stages"].getArray())
        for (const auto& stage : *stages)
            if (const auto* pair = stage.getArray(); pair != nullptr && pair->size() > 1 && (int) into.stages.size() < maxStages)
                into.stages.emplace_back (textOf (pair->getReference (0), 20), textOf (pair->getReference (1), 60));
}

std::vector<Job> readJobs (const juce::var& jobs)
{
    std::vector<Job> list;
    if (const auto* entries = jobs.getArray())
        for (const auto& entry : *entries)
        {
            // Counts accepted jobs only, so invalid entries don't push out good ones.
            if ((int) list.size() >= maxJobs)
                break;
            bool valid = false;
            auto job = readJob (entry, valid);
            if (valid)
                list.push_back (std::move (job));
        }
    return list;
}

void Client::poll()
{
    // Counts the poll on every way out, early returns included. Being declared first, it is
    // destroyed last, after the final lock is released, so whoever sees the count rise finds the
    // new snapshot already published.
    struct Count
    {
        std::atomic<int>& polls;
        ~Count() { ++polls; }
    } count{ polls };

    if (!readConnection())
        return;
    int status = 0;
    const auto options = callJson ("/api/options", nullptr, status);
    if (threadShouldExit())
        return; // a request cut short by the owner's stop says nothing about the helper
    if (status != 200 || options.getDynamicObject() == nullptr)
    {
        setStatus (status == 0 ? juce::String ("not running (nothing answered on its port)")
                               : "it answered oddly (" + juce::String (status) + ")");
        // Only the status changes; the last known jobs and jobsPending stay, so unfinished jobs
        // are still asked about until the helper is back.
        return;
    }
    const auto jobs = callJson ("/api/jobs", nullptr, status);
    if (threadShouldExit())
        return;

    // The reply is worked into a copy, so the lock isn't held while texts are cleaned and a reader
    // never sees half of a poll.
    Snapshot next;
    {
        std::lock_guard<std::mutex> guard (lock);
        next = snapshot;
    }
    next.connected = true;
    next.status.clear();
    readOptions (options, next);
    next.jobs = readJobs (jobs);
    // Keeps run() polling when no page follows; the empty test must come first, as front() on an
    // empty list is undefined.
    jobsPending = !next.jobs.empty() && (next.jobs.front().state == "queued" || next.jobs.front().state == "running");

    std::lock_guard<std::mutex> guard (lock);
    // Fields the poll doesn't own are taken again from the current snapshot, so a message, tag or
    // fetched file stored since the first copy isn't overwritten by its older value. A new
    // Snapshot field that is set elsewhere needs the same line here.
    next.counter = snapshot.counter + 1;
    next.message = snapshot.message;
    next.error = snapshot.error;
    next.sending = snapshot.sending;
    next.fetched = snapshot.fetched;
    next.tags = snapshot.tags;
    snapshot = std::move (next);
}
} // namespace sv::voice

// svtool write: writes whole songs through a real song job, as the processor drives it: it stores
// each request, lets the job thread work and polls its status, printing the progress on standard
// error and the outcome on standard output.

#include "ProgressLine.h"
#include "Svtool.h"

#include "song/compose/PromptOptions.h"
#include "song/work/SongJobWork.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

namespace svtool
{
namespace
{
    using namespace sv::song;

    constexpr int pollMs = 75;
    constexpr int listenTimeoutMs = 60 * 60 * 1000;

    // Shows and tests the status every pollMs until done accepts it. The line is updated before
    // the test, so the final status is shown too. A negative timeout, the default, waits without
    // limit; otherwise false means that the time ran out.
    template <typename Pred> bool poll (SongJob& job, ProgressLine& line, Pred done, int timeoutMs = -1)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        for (;;)
        {
            const auto status = job.getStatus();
            line.update (status);
            if (done (status))
                return true;
            if (timeoutMs >= 0 && std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (pollMs));
        }
    }

    bool busy (const SongJob::Status& s)
    {
        return s.stage == job::analysing || s.stage == job::writing || s.stage == job::rendering;
    }

    // Throws a UsageError on a bad option before any job exists.
    SongJob::WriteRequest requestFrom (const Args& args)
    {
        SongJob::WriteRequest r;
        auto& o = r.options;
        if (args.has ("seed"))
        {
            // 4294967295 is the largest 32-bit unsigned value, so the cast below can't overflow.
            // The floor comparison refuses fractions such as 2.5, and the negated range refuses
            // NaN.
            const auto seed = args.number ("seed", -1.0);
            if (!(seed >= 0.0 && seed <= 4294967295.0) || seed != std::floor (seed))
                throw UsageError ("--seed takes a whole number from 0 to 4294967295");
            o.seed = (juce::uint32) seed;
        }
        else
        {
            // A drawn seed lies from 0 to 1073741823. The outcome prints it, so it can be given
            // again with --seed.
            o.seed = (juce::uint32) juce::Random::getSystemRandom().nextInt (1 << 30);
        }

        const auto takes = args.number ("takes", 1.0);
        if (!(takes >= 1.0 && takes <= 9.0) || takes != std::floor (takes))
            throw UsageError ("--takes takes a whole number from 1 to 9");
        o.takes = (int) takes;

        if (args.has ("daw-tempo"))
        {
            const auto bpm = args.number ("daw-tempo", 0.0);
            if (!(bpm > 0.0 && bpm <= 400.0))
                throw UsageError ("--daw-tempo takes a tempo from 1 to 400");
            // Rounded to hundredths of a beat per minute: 120.004 becomes 120, and 97.456 becomes
            // 97.46.
            if (bpm > 30.0)
                o.dawBpm = std::round (bpm * 100.0) / 100.0;
        }

        if (args.has ("samples-only") && args.has ("no-samples"))
            throw UsageError ("--samples-only and --no-samples exclude each other");
        r.samplesOnly = args.has ("samples-only");
        r.useMySamples = !args.has ("no-samples");

        if (args.has ("prompt"))
        {
            // A prompt is read forgivingly, so what was taken from it is said rather than guessed at.
            const auto prompt = parsePrompt (args.option ("prompt"));
            if (prompt.any)
                std::cerr << "svtool write: the prompt read as: " << prompt.summary << "\n";
            else
                std::cerr << "svtool write: nothing in the prompt was understood (a genre, tempo, key, mood or instrument); "
                             "writing without it\n";
            // Runs last, on options that already hold the seed, takes and tempo, and also when
            // nothing was understood.
            applyPrompt (o, prompt);
        }
        return r;
    }

    juce::var writeSong (const Args& args)
    {
        auto request = requestFrom (args);

        // An empty File means that the option was not given, which the later steps test for.
        juce::File root, reference;
        if (args.has ("library"))
        {
            if (args.option ("library").isEmpty())
                throw UsageError ("--library needs a folder");
            root = fileArg (args.option ("library"));
            if (!root.isDirectory())
                throw Failure (("no such folder: " + root.getFullPathName()).toStdString());
        }
        if (args.has ("reference"))
        {
            if (args.option ("reference").isEmpty())
                throw UsageError ("--reference needs a file");
            reference = fileArg (args.option ("reference"));
        }

        // work is declared before job because job runs on its hooks: locals are destroyed in
        // reverse order, so job goes first.
        SongJobWork work;
        SongJob job (work.hooks());
        job.start();
        ProgressLine line;

        // Reads the job afresh at each call, so it belongs after the wait. The folder is null
        // unless a song is open and has one.
        auto result = [&]
        {
            const auto s = job.getStatus();
            const auto folder = job.songFolder();
            return object ({ { "stage", (int) s.stage },
                             { "message", s.message },
                             { "folder", s.songOpen && folder != juce::File() ? juce::var (folder.getFullPathName()) : juce::var() },
                             { "seed", (juce::int64) request.options.seed } });
        };

        // The library is dealt with before anything is submitted: poll waits until the scan is
        // over and toHearCount is 0, for at most an hour.
        if (root != juce::File())
        {
            job.rescanLibrary ({ root });
            if (!poll (
                    job, line, [] (const SongJob::Status& s) { return !s.scanning && s.toHearCount == 0; }, listenTimeoutMs))
                throw Failure ("listening to the library didn't finish");
        }

        // Call it before submitting: it notes how many requests the writer has finished, and the
        // predicate waits for a higher count. Testing !busy alone could succeed at once, before
        // the job thread has picked the request up.
        auto finish = [&]
        {
            const int before = work.writer().requestsFinished();
            return [&, before] (const SongJob::Status& s) { return work.writer().requestsFinished() > before && !busy (s); };
        };

        if (reference != juce::File())
        {
            auto ended = finish();
            job.submitReference (reference);
            poll (job, line, ended);
            // A failed reference ends the run here, before the write is submitted.
            if (job.getStatus().stage == sv::song::job::failed)
                throw FailedResult (result());
        }

        auto ended = finish();
        job.submitWrite (request);
        poll (job, line, ended);

        auto value = result();
        // Any stage but done counts as a failure, yet it reports the same fields as a finished
        // song.
        if (job.getStatus().stage != sv::song::job::done)
            throw FailedResult (value);
        return value;
    }

    const Registration registration ({
        { "write",
          "[--library ROOT] [--reference FILE] [--prompt \"TEXT\"] [--takes N] [--samples-only|--no-samples] [--daw-tempo B] [--seed N]",
          "writes a whole new song through the song job into the app folder's Songs folder; prints stage, message and folder", writeSong },
    });
} // namespace
} // namespace svtool

// Song folder commands: reopen a saved song through the song job, and run one edit on it.

#include "Svtool.h"

#include "song/SongJobWork.h"

#include <chrono>
#include <thread>

namespace svtool
{
namespace
{
    using namespace sv::song;

    constexpr int openTimeoutMs = 120000;
    constexpr int editTimeoutMs = 600000;

    template <typename Pred> bool waitFor (Pred pred, int timeoutMs)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (!pred())
        {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return true;
    }

    juce::var statusJson (SongJob& job)
    {
        const auto status = job.getStatus();
        juce::Array<juce::var> tracks;
        for (auto& info : status.trackInfos)
            tracks.add (object ({ { "name", info.name }, { "file", info.file } }));
        const auto folder = job.songFolder();
        return object ({ { "stage", (int) status.stage },
                         { "progress", status.progress },
                         { "message", status.message },
                         { "songOpen", status.songOpen },
                         { "songVersion", status.songVersion },
                         { "folder", folder == juce::File() ? juce::String() : folder.getFullPathName() },
                         { "tracks", tracks } });
    }

    /** A job with the song folder's work, the song in dir open and done. */
    struct OpenJob
    {
        SongJobWork work;
        SongJob job{ work.hooks() };

        explicit OpenJob (const juce::String& path)
        {
            const auto dir = fileArg (path);
            if (!dir.isDirectory())
                throw Failure (("no such folder: " + dir.getFullPathName()).toStdString());
            // The job says nothing when a folder doesn't open, so the reason is found here first.
            job::SavedSession check;
            if (auto result = job::readSession (dir, check); result.failed())
                throw Failure (("couldn't open the song: " + result.getErrorMessage()).toStdString());
            job.start();
            job.submitOpen (dir);
            const bool opened = waitFor (
                [&]
                {
                    auto s = job.getStatus();
                    return s.songOpen && s.stage == job::done && job.songFolder() == dir;
                },
                openTimeoutMs);
            if (!opened)
                throw Failure (("couldn't open the song in " + dir.getFullPathName()).toStdString());
        }
    };

    juce::var open (const Args& args)
    {
        OpenJob open (args.at (0));
        return statusJson (open.job);
    }

    juce::var edit (const Args& args)
    {
        if (!args.has ("track") || !args.has ("op"))
            throw UsageError ("give --track I and --op CODE");
        const int track = args.option ("track").getIntValue();
        const int code = args.option ("op").getIntValue();
        if (!args.option ("op").containsOnly ("0123456789") || code == (int) SongJob::EditOp::undo)
            throw UsageError ("--op takes an edit code 0-20 or 22 and above");

        // --region START COUNT: the second number follows as a positional word.
        int regionStart = 0, regionBars = 0;
        const bool region = args.has ("region");
        if (region)
        {
            if (args.positional.size() < 2)
                throw UsageError ("--region takes START COUNT");
            regionStart = args.option ("region").getIntValue();
            regionBars = args.positional[1].getIntValue();
        }

        OpenJob open (args.at (0));
        open.job.editWith (track, (SongJob::EditOp) code,
                           [&] (SongJob::EditArgs& a)
                           {
                               if (region)
                                   a.regions[track] = { regionStart, regionBars };
                           });
        if (!waitFor ([&] { return !open.job.getStatus().editsPending; }, editTimeoutMs))
            throw Failure ("the edit didn't finish");
        return statusJson (open.job);
    }

    const Registration folder ({
        { "open", "DIR", "reopen the saved song in DIR through the song job and print its status", open },
        { "edit", "DIR --track I --op CODE [--region START COUNT]", "open DIR, run one edit on a track and print the status", edit },
    });
} // namespace
} // namespace svtool

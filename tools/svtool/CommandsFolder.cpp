// Song folder commands: reopen a saved song through the song job, and run one edit on it.

#include "Svtool.h"

#include "song/SongJobWork.h"
#include "song/VocalEdits.h"

#include <chrono>
#include <optional>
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

    /** The last count positional words (after DIR): the words that follow a multi-word flag. */
    std::vector<juce::String> trailingWords (const Args& args, const char* flag, size_t count)
    {
        if (args.positional.size() < count + 1)
            throw UsageError ((juce::String ("--") + flag + " takes " + juce::String ((int) count + 1) + " values").toStdString());
        return { args.positional.end() - (long) count, args.positional.end() };
    }

    double numberWord (const juce::String& word, const char* flag)
    {
        const auto trimmed = word.trim();
        if (trimmed.isEmpty() || !trimmed.containsOnly ("0123456789.-+eE"))
            throw UsageError ((juce::String ("--") + flag + " takes numbers, not " + word).toStdString());
        return trimmed.getDoubleValue();
    }

    /** --tune SOURCE ROOT SCALE SPEED HUMANIZE (amount 1, no pitch class left out). */
    std::optional<VocalTune> tuneFlag (const Args& args)
    {
        if (!args.has ("tune"))
            return std::nullopt;
        const auto words = trailingWords (args, "tune", 4);
        VocalTune tune;
        tune.source = fileArg (args.option ("tune")).getFullPathName();
        tune.key = (int) numberWord (words[0], "tune");
        tune.scale = (int) numberWord (words[1], "tune");
        tune.speed = (float) numberWord (words[2], "tune");
        tune.humanize = (float) numberWord (words[3], "tune");
        tune.amount = 1.0f;
        tune.mask = 0;
        return tune;
    }

    /** --drum NOTE DIR: the drum voice to swap and the direction, -1 back or 1 on. */
    std::optional<std::pair<int, int>> drumFlag (const Args& args)
    {
        if (!args.has ("drum"))
            return std::nullopt;
        const auto words = trailingWords (args, "drum", 1);
        return std::pair { (int) numberWord (args.option ("drum"), "drum"), (int) numberWord (words[0], "drum") };
    }

    /** --feel F: the groove amount. */
    std::optional<float> feelFlag (const Args& args)
    {
        if (!args.has ("feel"))
            return std::nullopt;
        return (float) numberWord (args.option ("feel"), "feel");
    }

    /** --chops FILE.json: {"slices": [[start, length, pitch], ...], "map": [new number of slice 0, ...]}. */
    std::optional<job::ChopChange> chopsFlag (const Args& args)
    {
        if (!args.has ("chops"))
            return std::nullopt;
        const auto json = readJsonFile (fileArg (args.option ("chops")));
        const auto* slices = json.getProperty ("slices", {}).getArray();
        if (slices == nullptr)
            throw Failure ("the chops file needs a \"slices\" array");
        job::ChopChange change;
        for (const auto& s : *slices)
        {
            if (!s.isArray() || s.size() < 2)
                throw Failure ("each slice is [start, length, pitch] in seconds and MIDI notes");
            change.first.push_back ({ (double) s[0], (double) s[1], s.size() > 2 ? (double) s[2] : 0.0 });
        }
        if (const auto* mapping = json.getProperty ("map", {}).getArray())
            for (const auto& m : *mapping)
                change.second.push_back ((int) m);
        return change;
    }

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

        const auto tune = tuneFlag (args);
        const auto drum = drumFlag (args);
        const auto feel = feelFlag (args);
        const auto chops = chopsFlag (args);
        if (tune && drum)
            throw UsageError ("give --tune or --drum, not both");

        OpenJob open (args.at (0));
        open.job.editWith (track, (SongJob::EditOp) code,
                           [&] (SongJob::EditArgs& a)
                           {
                               if (region)
                                   a.regions[track] = { regionStart, regionBars };
                               if (tune)
                                   a.tunes[track] = *tune;
                               if (drum)
                                   a.drumSwaps[track] = *drum;
                               if (feel)
                                   a.drumFeel = *feel;
                               if (chops)
                                   a.chops[track] = *chops;
                           });
        if (!waitFor ([&] { return !open.job.getStatus().editsPending; }, editTimeoutMs))
            throw Failure ("the edit didn't finish");
        return statusJson (open.job);
    }

    const Registration folder ({
        { "open", "DIR", "reopen the saved song in DIR through the song job and print its status", open },
        { "edit", "DIR --track I --op CODE [--region START COUNT] [--tune SOURCE ROOT SCALE SPEED HUMANIZE] [--drum NOTE DIR] [--feel F] [--chops FILE.json]",
          "open DIR, run one edit on a track and print the status", edit },
    });
} // namespace
} // namespace svtool

#pragma once

// A song job with the song folder's work and a saved song open in it, for the commands that work on
// a song folder.

#include "Svtool.h"

#include "song/job/SessionFile.h"
#include "song/work/SongJobWork.h"

#include <chrono>
#include <thread>

namespace svtool
{
/** True once pred() holds; false when timeoutMs passed first. */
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

/** A job with the song folder's work, the song in dir open and done. */
struct OpenJob
{
    static constexpr int openTimeoutMs = 120000;

    sv::song::SongJobWork work;
    sv::song::SongJob job{ work.hooks() };

    explicit OpenJob (const juce::String& path)
    {
        const auto dir = fileArg (path);
        if (!dir.isDirectory())
            throw Failure (("no such folder: " + dir.getFullPathName()).toStdString());
        // The job says nothing when a folder doesn't open, so the reason is found here first.
        sv::song::job::SavedSession check;
        if (auto result = sv::song::job::readSession (dir, check); result.failed())
            throw Failure (("couldn't open the song: " + result.getErrorMessage()).toStdString());
        job.start();
        const int handled = job.requestsHandled();
        job.submitOpen (dir);
        // Also until the open request is counted as handled: a request submitted next is then
        // the only one a later count can mean.
        const bool opened = waitFor (
            [&]
            {
                auto s = job.getStatus();
                return s.songOpen && s.stage == sv::song::job::done && job.songFolder() == dir && job.requestsHandled() > handled;
            },
            openTimeoutMs);
        if (!opened)
            throw Failure (("couldn't open the song in " + dir.getFullPathName()).toStdString());
    }
};
} // namespace svtool

// Library knowledge commands: a rescan (and listening) through the song job, and judging one loop
// for a song the way the song writer does.

#include "Svtool.h"

#include "song/files/AppFolder.h"
#include "song/work/SongJobWork.h"

#include <chrono>
#include <thread>

namespace svtool
{
namespace
{
    using namespace sv::song;

    // Polls pred every 10 ms until it holds or the time is up. It is tested before the clock, so a
    // condition that comes true during the last sleep still counts as success. steady_clock keeps
    // the deadline right if the system time is changed meanwhile.
    template <typename Pred> bool waitFor (Pred pred, int timeoutMs)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (!pred())
        {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return true;
    }

    // Thirty minutes, or 1,800,000 ms. The scan and the listening each get this much, so a run
    // with --listen can wait up to an hour.
    constexpr int rescanTimeoutMs = 30 * 60 * 1000;

    juce::var rescan (const Args& args)
    {
        const auto root = fileArg (args.at (0));
        if (!root.isDirectory())
            throw Failure (("no such folder: " + root.getFullPathName()).toStdString());
        const bool listen = args.has ("listen");

        // The job is built from the hooks of work, so work is declared first: locals are destroyed
        // in reverse order, and the job is gone before work is.
        SongJobWork work;
        SongJob job (work.hooks());
        const auto started = juce::Time::getMillisecondCounterHiRes();
        job.rescanLibrary ({ root });
        // rescanLibrary reports its progress through the job's status, so the end of the scan is
        // found by polling that. The counts printed at the end are meaningful only after this
        // wait.
        if (!waitFor ([&] { return !job.getStatus().scanning; }, rescanTimeoutMs))
            throw Failure ("the rescan didn't finish");
        const auto scanned = juce::Time::getMillisecondCounterHiRes();
        // Both conditions are tested on one copy of the status, so they describe the same moment.
        // The queue must be empty and no scan running before listening counts as done.
        if (listen && !waitFor (
                          [&]
                          {
                              auto s = job.getStatus();
                              return s.toHearCount == 0 && !s.scanning;
                          },
                          rescanTimeoutMs))
            throw Failure ("listening didn't finish");
        // Without --listen nothing is waited for in between, so listenMs comes out at about 0.
        const auto done = juce::Time::getMillisecondCounterHiRes();

        const auto status = job.getStatus();
        return object ({ { "libraryCount", status.libraryCount },
                         { "toHearCount", status.toHearCount },
                         { "tonalLoopCount", status.tonalLoopCount },
                         { "scanMs", juce::roundToInt (scanned - started) },
                         { "listenMs", juce::roundToInt (done - scanned) } });
    }

    juce::var judge (const Args& args)
    {
        const auto file = fileArg (args.at (0));
        if (!file.existsAsFile())
            throw Failure (("no such file: " + file.getFullPathName()).toStdString());
        if (!args.has ("bpm") || !args.has ("key"))
            throw UsageError ("give --bpm B and --key K");
        const double bpm = args.number ("bpm", 0.0);
        const auto keyText = args.option ("key");
        const int key = keyText.getIntValue();
        // The key is checked as text because getIntValue would turn a name such as "Am" into 0.
        // Allowing only digits also rules out a minus sign, and the negated tempo test refuses
        // NaN.
        if (!(bpm > 0 && bpm < 1000) || !keyText.containsOnly ("0123456789") || keyText.isEmpty() || key > 11)
            throw UsageError ("--bpm takes a tempo above 0 and --key a number 0-11");
        const bool minor = args.has ("minor");

        // The library index, taste and features as the song job keeps them; a file that isn't
        // indexed is known by its name alone.
        const auto app = sv::song::appFolder();
        auto library = Library::load (app.getChildFile ("library-v6.json"));
        const auto path = file.getFullPathName();
        // The entry found further down is used without a null test, so the path has to be in the
        // library before the judge is built. The added entry exists only in memory, as this
        // command doesn't save the library.
        if (std::none_of (library.entries.begin(), library.entries.end(), [&] (const LibraryEntry& e) { return e.path == path; }))
            library.entries.push_back (Library::parse (file, file.getParentDirectory()));
        sv::song::Taste taste;
        taste.load (sv::song::Taste::fileIn (app));
        auto features = sv::song::SampleFeatures::load (sv::song::SampleFeatures::fileIn (app));

        sv::song::LoopJudge judge (features, library, taste);
        const auto* entry = judge.entryFor (path);
        // The loop's own tempo decides its bar count when it is known; otherwise the loop is taken
        // to run at the song's --bpm.
        const int bars = sv::song::LoopJudge::loopBars (path, entry->bpm > 0 ? entry->bpm : bpm);
        const int tune = judge.tuneFor (path, key, minor);
        Target target;
        target.bpm = bpm;
        target.key = key;
        target.minor = minor;
        // Compares against a default Profile and the wish a new Target starts with. Neither can be
        // set from the command line.
        const float sound = judge.soundsLike (path, Profile(), target.wish);
        juce::Array<juce::var> chords;
        // Builds one inner array per bar, in the order chordsOf gives them.
        for (auto& bar : judge.chordsOf (path))
        {
            juce::Array<juce::var> bins;
            for (auto c : bar)
                bins.add (c);
            chords.add (bins);
        }
        // Saved after the last call to the judge, to the file the features were loaded from, so
        // whatever those calls added is kept for the next run. Judging a loop can therefore change
        // a file in the app folder.
        features.save (sv::song::SampleFeatures::fileIn (app));
        return object ({ { "bars", bars }, { "tune", tune }, { "soundsLike", sound }, { "chords", chords } });
    }

    const Registration knowledge ({
        { "rescan", "ROOT [--listen]",
          "rescan a sample folder through the song job (--listen: until idle listening has heard every queued file); prints the library "
          "counts",
          rescan },
        { "judge", "FILE --bpm B --key K [--minor]",
          "judge a loop for a song: its bars, its shift to the key, how well it suits, the chroma of its bars", judge },
    });
} // namespace
} // namespace svtool

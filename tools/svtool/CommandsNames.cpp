// Display names, the sample packs of the library, and the one-shots a song's hook or 808 would use.

#include "Svtool.h"

#include "song/library/DisplayNames.h"
#include "song/library/WordSearch.h"
#include "song/model/SongFolder.h"
#include "song/work/SongJobWork.h"

#include <cmath>

namespace svtool
{
namespace
{
    using namespace sv::song;

    // Gives one row per name, in the order typed. --source switches the whole call to niceSource,
    // so file names and source labels need separate calls.
    juce::var nice (const Args& args)
    {
        if (args.positional.empty())
            throw UsageError ("give at least one name");
        const bool source = args.has ("source");
        juce::Array<juce::var> rows;
        for (auto& text : args.positional)
            rows.add (object ({ { "text", text }, { "nice", source ? niceSource (text) : niceName (text) } }));
        return rows;
    }

    /** A song job over the stored library index, for the calls that read the library through it. */
    struct LibraryJob
    {
        // Has to stay declared before job: members are initialised in declaration order, and job
        // is built from work.hooks(). Destruction runs in reverse, so job goes before the work it
        // hooks into.
        SongJobWork work;
        SongJob job{ work.hooks() };

        // Throws when there is no index file, so packs and oneShots need no check of their own.
        LibraryJob()
        {
            const auto index = Library::indexFile();
            if (!index.existsAsFile())
                throw Failure (("no library index yet: " + index.getFullPathName() + " (run svtool scan first)").toStdString());
            work.setLibrary (job, Library::load (index));
        }
    };

    juce::var packs (const Args&)
    {
        LibraryJob library;
        juce::Array<juce::var> rows;
        for (auto& row : library.work.packRows (library.job))
        {
            juce::Array<juce::var> names;
            for (auto& n : row.names)
                names.add (n);
            rows.add (
                object ({ { "pack", row.pack }, { "kind", row.kind }, { "count", row.count }, { "on", row.on }, { "names", names } }));
        }
        return rows;
    }

    // Uses a bare SongJobWork instead of a LibraryJob, so a pack can be switched before any index
    // exists. The "on" value is read back through packOn rather than echoed from the argument.
    juce::var setPack (const Args& args)
    {
        const auto kindText = args.at (0).trim();
        // Compared as text because getIntValue returns 0 for text that is not a number, which
        // would silently select source 0.
        if (kindText != "0" && kindText != "1" && kindText != "2")
            throw UsageError ("KIND is the source: 0 splice, 1 wavs, 2 your own folders");
        const auto pack = args.at (1);
        const auto state = args.at (2);
        if (state != "on" && state != "off")
            throw UsageError ("say on or off");
        SongJobWork work;
        SongJob job{ work.hooks() };
        work.setPackOn (job, kindText.getIntValue(), pack, state == "on");
        return object ({ { "kind", kindText.getIntValue() },
                         { "pack", pack },
                         { "on", work.packOn (job, kindText.getIntValue(), pack) },
                         { "file", work.appFolder().getChildFile ("sources.json").getFullPathName() } });
    }

    // Checks the options and loads the song before it opens the library, so a bad call ends before
    // the index is read.
    juce::var oneShots (const Args& args)
    {
        if (!args.has ("song"))
            throw UsageError ("--song FILE is required");
        Song song;
        if (const auto result = file::loadSong (fileArg (args.option ("song")), song); result.failed())
            throw Failure (result.getErrorMessage().toStdString());
        const auto seedNumber = args.number ("seed", 1.0);
        // The negated range test also refuses NaN, since its comparisons are false. The upper end
        // is the largest 32-bit unsigned value, so the cast below keeps the seed exact. A seed of
        // 1.5 is refused because floor gives 1.
        if (!(seedNumber >= 0.0 && seedNumber <= 4294967295.0) || seedNumber != std::floor (seedNumber))
            throw UsageError ("--seed takes a whole number from 0 to 4294967295");
        const bool bass = args.has ("bass");

        LibraryJob library;
        library.work.refreshUsable (library.job);
        // Started after the library is loaded and refreshed, so "ms" covers the choice of
        // one-shots and the building of the list, not the loading.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto paths = oneShotsFor (*library.work.usable (library.job), song, bass, (juce::uint32) seedNumber);
        juce::Array<juce::var> list;
        for (auto& p : paths)
            list.add (p);
        return object ({ { "bass", bass },
                         { "seed", (juce::int64) seedNumber },
                         { "paths", list },
                         { "ms", juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started) } });
    }

    // The "at most 8" in the oneshots text is not enforced by the command, which lists whatever
    // oneShotsFor returns; keep the two in step.
    const Registration names ({
        { "nice", "NAME... [--source]", "the display form of sample file names (--source: of source labels such as \"splice: Keys_Am\")",
          nice },
        { "packs", "", "the packs of the stored library index per source (0 splice, 1 wavs, 2 folders), with their switches", packs },
        { "packs set", "KIND \"PACK\" on|off", "switch a pack of a source on or off for new songs (kept in sources.json)", setPack },
        { "oneshots", "--song FILE [--bass] [--seed N]",
          "the one-shots (at most 8) the song's hook (or with --bass its 808) would play, from the usable library", oneShots },
    });
} // namespace
} // namespace svtool

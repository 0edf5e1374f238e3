/*
 * Measures what the songs in the app folder take up and, on request, deletes what can go. The plan
 * step runs either way and fills the report; the clean step runs only with --clean and adds its
 * own counts to the same object. Both get the same list of spared folders.
 */
#include "Svtool.h"

#include "song/files/AppFolder.h"
#include "song/job/SongStorage.h"

namespace svtool
{
namespace
{
    juce::var storage (const Args& args)
    {
        namespace storage = sv::song::songStorage;
        const auto songs = sv::song::appFolder().getChildFile ("Songs");
        juce::Array<juce::File> spared;
        // Walks all the options instead of asking for one by name, since --spare may be given
        // several times.
        for (const auto& [name, value] : args.options)
            if (name == "spare")
                spared.add (fileArg (value));

        // Measured before anything is deleted, so with --clean these totals describe the folder as
        // it was.
        const auto measured = storage::plan (songs, spared, {});
        juce::Array<juce::var> files;
        for (const auto& r : measured.removable)
            files.add (object ({ { "file", r.file.getFullPathName() }, { "bytes", r.bytes } }));
        auto result = object ({ { "songs", songs.getFullPathName() },
                                { "songCount", measured.songCount },
                                { "totalBytes", measured.totalBytes },
                                { "removableBytes", measured.removableBytes },
                                { "removable", files } });
        if (args.has ("clean"))
        {
            // clean is handed the folders, not the plan, so freedBytes comes from this run and
            // need not equal removableBytes.
            const auto cleaned = storage::clean (songs, spared, {});
            result.getDynamicObject()->setProperty ("freedBytes", cleaned.freedBytes);
            result.getDynamicObject()->setProperty ("removed", cleaned.removed);
            result.getDynamicObject()->setProperty ("kept", cleaned.kept);
        }
        return result;
    }

    const Registration registration ({
        { "storage", "[--clean] [--spare DIR]",
          "measure the app folder's songs and what clearing their old versions frees; --clean deletes those; "
          "--spare keeps a song folder as it is (repeatable)",
          storage },
    });
} // namespace
} // namespace svtool

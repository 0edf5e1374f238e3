// Library commands: scan sample folders into the index, classify names, listen to one file, and
// query the stored index.

#include "Svtool.h"

#include "song/files/AppFolder.h"
#include "song/library/LibraryFolders.h"
#include "song/library/LibraryScan.h"
#include "song/library/WordSearch.h"

#include <set>

namespace svtool
{
namespace
{
    using namespace sv::song;

    // The shared row format of the commands that report entries. Both enums go out twice, as
    // number and as name, so a reader of the result can use either form.
    juce::var entryJson (const LibraryEntry& e)
    {
        return object ({ { "path", e.path },
                         { "pack", e.pack },
                         { "kind", (int) e.kind },
                         { "kindName", sampleKindName (e.kind) },
                         { "loopKind", (int) e.loopKind },
                         { "loopKindName", loopKindCodeName (e.loopKind) },
                         { "bpm", e.bpm },
                         { "key", e.key },
                         { "minor", e.minor },
                         { "styles", e.styles } });
    }

    juce::File folderArg (const juce::String& path)
    {
        auto dir = fileArg (path);
        if (!dir.isDirectory())
            throw Failure (("no such folder: " + dir.getFullPathName()).toStdString());
        return dir;
    }

    // Counts by going through the entries once for each kind, so the properties are added in enum
    // order. Kinds with no entry are left out, and an empty library gives an empty object.
    juce::var kindCounts (const std::vector<LibraryEntry>& entries)
    {
        auto* counts = new juce::DynamicObject();
        for (int k = 0; k < numSampleKinds; ++k)
        {
            int n = 0;
            for (auto& e : entries)
                n += (int) e.kind == k ? 1 : 0;
            if (n > 0)
                counts->setProperty (sampleKindName ((SampleKind) k), n);
        }
        return juce::var (counts);
    }

    // Scans one folder, optionally listens to the queued files, saves the index, then builds the
    // report. The order matters: saving after the listening loop lets the index hold what
    // listening added, and a failed save throws before a report is returned.
    juce::var scan (const Args& args)
    {
        if (args.positional.empty())
            throw UsageError ("give the sample folder to scan");
        auto root = folderArg (args.at (0));

        auto library = scanLibrary ({ root });
        // A copy taken before listening starts, so that the report can tell which files the scan
        // queued whatever the loop below does to library.unheard.
        const auto queuedAtScan = library.unheard;
        int heardCount = 0;
        if (args.has ("listen"))
        {
            // Declared outside the loop so that the same records are passed to each step. The loop
            // ends when listenToNextUnheard returns false, and heardCount is the number of steps
            // that returned true.
            HeardRecords heard;
            const auto ears = Library::programEars();
            while (listenToNextUnheard (library, heard, ears))
                ++heardCount;
        }

        const auto index = Library::indexFile();
        if (!library.save (index))
            throw Failure (("couldn't write the library index: " + index.getFullPathName()).toStdString());

        // One row per file found, whether indexed now or only queued.
        std::map<juce::String, juce::var> rows;
        std::set<juce::String> indexed;
        for (auto& e : library.entries)
            indexed.insert (e.path);
        // Queued files go in first, described by what their path and root folder say, and marked
        // as not indexed. A file that listening has since added to the entries gets its row
        // replaced in the next loop.
        for (auto& [path, rootPath] : queuedAtScan)
        {
            auto row = entryJson (Library::parse (juce::File (path), juce::File (rootPath)));
            row.getDynamicObject()->setProperty ("indexed", false);
            row.getDynamicObject()->setProperty ("queued", true);
            rows[path] = row;
        }
        for (auto& e : library.entries)
        {
            auto row = entryJson (e);
            row.getDynamicObject()->setProperty ("indexed", true);
            // Looks for the queued row before the next line overwrites it. A file that was queued
            // and then indexed by listening therefore ends up with both flags true, while one
            // indexed straight from its name has queued false.
            row.getDynamicObject()->setProperty ("queued", rows.count (e.path) > 0);
            rows[e.path] = row;
        }
        juce::Array<juce::var> list;
        // The map is keyed by path, so the rows come out sorted by path with one row for each
        // path. That is also why "files" can be less than "indexed" plus "queued": a file that was
        // queued and then indexed counts once.
        for (auto& [path, row] : rows)
            list.add (row);

        return object ({ { "index", index.getFullPathName() },
                         { "files", (int) rows.size() },
                         { "indexed", (int) library.entries.size() },
                         { "queued", (int) queuedAtScan.size() },
                         { "heard", heardCount },
                         { "kinds", kindCounts (library.entries) },
                         { "rows", list } });
    }

    // Labels each path with Library::parse, the same call scan uses for queued rows. The paths
    // aren't checked for existence here, so names can be tried out without the files. Without
    // --root, each file's parent folder serves as its root.
    juce::var classifyNames (const Args& args)
    {
        if (args.positional.empty())
            throw UsageError ("give one or more sample paths");
        juce::Array<juce::var> rows;
        for (auto& p : args.positional)
        {
            auto file = fileArg (p);
            auto root = args.has ("root") ? fileArg (args.option ("root")) : file.getParentDirectory();
            rows.add (entryJson (Library::parse (file, root)));
        }
        return rows;
    }

    // Labels one file outside any index; nothing is saved. The root is the second argument when
    // there is one, otherwise the file's own folder.
    juce::var hearOne (const Args& args)
    {
        auto file = fileArg (args.at (0));
        auto root = args.positional.size() > 1 ? fileArg (args.at (1)) : file.getParentDirectory();
        if (!file.existsAsFile())
            throw Failure (("no such file: " + file.getFullPathName()).toStdString());
        LibraryEntry entry;
        const bool full = args.has ("full");
        const auto ears = Library::programEars();
        // Both calls fill the same entry, and --full picks which one runs. The entry is reported
        // even when the call returns false, so read it together with "result".
        const bool ok = full ? Library::hear (file, root, entry, ears) : Library::checkLabel (file, root, entry, ears);
        return object ({ { "call", full ? "hear" : "checkLabel" }, { "result", ok }, { "entry", entryJson (entry) } });
    }

    // Throws when the index file doesn't exist, so that a query made before the first scan tells
    // the user to run one and doesn't look like a search with no matches.
    Library storedLibrary()
    {
        auto index = Library::indexFile();
        if (!index.existsAsFile())
            throw Failure (("no library index yet: " + index.getFullPathName() + " (run svtool scan first)").toStdString());
        return Library::load (index);
    }

    // Copies the entries' values into rows, so the result no longer depends on the pointers. The
    // library they came from has to live until this returns, which is why loops and fx keep it in
    // a local variable.
    juce::var entryList (const std::vector<const LibraryEntry*>& found)
    {
        juce::Array<juce::var> rows;
        for (auto* e : found)
            rows.add (entryJson (*e));
        return rows;
    }

    juce::var loops (const Args& args)
    {
        LoopKind kind;
        if (!loopKindFromText (args.at (0), kind))
            throw UsageError (("unknown loop kind: " + args.at (0)).toStdString());
        // Text that isn't a number converts to 0, so the check below refuses it along with zero
        // and negative tempos.
        auto bpm = args.at (1).getDoubleValue();
        if (!(bpm > 0) || !std::isfinite (bpm))
            throw UsageError ("the tempo must be a number above 0");
        auto library = storedLibrary();
        return entryList (library.loopsOfKind (kind, bpm));
    }

    juce::var fx (const Args& args)
    {
        SampleKind kind;
        if (!sampleKindFromText (args.at (0), kind))
            throw UsageError (("unknown sample kind: " + args.at (0)).toStdString());
        auto library = storedLibrary();
        return entryList (library.fxOfKind (kind));
    }

    // The grains page's library search over the stored index: the paths, best first.
    juce::var search (const Args& args)
    {
        const double limit = args.number ("limit", 40.0);
        // The negated comparison also refuses NaN. With the upper bound and the floor test,
        // whatever passes converts to int exactly: 40 is accepted, 2.5 and 0 are not.
        if (!(limit >= 1.0) || limit > 100000.0 || limit != std::floor (limit))
            throw UsageError ("the limit must be a whole number from 1");
        juce::Array<juce::var> paths;
        for (const auto& path : searchLibraryNames (storedLibrary(), args.at (0), (int) limit))
            paths.add (path);
        return object ({ { "text", args.at (0) }, { "paths", paths } });
    }

    // The folders a library rescan would walk, in order.
    juce::var folders (const Args&)
    {
        juce::Array<juce::var> list;
        for (const auto& folder : libraryFolders())
            list.add (folder.getFullPathName());
        return object ({ { "folders", list } });
    }

    // Built when the program starts, as it is a namespace-scope object. "scan" and "library scan"
    // share one function, so a change to scan affects both commands.
    const Registration library ({
        { "scan", "ROOT [--listen]",
          "classify every sample under ROOT by name and write the library index in the app folder; --listen also listens to the queued "
          "files",
          scan },
        { "library scan", "ROOT [--listen]", "the same as scan", scan },
        { "library folders", "",
          "the sample folders a library rescan walks: the usual Splice and WAVS folders that exist, then the app folder's "
          "sample-folders.txt",
          folders },
        { "library classify", "PATH... [--root DIR]", "classify sample paths by name alone (root: each file's folder unless given)",
          classifyNames },
        { "hear", "FILE [ROOT] [--full]", "label one file as idle listening does (--full: listen to the audio whatever the name says)",
          hearOne },
        { "loops", "KIND BPM", "loops of a loop kind (name or number) in the stored index that fit a tempo", loops },
        { "library search", "TEXT [--limit N]",
          "sample paths in the stored index whose name or pack hold TEXT's words (of 2 or more letters), best first; an empty TEXT "
          "lists them in index order (--limit: at most N, 40 unless given)",
          search },
        { "fx", "KIND", "samples of a kind (name or number) in the stored index; riser also takes fx loops named for rising", fx },
    });
} // namespace
} // namespace svtool

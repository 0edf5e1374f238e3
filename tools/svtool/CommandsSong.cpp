/*
 * Reads a song from disk and either summarises it or writes it out again, so the song loader and
 * saver can be tried from the command line. Both commands go through load, which turns a missing
 * path or a failed read into a Failure. A wrapper value filled by the read is passed on to the
 * write, so that the output keeps the form of the input.
 */
#include "Svtool.h"

#include "song/model/SongFolder.h"

namespace svtool
{
namespace
{
    sv::song::Song load (const juce::String& path, juce::var& wrapper)
    {
        auto file = fileArg (path);
        // Tested first so that a mistyped path is reported by its full name.
        if (!file.exists())
            throw Failure (("no such file or folder: " + file.getFullPathName()).toStdString());
        sv::song::Song song;
        auto result = sv::song::file::loadSong (file, song, &wrapper);
        if (result.failed())
            throw Failure (result.getErrorMessage().toStdString());
        return song;
    }

    juce::var check (const Args& args)
    {
        juce::var wrapper;
        auto song = load (args.at (0), wrapper);
        return object ({ { "ok", true },
                         { "title", song.title },
                         { "bpm", song.bpm },
                         { "parts", (int) song.parts.size() },
                         { "sections", (int) song.sections.size() } });
    }

    juce::var roundtrip (const Args& args)
    {
        juce::var wrapper;
        auto song = load (args.at (0), wrapper);
        auto out = fileArg (args.at (1));
        // A folder as OUT means the song file inside it; another path is used as given, whether or
        // not it exists yet.
        if (out.isDirectory())
            out = out.getChildFile (sv::song::file::songFileName);
        if (!sv::song::file::saveSong (out, song, wrapper))
            throw Failure (("couldn't write " + out.getFullPathName()).toStdString());
        return object ({ { "ok", true }, { "file", out.getFullPathName() }, { "wrapped", wrapper.isObject() } });
    }

    const Registration song ({
        { "song check", "FILE", "read a song folder, its song.json or a bare song value, and summarise it", check },
        { "song roundtrip", "IN OUT", "read a song and write it back to OUT in the form it was read", roundtrip },
    });
} // namespace
} // namespace svtool

// svtool layer / transitions: the loop layer a library loop becomes in a song, and the transitions
// track placed from the stored library index.

#include "Svtool.h"

#include "song/compose/LoopLayers.h"
#include "song/compose/Transitions.h"
#include "song/library/PackSources.h"
#include "song/model/SongFile.h"
#include "song/model/SongFolder.h"

namespace svtool
{
namespace
{
    using namespace sv::song;

    // Takes a song file or a song folder, since the check is exists() and not existsAsFile(). A
    // path that leads nowhere and a song that fails to load both throw a Failure, the second with
    // loadSong's own message, so callers get a loaded song or no return at all.
    Song loadSongArg (const juce::String& path)
    {
        const auto file = fileArg (path);
        if (!file.exists())
            throw Failure (("no such file or folder: " + file.getFullPathName()).toStdString());
        Song song;
        const auto result = file::loadSong (file, song);
        if (result.failed())
            throw Failure (result.getErrorMessage().toStdString());
        return song;
    }

    // Turns a digit or a name into the enum by position: "bass" sits at index 4 of the list, so it
    // gives the same Role as "4". The order of names must therefore follow the enum's values. "10"
    // is neither a single digit nor a name, so it ends in the usage error.
    sv::song::Role roleArg (const juce::String& text)
    {
        static const juce::StringArray names{ "main", "second", "third", "fourth", "bass", "drums", "percussion", "pad", "vocal", "fx" };
        const auto t = text.trim().toLowerCase();
        if (t.length() == 1 && t.containsOnly ("0123456789"))
            return (sv::song::Role) t.getIntValue();
        if (const auto i = names.indexOf (t); i >= 0)
            return (sv::song::Role) i;
        throw UsageError (
            ("--role takes 0 to 9 or main, second, third, fourth, bass, drums, percussion, pad, vocal, fx, not " + text).toStdString());
    }

    juce::uint32 seedArg (const Args& args)
    {
        const auto text = args.option ("seed", "1").trim();
        // Empty text needs its own test because containsOnly holds for it. The length test comes
        // before the conversion, so at most ten digits are converted and 64 bits can't overflow;
        // 4294967296 has ten digits and is turned away by the last comparison.
        if (text.isEmpty() || !text.containsOnly ("0123456789") || text.length() > 10 || text.getLargeIntValue() > 0xffffffffLL)
            throw UsageError ("--seed takes a whole number from 0 to 4294967295");
        return (juce::uint32) text.getLargeIntValue();
    }

    // Walks args.options itself to gather the values given under one name, as --pack and --genre
    // may be repeated. Blank values are dropped, so they don't reach makeTransitions as empty
    // filter words.
    juce::StringArray repeated (const Args& args, const juce::String& name)
    {
        juce::StringArray values;
        for (auto& [key, value] : args.options)
            if (key == name && value.trim().isNotEmpty())
                values.add (value.trim());
        return values;
    }

    template <typename Set> juce::var intList (const Set& values)
    {
        juce::Array<juce::var> list;
        for (int v : values)
            list.add (v);
        return list;
    }

    juce::var layer (const Args& args)
    {
        const auto song = loadSongArg (args.at (0));
        if (!args.has ("loop") || !args.has ("bpm"))
            throw UsageError ("--loop and --bpm are needed");
        const auto loop = fileArg (args.option ("loop"));
        if (!loop.existsAsFile())
            throw Failure (("no such loop file: " + loop.getFullPathName()).toStdString());
        const double bpm = args.number ("bpm", 0);
        // Written as !(bpm > 0) so that a NaN is refused too, as comparisons with NaN are false.
        if (!(bpm > 0) || !std::isfinite (bpm) || bpm > 1000)
            throw UsageError ("--bpm takes the loop's tempo, above 0");
        const auto role = roleArg (args.option ("role", "main"));

        // The entry is filled in from the command line, so this command needs no library index.
        // The choice holds a pointer to it, which means entry has to stay alive until
        // makeLoopLayer and songBarsOf are done.
        LibraryEntry entry;
        entry.path = loop.getFullPathName();
        entry.kind = SampleKind::loop;
        entry.bpm = bpm;
        LoopChoice choice;
        choice.options.push_back ({ &entry, 0, (int) args.number ("tune", 0), 0.5f });

        // The layer is made against a copy, which leaves song as it was loaded for the tempo read
        // below.
        Song working = song;
        sv::song::LoopLayers layers (working, { nullptr, args.has ("kit"), {} });
        const auto part = layers.makeLoopLayer (choice, args.option ("label", "loop"), role);
        // Getting no part is an answer and not a failure: the result says added is false and gives
        // the loop's length in bars at the song's tempo.
        if (!part)
            return object ({ { "added", false }, { "loopBars", sv::song::songBarsOf (choice.options[0], song.bpm, {}) } });

        // Property names are text, so a bar number becomes a string key: bar 4 is stored under
        // "4". The raw object is handed to a juce::var below, which takes over its lifetime by
        // reference count.
        auto* filter = new juce::DynamicObject();
        for (auto& [bar, value] : part->barFilter)
            filter->setProperty (juce::String (bar), value);
        return object ({ { "added", true },
                         { "name", juce::String (part->name) },
                         { "loopBars", part->loopBars },
                         { "barSrc", intList (part->barSrc) },
                         { "gap", intList (part->gap) },
                         { "swell", intList (part->swell) },
                         { "chop", intList (part->chop) },
                         { "stutter", intList (part->stutter) },
                         { "barFilter", juce::var (filter) },
                         { "mixDb", part->mixDb },
                         { "pan", part->pan },
                         { "source", part->source },
                         { "remix", part->remix } });
    }

    juce::var transitions (const Args& args)
    {
        const auto song = loadSongArg (args.at (0));
        const auto seed = seedArg (args);
        const auto index = Library::indexFile();
        if (!index.existsAsFile())
            throw Failure (("no library index yet: " + index.getFullPathName() + " (run svtool scan first)").toStdString());
        // The pack sources are read from sources.json beside the index, and the stored entries
        // pass through usable() before transitions are drawn from them.
        sv::song::PackSources sources (index.getSiblingFile ("sources.json"));
        const auto usable = sources.usable (Library::load (index));

        const auto part = sv::song::makeTransitions (usable, song, seed, repeated (args, "pack"), repeated (args, "genre"));
        juce::Array<juce::var> hits;
        // Some keys differ from the fields they report: "beat" is at, "lands" is leadIn and
        // "levelDb" is gainDb.
        for (auto& h : part.fxHits)
            hits.add (object ({ { "file", h.path }, { "beat", h.at }, { "lands", h.leadIn }, { "levelDb", h.gainDb } }));
        return object ({ { "name", juce::String (part.name) },
                         { "kind", (int) part.kind },
                         { "hits", hits },
                         { "source", part.source },
                         { "remix", part.remix } });
    }

    const Registration layerCommands ({
        { "layer", "SONG --loop FILE --bpm B [--role R] [--label NAME] [--tune N] [--kit]",
          "the loop layer a library loop becomes in a song: where it plays, its drop-outs, sweeps and mix", layer },
        { "transitions", "SONG [--seed N] [--pack NAME]... [--genre WORD]...",
          "the transitions track of a song, drawn from the stored library index", transitions },
    });
} // namespace
} // namespace svtool

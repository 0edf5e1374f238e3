// svtool pick: loop picking over the stored library index, with the loop-bars rule on the real files.

#include "Svtool.h"

#include "base/NoteNames.h"
#include "song/library/LoopPicking.h"

namespace svtool
{
namespace
{
    using namespace sv::song;

    // Takes digits or a note name in any case. "07" gives 7, while "12" passes the digit test,
    // fails the range test, matches no name and ends in the error.
    int keyArg (const juce::String& text)
    {
        auto t = text.trim();
        if (t.isNotEmpty() && t.containsOnly ("0123456789"))
        {
            auto v = t.getIntValue();
            // The length limit matters as much as the range: a long run of digits could overflow
            // the int and land below 12.
            if (t.length() <= 2 && v < 12)
                return v;
        }
        // The index found is returned as the key whichever table matches, so the sharp and flat
        // tables must keep the same order.
        for (auto* names : { &sv::noteNames, &sv::flatNoteNames })
            for (int i = 0; i < 12; ++i)
                if (t.equalsIgnoreCase ((*names)[(size_t) i]))
                    return i;
        throw UsageError (("--key takes 0 to 11 or a note name such as F# or Bb, not " + text).toStdString());
    }

    // The position in the list is the style number, so entries must keep their order and be
    // written in lower case without separators. "Boom-Bap" is reduced to "boombap" and gives 1;
    // the single digit "6" is no valid number or name and throws.
    int styleArg (const juce::String& text)
    {
        static const juce::StringArray names{ "dusty", "boombap", "trap", "house", "brushes", "electronic" };
        auto t = text.trim().toLowerCase().removeCharacters (" -_");
        if (t.length() == 1 && t.containsOnly ("012345"))
            return t.getIntValue();
        if (auto i = names.indexOf (t); i >= 0)
            return i;
        throw UsageError (("--style takes 0 to 5 or dusty, boom bap, trap, house, brushes, electronic, not " + text).toStdString());
    }

    // Needs an option whose entry is set, as it is dereferenced at once.
    juce::var optionJson (const LoopOption& o)
    {
        return object ({ { "path", o.entry->path },
                         { "pack", o.entry->pack },
                         { "bpm", o.entry->bpm },
                         { "key", o.entry->key },
                         { "minor", o.entry->minor },
                         { "bars", o.bars },
                         { "tune", o.tune },
                         { "likeness", o.likeness } });
    }

    // Turns the options into a Target, leaves the choice to pickFromLibrary and reshapes its
    // answer as JSON. The option checks come before the index is looked up, so a usage error is
    // reported even when there is no library yet.
    juce::var pick (const Args& args)
    {
        if (!args.has ("bpm") || !args.has ("seed"))
            throw UsageError ("--bpm and --seed are needed");
        Target target;
        target.bpm = args.number ("bpm", 0);
        // The first test is negated so that NaN is refused as well; infinity and tempos above 1000
        // are caught by the other two.
        if (!(target.bpm > 0) || !std::isfinite (target.bpm) || target.bpm > 1000)
            throw UsageError ("--bpm takes a tempo above 0");
        target.key = keyArg (args.option ("key", "0"));
        target.minor = args.has ("minor");
        target.style = styleArg (args.option ("style", "0"));
        // Walks all the options instead of asking for one by name, because --genre may be
        // repeated. Blank values are skipped and add no empty word.
        for (auto& [name, value] : args.options)
            if (name == "genre" && value.trim().isNotEmpty())
                target.genreWords.add (value.trim());

        const auto seedText = args.option ("seed").trim();
        // The limit of ten digits guards the numeric comparison, since a much longer number would
        // overflow 64 bits. 4294967295 passes; 4294967296 also has ten digits but is above
        // 0xffffffff and is refused.
        if (seedText.isEmpty() || !seedText.containsOnly ("0123456789") || seedText.length() > 10 ||
            seedText.getLargeIntValue() > 0xffffffffLL)
            throw UsageError ("--seed takes a whole number from 0 to 4294967295");
        const auto seed = (juce::uint32) seedText.getLargeIntValue();

        auto index = Library::indexFile();
        if (!index.existsAsFile())
            throw Failure (("no library index yet: " + index.getFullPathName() + " (run svtool scan first)").toStdString());
        const auto library = Library::load (index);

        // Handed to pickFromLibrary to count bars. juce::File expects an absolute path, so any
        // other path gives 0 bars without a file being opened.
        auto bars = [] (const juce::String& path, double bpm)
        { return juce::File::isAbsolutePath (path) ? loopBarsOfFile (juce::File (path), bpm) : 0; };
        const auto picks = pickFromLibrary (library, target, seed, bars, args.option ("pack"), {}, {});

        // Reference-counted: the juce::var made from it in the result takes it over, so it is not
        // deleted here. The note numbers become text keys, such as "36".
        auto* kit = new juce::DynamicObject();
        for (auto& [note, path] : picks.drumSamples)
            kit->setProperty (juce::String (note), path);

        juce::Array<juce::var> choices;
        for (auto& c : picks.choices)
        {
            juce::Array<juce::var> options;
            for (auto& o : c.options)
                options.add (optionJson (o));
            choices.add (object ({ { "kind", (int) c.kind }, { "kindName", loopKindCodeName (c.kind) }, { "options", options } }));
        }

        juce::Array<juce::var> packs;
        for (auto& p : picks.drumPacks)
            packs.add (p);

        // When no anchor was picked, an empty var takes the place of its path.
        return object ({ { "drumPacks", packs },
                         { "drumPack", picks.drumPack },
                         { "drumSamples", juce::var (kit) },
                         { "anchor", picks.anchor != nullptr ? juce::var (picks.anchor->path) : juce::var() },
                         { "anchorBars", picks.anchorBars },
                         { "bpm", picks.bpm },
                         { "choices", choices } });
    }

    const Registration pickCommands ({
        { "pick", "--bpm B --key K [--minor] --style S [--genre WORD]... [--pack NAME] --seed N",
          "pick a drum kit, an anchor loop and loop choices from the stored library index", pick },
    });
} // namespace
} // namespace svtool

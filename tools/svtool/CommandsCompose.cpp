// svtool compose: the song target and a newly written song, from the command line.

#include "Svtool.h"
#include "song/model/SongFile.h"

#include "base/NoteNames.h"
#include "base/SafeFile.h"
#include "song/compose/Generate.h"
#include "song/compose/HookWriter.h"
#include "song/compose/LyricMelody.h"
#include "song/compose/PromptParser.h"
#include "song/compose/SongTarget.h"

#include <cmath>

namespace svtool
{
namespace
{
    // Text made wholly of digits is read as a pitch class, and anything else as a letter with at
    // most one # or b after it. The letter may be in either case, but the flat sign must be a
    // lowercase b. Whatever matches neither form ends at the throw below.
    int parseKey (const juce::String& text)
    {
        auto t = text.trim();
        if (t.containsOnly ("0123456789") && t.isNotEmpty())
        {
            // Digits outside 0-11, such as "12", are not wrapped round: they fall past both
            // branches to the usage error.
            const auto k = t.getIntValue();
            if (k >= 0 && k < 12)
                return k;
        }
        else if (t.isNotEmpty())
        {
            static const juce::String letters ("CDEFGAB");
            // Semitones above C, in the same order as letters, so one index serves both tables.
            // Reordering one means reordering the other.
            static constexpr int naturals[7] = { 0, 2, 4, 5, 7, 9, 11 };
            const auto letter = letters.indexOfChar (juce::CharacterFunctions::toUpperCase (t[0]));
            auto rest = t.substring (1);
            // A flat adds 11 instead of taking away 1, so the sum can't go negative before the
            // modulo. Bb is 11 + 11 = 22, which gives 10, and Cb is 0 + 11 = 11.
            if (letter >= 0 && (rest.isEmpty() || rest == "#" || rest == "b"))
                return (naturals[letter] + (rest == "#" ? 1 : rest == "b" ? 11 : 0)) % 12;
        }
        throw UsageError ("--key takes 0-11 or a note name such as F# or Bb");
    }

    // The names are tried in order and the first one present wins, so the preferred spelling goes
    // first. A value that isn't an object has no properties and gives the fallback.
    float number (const juce::var& object, std::initializer_list<const char*> names, float fallback)
    {
        for (auto* n : names)
            if (object.hasProperty (n))
                return (float) (double) object[n];
        return fallback;
    }

    // Fills at most N steps, and a shorter list leaves the remaining steps as they were. Both
    // names are read when both are present, so the later one overwrites the earlier, unlike
    // number, where the first wins.
    template <size_t N> void readSteps (const juce::var& v, std::initializer_list<const char*> names, std::array<float, N>& steps)
    {
        for (auto* n : names)
            if (auto* list = v[n].getArray())
                for (int i = 0; i < list->size() && i < (int) N; ++i)
                    steps[(size_t) i] = (float) (double) list->getReference (i);
    }

    // The profile as `svtool analyse` prints it: the record's own field names.
    sv::song::Profile profileFrom (const juce::var& v)
    {
        // A bare string or number would otherwise pass for a profile, because the property lookups
        // below quietly hand back their fallbacks.
        if (!v.isObject())
            throw Failure ("the profile file must hold a JSON object");
        // Starts from the record's own defaults, and most lookups below pass the current value as
        // their fallback, so a partial file changes only what it names.
        sv::song::Profile p;
        // A file without "valid" gives a profile marked not valid, even though its other fields
        // are still read.
        p.valid = v.getProperty ("valid", false);
        p.bpm = number (v, { "bpm" }, (float) p.bpm);
        p.key = v.getProperty ("key", 0);
        p.minor = v.getProperty ("minor", false);
        p.busy = number (v, { "busy", "density" }, p.busy);
        p.brightness = number (v, { "brightness" }, p.brightness);
        p.tonalHold = number (v, { "tonalHold", "sustain" }, p.tonalHold);
        p.subShare = number (v, { "subShare", "subPresence" }, p.subShare);
        // The inner lookup is the fallback of the outer one: hasPattern if present, else
        // stepsValid, else false.
        p.hasPattern = v.getProperty ("hasPattern", v.getProperty ("stepsValid", false));
        readSteps (v, { "kickPattern", "kickSteps" }, p.kickPattern);
        readSteps (v, { "snarePattern", "snareSteps" }, p.snarePattern);
        readSteps (v, { "hatPattern", "hatSteps" }, p.hatPattern);
        // Written as a negated range so that NaN, which fails every comparison, is refused too. A
        // file without a bpm has the record's default put through the same test.
        if (!(p.bpm > 0.0 && p.bpm < 1000.0))
            throw Failure ("the profile's bpm must be a positive tempo");
        if (auto* sections = v["sections"].getArray())
        {
            for (auto& s : *sections)
            {
                sv::song::RefSection r;
                r.name = s.getProperty ("name", s.getProperty ("label", "")).toString();
                r.startBar = s.getProperty ("startBar", 0);
                r.bars = s.getProperty ("bars", 0);
                r.energy = number (s, { "energy" }, 0.5f);
                // Falls back to "chords" unless "chordRoots" really is a list. If neither is,
                // getArray gives null and the section keeps an empty list of roots.
                auto roots = s["chordRoots"].isArray() ? s["chordRoots"] : s["chords"];
                if (auto* list = roots.getArray())
                    for (auto& root : *list)
                        r.chordRoots.push_back ((int) root);
                p.sections.push_back (r);
            }
        }
        return p;
    }

    // Without --seed the seed is 0, so a plain run doesn't pick a random one. A double holds every
    // 32-bit whole number exactly, so no seed is rounded on the way, and the range test must come
    // before the cast because converting an out-of-range double is undefined.
    std::uint32_t seedArg (const Args& args)
    {
        const auto seed = args.number ("seed", 0.0);
        if (!(seed >= 0.0 && seed <= 4294967295.0))
            throw UsageError ("--seed takes a whole number from 0 to 4294967295");
        return (std::uint32_t) seed;
    }

    // The three inputs that both chooseTarget and generate take, gathered so that the target and
    // the song commands read the command line in the same way.
    struct Request
    {
        sv::song::Profile profile;
        sv::Weather weather;
        sv::song::Options options;
    };

    // Turns the shared song options into a Request, throwing UsageError at the first bad one. The
    // files come last, so a mistake in the options above them is reported before either file is
    // opened.
    Request requestFrom (const Args& args)
    {
        Request r;
        auto& o = r.options;
        o.seed = seedArg (args);
        if (args.has ("style"))
        {
            const auto text = args.option ("style");
            // Digits are taken as the style number and anything else goes through styleFromName,
            // whose negative result is treated as an unknown name.
            o.style = text.containsOnly ("0123456789") && text.isNotEmpty() ? text.getIntValue() : sv::song::styleFromName (text);
            if (o.style < 0)
                throw UsageError ("--style takes 0-5 or dusty, boom bap, trap, house, brushes, electronic");
        }
        // 0 is what a missing --bpm gives, so the test below has to let 0 through.
        o.promptBpm = args.number ("bpm", 0.0);
        if (o.promptBpm < 0.0 || o.promptBpm > 400.0)
            throw UsageError ("--bpm takes a tempo from 1 to 400");
        // --minor counts only together with --key. Without --key both fields keep the defaults in
        // Options.
        if (args.has ("key"))
        {
            o.key = parseKey (args.option ("key"));
            o.minor = args.has ("minor");
        }
        o.fullSong = !args.has ("sketch");
        o.vary = args.has ("vary");
        // Without --sound the value is 18, the choice from the weather. The range is tested on the
        // double, before the cast to int.
        const auto sound = args.number ("sound", 18.0);
        if (!(sound >= 0.0 && sound <= 18.0))
            throw UsageError ("--sound takes a built-in sound 0-16, or 18 to choose from the weather");
        o.sound = (int) sound;
        if (args.has ("weather"))
            r.weather = readWeatherFile (fileArg (args.option ("weather")));
        if (args.has ("profile"))
            r.profile = profileFrom (readJsonFile (fileArg (args.option ("profile"))));
        return r;
    }

    // The key and the style each appear twice, as the number the options accept and as a readable
    // name.
    juce::var targetToVar (const sv::song::Target& t)
    {
        juce::Array<juce::var> wish;
        for (auto w : t.wish)
            wish.add (w);
        return object ({ { "bpm", t.bpm },
                         { "key", t.key },
                         { "keyName", sv::noteNameOf (t.key) },
                         { "minor", t.minor },
                         { "style", t.style },
                         { "styleName", sv::song::styleName (t.style) },
                         { "genreWords", juce::var (t.genreWords) },
                         { "wish", wish } });
    }

    // Four decimals are plenty for energies and velocities and keep float noise out of the text.
    double tidy (float x)
    {
        // For example, 0.7f widens to about 0.69999999, which scales to 6999.9999, rounds to 7000
        // and comes back as 0.7.
        return std::round ((double) x * 10000.0) / 10000.0;
    }

    // The song in the song-file form (so it pipes into render and reads back whole, slides and all),
    // with a few summary values on top: key and style names, bars, and each part's note count.
    juce::var songToVar (const sv::song::Song& song)
    {
        // The qualified call builds the plain song-file form. The additions below go into the same
        // reference-counted object that value holds, so returning value returns them as well.
        auto value = sv::song::file::songToVar (song);
        int bars = 0;
        // The length is the furthest section end, not the sum of the lengths, so gaps or sections
        // out of order don't upset it. Sections of 8 bars at bar 0 and 16 bars at bar 8 give 24,
        // and a song without sections gives 0.
        for (auto& s : song.sections)
            bars = std::max (bars, s.startBar + s.bars);
        auto* object = value.getDynamicObject();
        object->setProperty ("keyName", sv::noteNameOf (song.key));
        object->setProperty ("styleName", sv::song::styleName (song.style));
        object->setProperty ("bars", bars);
        // Pairs the written parts with the song's parts by index, so it relies on the song-file
        // form keeping their order. The double bound stops at the shorter of the two lists.
        if (auto* parts = value["parts"].getArray())
            for (int i = 0; i < parts->size() && i < (int) song.parts.size(); ++i)
                if (auto* part = (*parts)[i].getDynamicObject())
                    part->setProperty ("noteCount", (int) song.parts[(size_t) i].notes.size());
        return value;
    }

    // Generates the song once and returns it as the printed result. With --out the same song is
    // also saved, and a failed write throws, so no summary is returned for a file that wasn't
    // saved.
    juce::var composeSong (const Args& args)
    {
        const auto r = requestFrom (args);
        const auto song = sv::song::generate (r.profile, r.weather, r.options);
        auto summary = songToVar (song);
        if (args.has ("out"))
        {
            const auto file = fileArg (args.option ("out"));
            if (args.option ("out").isEmpty())
                throw UsageError ("--out needs a file");
            // The file gets a tree of its own, apart from summary, and "written" is added only to
            // the printed copy once the write has succeeded.
            if (!sv::writeJsonFile (file, songToVar (song)))
                throw Failure (("couldn't write " + file.getFullPathName()).toStdString());
            summary.getDynamicObject()->setProperty ("written", file.getFullPathName());
        }
        return summary;
    }

    juce::var promptToVar (const sv::song::Prompt& p)
    {
        // Stays a void var when the prompt names no genre, so the "genre" field is still there but
        // empty. Readers must check it before looking inside.
        juce::var genre;
        if (p.genre != nullptr)
        {
            juce::StringArray tags;
            for (auto* t : p.genre->tags)
                tags.add (t);
            genre = object ({ { "name", juce::String::fromUTF8 (p.genre->name) },
                              { "style", p.genre->style },
                              { "bpmLow", p.genre->bpmLow },
                              { "bpmHigh", p.genre->bpmHigh },
                              { "bpmDefault", p.genre->bpmDefault },
                              { "tags", juce::var (tags) },
                              { "mood", p.genre->mood } });
        }
        juce::Array<juce::var> instruments;
        for (auto kind : p.instruments)
            instruments.add (kind);
        return object ({ { "any", p.any },
                         { "genre", genre },
                         { "bpm", p.bpm },
                         { "key", p.key },
                         { "minor", p.minor },
                         { "mood", p.mood },
                         { "instruments", instruments },
                         { "sketch", p.sketch },
                         { "dark", p.dark },
                         { "plucky", p.plucky },
                         { "punchy", p.punchy },
                         { "lofi", p.lofi },
                         { "warm", p.warm },
                         { "airy", p.airy },
                         { "summary", p.summary } });
    }

    // The positional words are joined again with single spaces, so the text reads the same with or
    // without quotes round it.
    juce::var readPrompt (const Args& args)
    {
        juce::StringArray words;
        for (auto& w : args.positional)
            words.add (w);
        return promptToVar (sv::song::parsePrompt (words.joinIntoString (" ")));
    }

    // What the hook and lyric commands need of a song: key, mode, tempo and sections. Reads the
    // song file's own keys, also inside a session file's "song" object, or what compose --out writes.
    sv::song::Song songHeaderFrom (juce::var v)
    {
        // A session file is unwrapped first, so the checks and lookups below deal with one layout
        // only.
        if (v.hasProperty ("song") && v["song"].isObject())
            v = v["song"];
        if (!v.isObject() || !v["sections"].isArray())
            throw Failure ("the song file must hold an object with a list of sections");
        sv::song::Song song;
        // The second modulo handles negative keys, because % keeps the sign in C++: -1 becomes -1,
        // then 11, then 11, while 14 becomes 2, then 14, then 2.
        song.key = (((int) v.getProperty ("key", 0)) % 12 + 12) % 12;
        song.minor = v.getProperty ("minor", false);
        song.bpm = v.getProperty ("bpm", 90.0);
        for (auto& s : *v["sections"].getArray())
        {
            sv::song::Section section;
            // Two layouts are accepted: the song file's list, [name, first bar, bars, energy], and
            // the object with named fields. The energy may be left out of either and is then 0.5.
            if (auto* list = s.getArray(); list != nullptr && list->size() >= 3)
            {
                section.name = (*list)[0].toString().toStdString();
                section.startBar = (*list)[1];
                section.bars = (*list)[2];
                section.energy = list->size() > 3 ? (float) (double) (*list)[3] : 0.5f;
            }
            else if (s.isObject())
            {
                section.name = s["name"].toString().toStdString();
                section.startBar = s.getProperty ("startBar", 0);
                section.bars = s.getProperty ("bars", 0);
                section.energy = number (s, { "energy" }, 0.5f);
            }
            else
            {
                throw Failure ("a section must be [name, first bar, bars, energy]");
            }
            // One test covers both layouts. The upper limits keep startBar + bars far inside the
            // range of an int, and a section of 0 bars is allowed.
            if (section.bars < 0 || section.startBar < 0 || section.bars > 4096 || section.startBar > 100000)
                throw Failure ("a section must start at bar 0 or later and last 0 to 4096 bars");
            song.sections.push_back (section);
        }
        return song;
    }

    // --song takes precedence, and the song options are then not read at all. A song from a file
    // carries only the header fields and sections filled in by songHeaderFrom, so callers must not
    // count on its parts. Without --song a whole song is generated from the same options as
    // compose song.
    sv::song::Song songFor (const Args& args)
    {
        if (args.has ("song"))
            return songHeaderFrom (readJsonFile (fileArg (args.option ("song"))));
        const auto r = requestFrom (args);
        return sv::song::generate (r.profile, r.weather, r.options);
    }

    // No --chords gives an empty list rather than an error, and the hook and lyric writers are
    // called with it as it is.
    std::vector<sv::song::chords::Chord> chordsFor (const Args& args)
    {
        std::vector<sv::song::chords::Chord> list;
        if (!args.has ("chords"))
            return list;
        const auto v = readJsonFile (fileArg (args.option ("chords")));
        if (!v.isArray())
            throw Failure ("the chords file must hold a list of chords");
        for (auto& c : *v.getArray())
        {
            if (!c.isObject())
                throw Failure ("each chord must be an object");
            sv::song::chords::Chord chord;
            // A missing "valid" counts as true, the opposite of the profile's rule, so a
            // handwritten chord needn't state it.
            chord.valid = c.getProperty ("valid", true);
            // Wrapped into 0-11 as the song key is, so a root of -2 becomes 10.
            chord.root = (((int) c.getProperty ("root", 0)) % 12 + 12) % 12;
            chord.minor = c.getProperty ("minor", false);
            chord.diminished = c.getProperty ("diminished", false);
            chord.seventh = c.getProperty ("seventh", false);
            // Takes seventhSemis, then seventhInterval, then 10.
            chord.seventhSemis = c.getProperty ("seventhSemis", c.getProperty ("seventhInterval", 10));
            // Defaults to the root after wrapping, so a chord given only as root -1 has both root
            // and bass at 11.
            chord.bass = c.getProperty ("bass", chord.root);
            chord.start = c.getProperty ("start", 0.0);
            chord.length = c.getProperty ("length", 0.0);
            list.push_back (chord);
        }
        return list;
    }

    // Reads --slices without asking whether it was given, so the caller has to check that first,
    // as writeHook does.
    std::vector<sv::song::ChopSlice> slicesFor (const Args& args)
    {
        std::vector<sv::song::ChopSlice> list;
        const auto v = readJsonFile (fileArg (args.option ("slices")));
        if (!v.isArray())
            throw Failure ("the slices file must hold a list of [start, length, note]");
        for (auto& s : *v.getArray())
        {
            // Values after the third are ignored. The object form below takes "note" or, failing
            // that, "pitch", and reads absent fields as 0.
            if (auto* l = s.getArray(); l != nullptr && l->size() >= 3)
                list.push_back ({ (double) (*l)[0], (double) (*l)[1], (double) (*l)[2] });
            else if (s.isObject())
                list.push_back ({ (double) s.getProperty ("start", 0.0), (double) s.getProperty ("length", 0.0),
                                  (double) s.getProperty ("note", s.getProperty ("pitch", 0.0)) });
            else
                throw Failure ("a slice must be [start, length, note]");
        }
        return list;
    }

    // Writes either a melody or, with --chops, a hook made of slices of a recording, and puts both
    // into one list of notes. The same --seed goes to the hook writer and, when no --song is
    // given, to the song generated under it.
    juce::var writeHook (const Args& args)
    {
        const auto song = songFor (args);
        const auto chords = chordsFor (args);
        const auto seed = seedArg (args);
        // Passed to whichever writer runs and read afterwards for the report, so it has to outlive
        // both branches.
        juce::String where;
        std::vector<sv::song::Note> notes;
        if (args.has ("chops"))
        {
            if (!args.has ("slices"))
                throw UsageError ("--chops needs --slices FILE.json");
            notes = sv::song::hook::writeChops (song, chords, slicesFor (args), seed, where);
        }
        else
        {
            notes = sv::song::hook::write (song, chords, seed, where);
        }
        juce::Array<juce::var> list;
        for (auto& n : notes)
        {
            juce::Array<juce::var> note{ n.start, n.length, n.pitch, tidy (n.velocity) };
            // A negative slice means the note belongs to none. A note is thus four values long, or
            // five when a slice index follows the velocity.
            if (n.slice >= 0)
                note.add (n.slice);
            list.add (note);
        }
        // An empty where gives an empty report, not a sentence that breaks off after "in the".
        return object ({ { "where", where },
                         { "report", where.isEmpty() ? juce::String() : "an original hook over your chords, in the " + where },
                         { "notes", list } });
    }

    // Writes a melody for one section of the song, the first unless --section says otherwise. The
    // lyrics come from the positional words, while key, mode, length and position come from the
    // song.
    juce::var writeLyrics (const Args& args)
    {
        const auto song = songFor (args);
        const auto chords = chordsFor (args);
        const auto wanted = args.number ("section", 0.0);
        // A song without sections fails here even for the default 0, so the index below is always
        // in range. With three sections the highest index accepted is 2.
        if (!(wanted >= 0.0 && wanted < (double) song.sections.size()))
            throw Failure (
                ("no section " + juce::String (wanted) + ": the song has " + juce::String ((int) song.sections.size())).toStdString());
        const auto& section = song.sections[(size_t) wanted];

        juce::StringArray words;
        for (auto& w : args.positional)
            words.add (w);
        // A shell normally passes \n through as a backslash and a letter, so the pair is turned
        // into a real line break before the text is split into sung lines.
        const auto lyrics = words.joinIntoString (" ").replace ("\\n", "\n");
        // The section's first bar becomes a position counted four to the bar, so a section at bar
        // 8 starts at 32.
        const auto lines = sv::song::lyricmelody::write (sv::song::lyricmelody::sungLines (lyrics), section.bars, song.key, song.minor,
                                                         args.has ("rap"), chords, 4.0 * section.startBar, seedArg (args));
        // One inner list for each line, so the output keeps the notes grouped by lyric line.
        juce::Array<juce::var> melody;
        for (auto& line : lines)
        {
            juce::Array<juce::var> notes;
            for (auto& n : line.notes)
                notes.add (object (
                    { { "start", n.start }, { "length", n.length }, { "pitch", n.pitch }, { "word", n.word }, { "slur", n.slur } }));
            melody.add (notes);
        }
        return object ({ { "section", juce::String (section.name) },
                         { "lines", melody },
                         { "score", sv::song::lyricmelody::toScore (lines, song.bpm) } });
    }

    // Must stay above the table below: both are built during static initialisation, in the order
    // they stand in this file, and the table's entries copy this text.
    const juce::String options = "[--seed N] [--style S] [--bpm B] [--key K [--minor]] [--sketch] [--vary] [--sound N] "
                                 "[--weather FILE.json] [--profile FILE.json]";

    // Each entry holds the command's words, its arguments, its help text and its handler. The
    // short forms share a handler with the long ones, so a change to a handler reaches both.
    const Registration compose ({
        { "compose target", options, "print the target a new song would aim at",
          [] (const Args& args)
          {
              // Builds the same request as compose song but stops at the target, so no song is
              // generated.
              const auto r = requestFrom (args);
              return targetToVar (sv::song::chooseTarget (r.profile, r.weather, r.options));
          } },
        { "compose song", options + " [--out FILE]", "write a new song and print its sections and parts (--out writes its notes too)",
          composeSong },
        { "compose", options + " [--out FILE]", "the same as compose song", composeSong },
        { "compose prompt", "\"TEXT\"", "print what the describe-the-song text asks for, with its summary", readPrompt },
        { "prompt", "\"TEXT\"", "the same as compose prompt", readPrompt },
        { "compose hook", "[--song FILE | song options] [--chords FILE.json] [--seed N] [--chops --slices FILE.json]",
          "write a melody hook (or a vocal-chop hook) over a song's chords and print its notes", writeHook },
        { "compose lyrics", "[--song FILE | song options] [--chords FILE.json] [--section I] [--seed N] [--rap] \"WORDS\"",
          "write a sung (or rapped) melody for lyric lines (\\n between lines) and print it with the voice score", writeLyrics },
    });
} // namespace
} // namespace svtool

// Song folder commands: reopen a saved song through the song job, and run one edit on it.

#include "OpenJob.h"
#include "ProgressLine.h"
#include "Svtool.h"

#include "base/JsonText.h"

#include "song/edits/TakeTracks.h"
#include "song/edits/VocalEdits.h"
#include "song/model/SongFile.h"
#include "song/work/SongJobWork.h"
#include "song/work/SongRename.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <thread>

namespace svtool
{
namespace
{
    using namespace sv::song;

    // Ten minutes (600000 ms), the longest that edit and renameSong wait for the job before they
    // give up with a Failure.
    constexpr int editTimeoutMs = 600000;

    // Builds the result that open, edit and rename all print. The status is taken once, so its
    // fields belong together, while the folder and the chain count are asked of the job
    // separately. The result has to stay a JSON object, because callers add properties to it
    // through getDynamicObject().
    juce::var statusJson (SongJob& job)
    {
        const auto status = job.getStatus();
        juce::Array<juce::var> tracks;
        for (auto& info : status.trackInfos)
        {
            juce::Array<juce::var> splits;
            for (auto tick : info.splits)
                splits.add (tick);
            // The padding keeps leading zeros, so a colour of 0x003366CC prints as 003366CC and
            // not 3366CC, a form that colourWord reads back unchanged.
            tracks.add (object ({ { "name", info.name },
                                  { "file", info.file },
                                  { "group", info.group },
                                  { "splits", splits },
                                  { "locked", info.locked },
                                  { "colour", juce::String::toHexString ((juce::int64) info.colour).toUpperCase().paddedLeft ('0', 8) } }));
        }
        juce::Array<juce::var> sections;
        // Section names are std::string, so they are read explicitly as UTF-8; this keeps names
        // with non-ASCII letters intact in the JSON.
        for (auto& section : status.song.sections)
            sections.add (object ({ { "name", juce::String (juce::CharPointer_UTF8 (section.name.c_str())) },
                                    { "firstBar", section.startBar },
                                    { "bars", section.bars },
                                    { "energy", section.energy } }));
        // A job without a folder reports an empty string here rather than a missing property.
        const auto folder = job.songFolder();
        return object ({ { "stage", (int) status.stage },
                         { "progress", status.progress },
                         { "message", status.message },
                         { "note", status.note },
                         { "songOpen", status.songOpen },
                         { "songVersion", status.songVersion },
                         { "folder", folder == juce::File() ? juce::String() : folder.getFullPathName() },
                         { "tracks", tracks },
                         { "chainChanges", job.chainChanges() },
                         { "bpm", status.song.bpm },
                         { "key", status.song.key },
                         { "minor", status.song.minor },
                         { "sections", sections } });
    }

    /** How many words each option takes; the words after the first arrive as positional ones. */
    int optionWordCount (const juce::String& name)
    {
        // Each count includes the option's own value, so region's 2 means one value plus one
        // positional word. An option that isn't listed, switches included, counts as 1 and claims
        // no positional word. A new many-word option has to be entered here or optionWords hands
        // its words to another option.
        static const std::map<juce::String, int> counts{ { "region", 2 },    { "grains", 5 },    { "tune", 5 },  { "drum", 2 },
                                                         { "silence", 2 },   { "copy-bars", 4 }, { "move", 3 },  { "vary", 2 },
                                                         { "from-take", 2 }, { "flip", 4 },      { "layer", 3 }, { "rename-group", 2 } };
        if (name == "sections")
            return 2;
        auto found = counts.find (name);
        return found == counts.end() ? 1 : found->second;
    }

    /** All words of a many-word option: its value, then its share of the positional words after
        DIR, handed out in the order the options were given. */
    juce::StringArray optionWords (const Args& args, const juce::String& name)
    {
        // For "edit DIR --region 4 8 --move 0 1920 3840" the positional words are DIR, 8, 1920,
        // 3840. Region claims one extra word, index 1, and next becomes 2; move then has 0 as its
        // value and takes indexes 2 and 3, giving 0, 1920, 3840.
        const int count = optionWordCount (name);
        size_t next = 1; // positional 0 is DIR
        // The walk depends on args.options keeping the order of the command line; in another order
        // the words would go to the wrong options.
        for (auto& [option, value] : args.options)
        {
            const int extra = std::max (0, optionWordCount (option) - 1);
            if (option == name)
            {
                // An empty value means the first word is missing. The sum may equal the size: with
                // DIR and one more word, next 1 plus extra 1 is 2, which still fits.
                if (value.isEmpty() || next + (size_t) extra > args.positional.size())
                    throw UsageError (("--" + name + " takes " + juce::String (count) + " values").toStdString());
                juce::StringArray words (value);
                for (int k = 0; k < extra; ++k)
                    words.add (args.positional[next + (size_t) k]);
                return words;
            }
            // Options other than the wanted one still use up their words, so the count moves on
            // for each of them, whether or not their own parser ever runs.
            next += (size_t) extra;
        }
        // An option that wasn't given yields an empty list, so callers that index the words test
        // args.has first.
        return {};
    }

    // Rejects empty text and characters that can't belong to a number, so a word such as abc
    // becomes a usage error instead of the 0 that getDoubleValue would return. The flag name is
    // only used for the message.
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
        // The table gives tune five words and optionWords throws when some are missing, so indexes
        // 0 to 4 exist below.
        const auto words = optionWords (args, "tune");
        VocalTune tune;
        tune.source = fileArg (words[0]).getFullPathName();
        // Key and scale go through the same number check as the fractions and are then cut toward
        // zero by the cast, so 2.9 becomes 2.
        tune.key = (int) numberWord (words[1], "tune");
        tune.scale = (int) numberWord (words[2], "tune");
        tune.speed = (float) numberWord (words[3], "tune");
        tune.humanize = (float) numberWord (words[4], "tune");
        tune.amount = 1.0f;
        tune.mask = 0;
        return tune;
    }

    /** --drum NOTE DIR: the drum voice to swap and the direction, -1 back or 1 on. */
    std::optional<std::pair<int, int>> drumFlag (const Args& args)
    {
        if (!args.has ("drum"))
            return std::nullopt;
        const auto words = optionWords (args, "drum");
        return std::pair{ (int) numberWord (words[0], "drum"), (int) numberWord (words[1], "drum") };
    }

    /** --feel F: the groove amount. */
    std::optional<float> feelFlag (const Args& args)
    {
        if (!args.has ("feel"))
            return std::nullopt;
        // A --feel without a value reaches numberWord as empty text and ends as a usage error.
        return (float) numberWord (args.option ("feel"), "feel");
    }

    /** --chops FILE.json: {"slices": [[start, length, pitch], ...], "map": [new number of slice 0, ...]}. */
    std::optional<sv::song::ChopChange> chopsFlag (const Args& args)
    {
        if (!args.has ("chops"))
            return std::nullopt;
        const auto json = readJsonFile (fileArg (args.option ("chops")));
        // A root that isn't an object, a missing property and a property that isn't an array all
        // end up as a null pointer here, so one check covers them.
        const auto* slices = json.getProperty ("slices", {}).getArray();
        if (slices == nullptr)
            throw Failure ("the chops file needs a \"slices\" array");
        sv::song::ChopChange change;
        for (const auto& s : *slices)
        {
            if (!s.isArray() || s.size() < 2)
                throw Failure ("each slice is [start, length, pitch] in seconds and MIDI notes");
            // The pitch may be left out and is then 0, so [0.5, 0.25] becomes a slice at 0.5 with
            // length 0.25 and pitch 0.
            change.first.push_back ({ (double) s[0], (double) s[1], s.size() > 2 ? (double) s[2] : 0.0 });
        }
        // The map is optional: without it change.second stays empty and only the slices are passed
        // on.
        if (const auto* mapping = json.getProperty ("map", {}).getArray())
            for (const auto& m : *mapping)
                change.second.push_back ((int) m);
        return change;
    }

    // The status is built while the OpenJob is still in scope; the returned value is a finished
    // JSON object that no longer needs the job.
    juce::var open (const Args& args)
    {
        OpenJob open (args.at (0));
        return statusJson (open.job);
    }

    // Accepts the same characters as numberWord but also demands a finite value, which rules out
    // an exponent so large that the number overflows to infinity. It answers instead of throwing,
    // so each caller can word its own error.
    bool isNumber (const juce::String& text)
    {
        const auto t = text.trim();
        return t.isNotEmpty() && t.containsOnly ("0123456789.-+eE") && std::isfinite (t.getDoubleValue());
    }

    /** --notes FILE.json: [[start, length, pitch, velocity], ...] in beats. */
    std::optional<std::vector<Note>> notesOption (const Args& args)
    {
        if (!args.has ("notes"))
            return std::nullopt;
        const auto file = fileArg (args.option ("notes"));
        // Checked apart from the parsing, so that a mistyped path isn't reported as bad JSON.
        if (!file.existsAsFile())
            throw Failure (("no such notes file: " + file.getFullPathName()).toStdString());
        juce::var parsed;
        if (sv::readJsonFile (file, parsed).failed() || !parsed.isArray())
            throw Failure ("the notes file isn't a JSON list of [start, length, pitch, velocity]");
        std::vector<Note> notes;
        for (auto& entry : *parsed.getArray())
        {
            auto* fields = entry.getArray();
            // Exactly four fields are needed: unlike a chop slice, a note has no optional ones.
            // One bad entry rejects the whole file, and since this runs before the song is opened,
            // no part of the list is applied.
            if (fields == nullptr || fields->size() != 4)
                throw Failure ("every note is [start, length, pitch, velocity]");
            // The types are tested because juce::var converts silently: the string "60" or the
            // value true would otherwise pass as a number.
            for (auto& f : *fields)
                if (!(f.isInt() || f.isInt64() || f.isDouble()) || !std::isfinite ((double) f))
                    throw Failure ("every note is [start, length, pitch, velocity] in numbers");
            Note n;
            n.start = (double) (*fields)[0];
            n.length = (double) (*fields)[1];
            // Pitch and velocity are pulled into range rather than refused: pitch 60.9 is cut to
            // 60, 140 becomes 127, and velocity 1.5 becomes 1.
            n.pitch = juce::jlimit (0, 127, (int) (*fields)[2]);
            n.velocity = juce::jlimit (0.0f, 1.0f, (float) (double) (*fields)[3]);
            // Start and length are refused rather than clamped. A start of exactly 0 is allowed, a
            // length of 0 is not.
            if (n.start < 0.0 || !(n.length > 0.0))
                throw Failure ("a note starts before the song or has no length");
            notes.push_back (n);
        }
        // An empty list in the file gives an optional that holds an empty vector, which edit still
        // writes to the arguments; that differs from the nullopt returned without the flag.
        return notes;
    }

    /** --grains A SIZE CHAOS POS RATE */
    std::optional<job::GrainSettings> grainsOption (const Args& args)
    {
        if (!args.has ("grains"))
            return std::nullopt;
        const auto words = optionWords (args, "grains");
        // All five words are checked before any is read, since getDoubleValue would turn a bad
        // word into 0 without complaint.
        for (auto& w : words)
            if (!isNumber (w))
                throw UsageError ("--grains takes five numbers: AMOUNT SIZE CHAOS POSITION RATE");
        job::GrainSettings g;
        g.grainAmount = (float) words[0].getDoubleValue();
        g.grainSizeMs = (float) words[1].getDoubleValue();
        g.grainChaos = (float) words[2].getDoubleValue();
        g.grainPosition = (float) words[3].getDoubleValue();
        // The rate is the one whole number of the five; a fraction typed here is dropped.
        g.grainRate = words[4].getIntValue();
        return g;
    }

    //==============================================================================================
    // Edit flags that call the job's setters; each returns the call, or nothing without its flag.
    using Setter = std::function<void (SongJob&)>;

    // Stricter than numberWord: digits with at most one leading minus, so 2.5, 1e3 and +4 are all
    // refused. The limit of nine digits keeps the value inside an int, since 999999999 is below
    // 2147483647.
    int wholeNumber (const juce::String& text, const char* flag)
    {
        const auto t = text.trim();
        // The minus is removed only for the check; the return line reads the sign from t. A lone
        // "-" leaves no digits and is refused.
        const auto digits = t.startsWithChar ('-') ? t.substring (1) : t;
        if (digits.isEmpty() || !digits.containsOnly ("0123456789") || digits.length() > 9)
            throw UsageError ((juce::String ("--") + flag + " takes whole numbers").toStdString());
        return t.getIntValue();
    }

    /** The whole numbers a many-word flag takes. */
    std::vector<int> flagNumbers (const Args& args, const char* flag)
    {
        // The list has as many entries as optionWordCount gives for the flag, or optionWords has
        // thrown, so callers index it without a size check.
        std::vector<int> numbers;
        for (auto& word : optionWords (args, flag))
            numbers.push_back (wholeNumber (word, flag));
        return numbers;
    }

    // Setters call this themselves, because edit demands --track only when no setter was found.
    // Negative numbers pass here; resoundFlag makes use of that.
    int trackOption (const Args& args)
    {
        if (!args.has ("track"))
            throw UsageError ("give --track I");
        return wholeNumber (args.option ("track"), "track");
    }

    // The pattern of the parsers below: without the flag, return an empty function, which tests as
    // false. With it, parse everything now and return a call that holds copies. A bad word
    // therefore stops the command before the song is opened, and the song is only touched when
    // edit runs the call.
    Setter silenceFlag (const Args& args)
    {
        if (!args.has ("silence"))
            return {};
        const auto n = flagNumbers (args, "silence");
        const int track = trackOption (args);
        const bool restore = args.has ("restore");
        // The two numbers form a single range in a list; --restore turns the last argument from
        // true to false.
        return [=] (SongJob& job) { job.silenceTicks (track, { { n[0], n[1] } }, !restore); };
    }

    Setter copyBarsFlag (const Args& args)
    {
        if (!args.has ("copy-bars"))
            return {};
        const auto n = flagNumbers (args, "copy-bars");
        const int track = trackOption (args);
        // The four numbers reach copyBars in the order they were typed, and none is range-checked
        // here.
        return [=] (SongJob& job) { job.copyBars (track, n[0], n[1], n[2], n[3]); };
    }

    Setter moveFlag (const Args& args)
    {
        if (!args.has ("move"))
            return {};
        const auto n = flagNumbers (args, "move");
        const int track = trackOption (args);
        const bool copy = args.has ("copy");
        // The target is read as a whole number and widened, so --move 0 1920 3840 on track 2 calls
        // moveClip (2, 0, 1920, 3840.0, false).
        return [=] (SongJob& job) { job.moveClip (track, n[0], n[1], (double) n[2], copy); };
    }

    Setter duplicateFlag (const Args& args)
    {
        if (!args.has ("duplicate"))
            return {};
        const int track = trackOption (args);
        return [=] (SongJob& job) { job.duplicateTrack (track); };
    }

    Setter sliceFlag (const Args& args)
    {
        if (!args.has ("slice"))
            return {};
        const int track = trackOption (args);
        return [=] (SongJob& job) { job.editTrack (track, EditOp::slice); };
    }

    /** A loop kind as a code name or number. */
    int loopKindOption (const juce::String& text, const char* flag)
    {
        // The kind has no value until loopKindFromText succeeds, so it may only be read after the
        // check. It is returned as an int because the edits below pass it where other edits pass a
        // track number.
        LoopKind kind;
        if (!loopKindFromText (text, kind))
            throw UsageError ((juce::String ("--") + flag + " takes a loop kind (a name such as keys, or 0-16)").toStdString());
        return (int) kind;
    }

    /** --add-instrument KIND, --flip KIND FIRST COUNT AMOUNT, --layer KIND FIRST COUNT --text WORDS. */
    Setter instrumentFlag (const Args& args)
    {
        // No --track is read for these three edits: the loop kind travels in the track argument of
        // editTrack and editWith.
        if (args.has ("add-instrument"))
        {
            const int kind = loopKindOption (args.option ("add-instrument"), "add-instrument");
            return [=] (SongJob& job) { job.editTrack (kind, EditOp::addInstrument); };
        }
        for (const char* flag : { "flip", "layer" })
        {
            // A sung vocal's --layer is a switch of its own, not a layer request.
            if (!args.has (flag) || (juce::String (flag) == "layer" && args.has ("sung-vocal")))
                continue;
            const auto words = optionWords (args, flag);
            const bool flip = juce::String (flag) == "flip";
            // These counts repeat the entries for flip and layer in optionWordCount, so both
            // places have to change together.
            const int wanted = flip ? 4 : 3;
            if (words.size() != wanted)
                throw UsageError (flip ? "--flip takes KIND FIRST COUNT AMOUNT" : "--layer takes KIND FIRST COUNT (and --text WORDS)");
            const int kind = loopKindOption (words[0], flag);
            const int first = wholeNumber (words[1], flag), count = wholeNumber (words[2], flag);
            const int amount = flip ? wholeNumber (words[3], flag) : 0;
            const auto text = args.option ("text");
            return [=] (SongJob& job)
            {
                // For --flip keys 4 8 50, the kind of keys goes in as the track and instrumentArgs
                // becomes 4, 8, 50. A layer fills only the first two slots and carries its words
                // in layerText.
                job.editWith (kind, flip ? EditOp::flipSample : EditOp::createLayer,
                              [&] (SongJob::EditArgs& a)
                              {
                                  a.instrumentArgs[0] = first;
                                  a.instrumentArgs[1] = count;
                                  if (flip)
                                      a.instrumentArgs[2] = amount;
                                  else
                                      a.layerText = text;
                              });
            };
        }
        return {};
    }

    /** --track I --resound WORDS [--sections FIRST COUNT]: I -1 (any negative) writes a new part. */
    Setter resoundFlag (const Args& args)
    {
        if (!args.has ("resound"))
            return {};
        const auto words = args.option ("resound");
        // Folding negatives into -1 gives a new part one fixed key, so -5 and -1 fill the same
        // entry of resoundText and resoundSpan.
        const int track = std::max (-1, trackOption (args));
        // This pair is sent when --sections is absent, so the job receives a span entry either
        // way.
        std::pair<int, int> span{ -1, 0 };
        if (args.has ("sections"))
        {
            const auto n = flagNumbers (args, "sections");
            span = { n[0], n[1] };
        }
        return [=] (SongJob& job)
        {
            job.editWith (track, EditOp::resound,
                          [&] (SongJob::EditArgs& a)
                          {
                              a.resoundText[track] = { words, false };
                              a.resoundSpan[track] = span;
                          });
        };
    }

    Setter add808Flag (const Args& args)
    {
        if (!args.has ("add-808"))
            return {};
        // This edit needs no track, so none is asked for and 0 fills the argument.
        return [] (SongJob& job) { job.editTrack (0, EditOp::add808); };
    }

    Setter midiTrackFlag (const Args& args)
    {
        if (!args.has ("midi-track"))
            return {};
        const int sound = wholeNumber (args.option ("midi-track"), "midi-track");
        const auto text = args.option ("text");
        // Only a given sample goes through fileArg; without one the path stays empty. Text and
        // settings are likewise passed on as empty strings when left out.
        const auto sample = args.has ("sample") ? fileArg (args.option ("sample")).getFullPathName() : juce::String();
        const auto settings = args.option ("grain-settings");
        return [=] (SongJob& job) { job.addMidiTrack (sound, text, sample, settings); };
    }

    /** --vary SECTION KIND: 0 hit harder, 1 breakdown, 2 build. */
    Setter varyFlag (const Args& args)
    {
        if (!args.has ("vary"))
            return {};
        const auto n = flagNumbers (args, "vary");
        // The kind has to be checked before the cast in the setter, since a cast to an enum
        // accepts any number. The section number goes to the job as typed.
        if (n[1] < 0 || n[1] > 2)
            throw UsageError ("--vary takes SECTION KIND, KIND 0 (hit harder), 1 (breakdown) or 2 (build)");
        return [=] (SongJob& job) { job.changeSection (n[0], (SongJob::VaryKind) n[1]); };
    }

    /** --from-take K J [--track T]: without a track, the one the mix-takes menu would send. */
    Setter fromTakeFlag (const Args& args)
    {
        if (!args.has ("from-take"))
            return {};
        const auto n = flagNumbers (args, "from-take");
        // A given track is parsed now, but choosing one by default needs the takes and the song,
        // which exist only once the job is open. That choice therefore waits inside the returned
        // call.
        const std::optional<int> given = args.has ("track") ? std::optional<int> (trackOption (args)) : std::nullopt;
        return [=] (SongJob& job)
        {
            // Stays -1 when no track is given and K isn't the index of a take; the range test also
            // keeps takes[n[0]] from reading outside the list.
            int track = -1;
            if (given)
                track = *given;
            else if (const auto takes = job.getStatus().takes; n[0] >= 0 && n[0] < takes.size())
                track = trackForTakePart (job.openSongCopy(), takes[n[0]], n[1]);
            job.editWith (track, SongJob::EditOp::trackFromTake,
                          [&] (SongJob::EditArgs& a)
                          {
                              // K goes to slot 1 and J to slot 2; slot 0 is not written here.
                              a.takeArgs[1] = n[0];
                              a.takeArgs[2] = n[1];
                          });
        };
    }

    Setter removeFlag (const Args& args)
    {
        if (!args.has ("remove"))
            return {};
        const int track = trackOption (args);
        return [=] (SongJob& job) { job.editTrack (track, SongJob::EditOp::deleteTrack); };
    }

    /** --hook: a melody hook; --vocal-chops [FILE]: chops of FILE, or of a vocal from the library. */
    Setter hookFlag (const Args& args)
    {
        // With both flags given, --hook wins and --vocal-chops is not looked at.
        if (args.has ("hook"))
            return [] (SongJob& job) { job.editTrack (0, SongJob::EditOp::addHook); };
        if (!args.has ("vocal-chops"))
            return {};
        // The flag may stand without a file, so has() tells whether it was given and an empty
        // value selects the library vocal.
        if (args.option ("vocal-chops").isEmpty())
            return [] (SongJob& job) { job.editTrack (0, SongJob::EditOp::addVocalChops); };
        const auto file = fileArg (args.option ("vocal-chops"));
        return [file] (SongJob& job) { job.addChopHookFrom (file); };
    }

    /** --tuned-vocal FILE [--hard] */
    Setter tunedVocalFlag (const Args& args)
    {
        if (!args.has ("tuned-vocal"))
            return {};
        if (args.option ("tuned-vocal").isEmpty())
            throw UsageError ("--tuned-vocal takes a vocal file");
        const auto file = fileArg (args.option ("tuned-vocal"));
        const bool hard = args.has ("hard");
        return [=] (SongJob& job) { job.addTunedVocal (file, hard); };
    }

    /** --sung-vocal FILE --name NAME [--remix TEXT] [--source PREFIX] [--layer] [--take] */
    Setter sungVocalFlag (const Args& args)
    {
        if (!args.has ("sung-vocal"))
            return {};
        // An option that is absent and one without a value both read as empty, so this one test
        // covers a missing file and a missing or blank --name.
        if (args.option ("sung-vocal").isEmpty() || args.option ("name").isEmpty())
            throw UsageError ("--sung-vocal takes a file and --name NAME");
        const auto file = fileArg (args.option ("sung-vocal"));
        const auto name = args.option ("name");
        const auto remix = args.option ("remix");
        const auto source = args.option ("source", "your vocal");
        // Here --layer is a plain switch that turns the vocal argument off; without it the file is
        // added with vocal set to true.
        const bool vocal = !args.has ("layer");
        const bool take = args.has ("take");
        return [=] (SongJob& job) { job.addSungVocal (file, name, remix, vocal, source, take); };
    }

    //==============================================================================================
    // The direct setters: they change the song at once, without the queue.

    /** --chain FILE.json: the chain object a part stores under "vocal". */
    VocalChain chainFile (const juce::File& file)
    {
        const auto value = readJsonFile (file);
        if (value.getDynamicObject() == nullptr)
            throw Failure (("a chain file holds one JSON object: " + file.getFullPathName()).toStdString());
        // partFromVar reads a whole part, so the chain is wrapped as {"vocal": chain} and only
        // that member of the result is kept. The juce::var built from the raw pointer takes a
        // counted reference and frees the holder, so no delete is needed.
        auto* holder = new juce::DynamicObject();
        holder->setProperty ("vocal", value);
        return file::partFromVar (juce::var (holder)).vocal;
    }

    /** --colour ARGB in hex (FF3366CC, optionally with 0x or #). */
    std::uint32_t colourWord (const juce::String& text)
    {
        auto hex = text.trim();
        if (hex.startsWithIgnoreCase ("0x"))
            hex = hex.substring (2);
        else if (hex.startsWithChar ('#'))
            hex = hex.substring (1);
        // At most eight hex digits keep the value within 32 bits for the cast below. Fewer digits
        // are read as a plain number with leading zeros, so #3366CC gives 003366CC, with zero in
        // the alpha byte.
        if (hex.isEmpty() || hex.length() > 8 || !hex.containsOnly ("0123456789abcdefABCDEF"))
            throw UsageError ("--colour takes an ARGB colour in hex, such as FF3366CC");
        return (std::uint32_t) hex.getHexValue64();
    }

    /** The direct setter a flag asks for; a chain's answer goes to applied. */
    Setter directFlag (const Args& args, std::optional<bool>& applied)
    {
        // The flags are tried from top to bottom and the first one found decides; later ones are
        // ignored. Some of the returned calls keep a reference to applied, so the caller's
        // variable has to outlive the setter.
        if (args.has ("group"))
        {
            std::vector<int> tracks;
            // Without --tracks the token list is empty and the check below reports it. A gap as in
            // "1,,2" gives an empty token, which wholeNumber refuses, while spaces as in "1, 2"
            // are trimmed.
            for (auto& word : juce::StringArray::fromTokens (args.option ("tracks"), ",", ""))
                tracks.push_back (wholeNumber (word, "tracks"));
            if (tracks.empty())
                throw UsageError ("--group NAME needs --tracks I,J,...");
            const auto name = args.option ("group");
            return [=] (SongJob& job) { job.setGroup (tracks, name); };
        }
        if (args.has ("chain"))
        {
            const int track = trackOption (args);
            const auto chain = chainFile (fileArg (args.option ("chain")));
            // Everything is copied except applied, which must be a reference so that the answer
            // reaches edit. Only the chain and the two renames fill it; for other edits it stays
            // empty and the result has no "applied" property.
            return [=, &applied] (SongJob& job) { applied = job.setVocalChain (track, chain); };
        }
        if (args.has ("split"))
        {
            const int track = trackOption (args);
            const int tick = wholeNumber (args.option ("split"), "split");
            const bool on = !args.has ("off");
            return [=] (SongJob& job) { job.setSplit (track, tick, on); };
        }
        if (args.has ("lock"))
        {
            const int track = trackOption (args);
            const auto state = args.option ("lock");
            // The state must match exactly in lower case, so a typing error can't be taken for off
            // by the comparison in the setter.
            if (state != "on" && state != "off")
                throw UsageError ("--lock takes on or off");
            return [=] (SongJob& job) { job.setLocked (track, state == "on"); };
        }
        if (args.has ("rename"))
        {
            const int track = trackOption (args);
            const auto name = args.option ("rename");
            // Only the test uses the trimmed name; the job gets the name as typed.
            if (name.trim().isEmpty())
                throw UsageError ("--rename takes the track's new name");
            return [=, &applied] (SongJob& job) { applied = job.renameTrack (track, name); };
        }
        if (args.has ("rename-group"))
        {
            const auto words = optionWords (args, "rename-group");
            // Just the new name is tested here, because optionWords has already refused an empty
            // old name.
            if (words[1].trim().isEmpty())
                throw UsageError ("--rename-group takes the old and the new name");
            const auto from = words[0], to = words[1];
            return [=, &applied] (SongJob& job) { applied = job.renameGroup (from, to); };
        }
        if (args.has ("colour"))
        {
            const int track = trackOption (args);
            const auto argb = colourWord (args.option ("colour"));
            return [=] (SongJob& job) { job.setColour (track, argb); };
        }
        return {};
    }

    /** --arrange FILE.json: [[sectionIndex, bars, "name"], ...]. */
    Setter arrangeFlag (const Args& args)
    {
        if (!args.has ("arrange"))
            return {};
        const auto json = readJsonFile (fileArg (args.option ("arrange")));
        if (!json.isArray())
            throw Failure ("the arrangement file isn't a JSON list of [sectionIndex, bars, \"name\"]");
        std::vector<arrange::Item> order;
        for (auto& entry : *json.getArray())
        {
            auto* fields = entry.getArray();
            // isInt is strict: a bar count written as 4.0 is parsed as a double and refused, as is
            // a number too large for 32 bits.
            if (fields == nullptr || fields->size() != 3 || !(*fields)[0].isInt() || !(*fields)[1].isInt() || !(*fields)[2].isString())
                throw Failure ("every section is [sectionIndex, bars, \"name\"] with whole numbers");
            // The order of the entries in the file becomes the order handed to rearrange.
            order.push_back ({ (int) (*fields)[0], (int) (*fields)[1], (*fields)[2].toString().toStdString() });
        }
        return [order] (SongJob& job) { job.rearrange (order); };
    }

    /** --bpm B: the song at a new tempo. */
    Setter bpmFlag (const Args& args)
    {
        if (!args.has ("bpm"))
            return {};
        // Only the form is checked, including that the value is finite. A tempo the job won't take
        // shows up later, in edit, as a song that didn't change.
        if (!isNumber (args.option ("bpm")))
            throw UsageError ("--bpm takes a number");
        const double bpm = args.option ("bpm").trim().getDoubleValue();
        return [bpm] (SongJob& job) { job.setSongBpm (bpm); };
    }

    /** --key K [--minor]: the song in a new key, K 0-11. */
    Setter keyFlag (const Args& args)
    {
        if (!args.has ("key"))
            return {};
        const int key = wholeNumber (args.option ("key"), "key");
        if (key < 0 || key > 11)
            throw UsageError ("--key takes 0-11 (C to B)");
        // Key and mode share one number: 0-11 are major and 12-23 minor, so --key 9 --minor gives
        // 21. It travels in the track argument of editTrack.
        const int track = key + (args.has ("minor") ? 12 : 0);
        return [track] (SongJob& job) { job.editTrack (track, EditOp::keyChange); };
    }

    // Returns the first setter whose flag is present, with --resound tried before the list, so one
    // command runs one edit even when several flags are given. The parsers in the list must share
    // one signature; directFlag has a second parameter and is therefore called separately by edit.
    Setter setterFlag (const Args& args)
    {
        if (auto setter = resoundFlag (args))
            return setter;
        for (auto* parse : { silenceFlag, copyBarsFlag, moveFlag, duplicateFlag, sliceFlag, add808Flag, instrumentFlag, midiTrackFlag,
                             varyFlag, fromTakeFlag, removeFlag, arrangeFlag, bpmFlag, keyFlag, hookFlag, tunedVocalFlag, sungVocalFlag })
            if (auto setter = parse (args))
                return setter;
        return {};
    }

    /** What an edit can change: the song as saved, its version and its chains. */
    juce::String songState (SongJob& job)
    {
        // edit compares this text from before and after to see whether anything happened. The
        // version and the chain count are included so that a change in either counts even if the
        // song's JSON reads the same, and the spaces stop 1 and 12 from reading like 11 and 2.
        return juce::String (job.getStatus().songVersion) + " " + juce::String (job.chainChanges()) + " " +
               juce::JSON::toString (file::songToVar (job.openSongCopy()), true);
    }

    /** True when a save failed since the count was before (a full disk): the result says so, with
        the job's sentence, whatever the job said after it. */
    bool notSaved (SongJob& job, int before, juce::var& result)
    {
        // The count only means something against an earlier reading, so callers take one right
        // after opening the song and before they send the edit.
        if (job.getStatus().saveFailures <= before)
            return false;
        // The result must be a JSON object, as statusJson returns. The message set here replaces
        // the one from the status.
        result.getDynamicObject()->setProperty ("saved", false);
        result.getDynamicObject()->setProperty ("message", job::couldNotSaveSong);
        std::cerr << "svtool: " << job::couldNotSaveSong << "\n";
        return true;
    }

    // The names --op takes, undo left out.
    juce::String editOpNames()
    {
        juce::StringArray names;
        for (int code = 0; code < numEditOps; ++code)
            if (code != (int) EditOp::undo)
                names.add (editOpName ((EditOp) code));
        return names.joinIntoString (", ");
    }

    // Runs in fixed stages: parse all the flags, open the song and note its state, apply one edit,
    // wait for it, flush the saves, then judge the outcome. A failure after the wait throws
    // FailedResult with the status inside, so the caller still gets the JSON.
    juce::var edit (const Args& args)
    {
        // Declared ahead of the setter because the setter may write to it through a reference.
        std::optional<bool> applied;
        auto setter = directFlag (args, applied);
        if (!setter)
            setter = setterFlag (args);
        if (!setter && (!args.has ("track") || !args.has ("op")))
            throw UsageError ("give --track I and --op NAME, or an edit flag");
        // With a setter, the track and op read here may be empty and become 0; that does no harm,
        // as they are used only on the path without one.
        const int track = args.option ("track").getIntValue();
        const auto op = args.option ("op");
        const auto named = editOpNamed (op);
        const int code = named ? (int) *named : op.getIntValue();
        // An op that isn't a known name must consist of digits, so a misspelt name can't slip
        // through as code 0.
        if (!setter && !named && !op.containsOnly ("0123456789"))
            throw UsageError (("unknown edit for --op: " + op + " (give a code or one of: " + editOpNames() + ")").toStdString());
        // Comparing the code catches undo whether it was given by name or by number.
        if (!setter && code == (int) SongJob::EditOp::undo)
            throw UsageError ("--op takes any edit but undo");

        // --region START COUNT: the second number follows as a positional word.
        int regionStart = 0, regionBars = 0;
        const bool region = args.has ("region");
        if (region)
        {
            const auto words = optionWords (args, "region");
            regionStart = words[0].getIntValue();
            regionBars = words[1].getIntValue();
        }
        // These options are parsed even when a setter was found, so a malformed one still stops
        // the command, but only the editWith call below uses their values.
        const auto notes = notesOption (args);
        const auto grains = grainsOption (args);

        const auto tune = tuneFlag (args);
        const auto drum = drumFlag (args);
        const auto feel = feelFlag (args);
        const auto chops = chopsFlag (args);
        if (tune && drum)
            throw UsageError ("give --tune or --drum, not both");

        // Opened only after all parsing, so a usage error leaves the song alone. The values the
        // lambda below refers to are declared earlier and so outlive the job.
        OpenJob open (args.at (0));
        const auto before = songState (open.job);
        const int failedSaves = open.job.getStatus().saveFailures;
        if (setter)
            setter (open.job);
        else
            open.job.editWith (track, (SongJob::EditOp) code,
                               [&] (SongJob::EditArgs& a)
                               {
                                   // Each option is stored under the edited track and only when it
                                   // was given, so the job sees no entry for the rest. The groove
                                   // amount is the exception: it is one value without a track.
                                   if (region)
                                       a.regions[track] = { regionStart, regionBars };
                                   if (notes)
                                       a.notes[track] = *notes;
                                   if (grains)
                                       a.grains[track] = *grains;
                                   if (tune)
                                       a.tunes[track] = *tune;
                                   if (drum)
                                       a.drumSwaps[track] = *drum;
                                   if (feel)
                                       a.drumFeel = *feel;
                                   if (chops)
                                       a.chops[track] = *chops;
                               });
        ProgressLine line;
        // Each poll also feeds the progress line, so the display and the end condition use the
        // same status. The wait is over once no edits are pending, whether they succeeded or not;
        // the checks below tell which.
        if (!waitFor ([&] { return !line.update (open.job.getStatus()).editsPending; }, editTimeoutMs))
            throw Failure ("the edit didn't finish");
        open.job.flushSaves(); // the song file is written after the job's lock: wait for it
        auto result = statusJson (open.job);
        if (applied)
            result.getDynamicObject()->setProperty ("applied", *applied);
        // Tested ahead of the failed stage so that the sentence about the save ends up in the
        // result even when the job has since reported something else.
        if (notSaved (open.job, failedSaves, result))
            throw FailedResult (result);
        if (open.job.getStatus().stage == job::failed)
            throw FailedResult (result);
        // A refused edit (a track out of range, a tempo it can't take, nothing to undo) leaves the
        // song as it was: that is no success. Likes and dislikes change the taste, not the song.
        const bool rating = !setter && (code == (int) EditOp::rateUp || code == (int) EditOp::rateDown);
        // Equal states mean the job turned the edit down or it had no effect. Ratings are let
        // through because they would look the same here even when they worked.
        if (!rating && songState (open.job) == before)
        {
            result.getDynamicObject()->setProperty ("changed", false);
            std::cerr << "svtool edit: the edit changed nothing\n";
            throw FailedResult (result);
        }
        return result;
    }

    // Follows the same path as edit but counts handled requests instead of pending edits, and
    // judges success by the title the song ends up with.
    juce::var renameSong (const Args& args)
    {
        const auto name = args.at (1);
        OpenJob open (args.at (0));
        // Read before submitRename: taken afterwards, a rename that was already handled would be
        // part of the count and the wait would run until it timed out.
        const int handled = open.job.requestsHandled();
        const int failedSaves = open.job.getStatus().saveFailures;
        open.job.submitRename (name);
        if (!waitFor ([&] { return open.job.requestsHandled() > handled; }, editTimeoutMs))
            throw Failure ("the rename didn't finish");
        open.job.flushSaves();
        auto result = statusJson (open.job);
        if (notSaved (open.job, failedSaves, result))
            throw FailedResult (result);
        // Read again after the flush. The title and both folder paths are added before success is
        // judged, so a failed rename reports them too.
        const auto status = open.job.getStatus();
        result.getDynamicObject()->setProperty ("title", status.song.title);
        result.getDynamicObject()->setProperty ("oldFolder", status.oldFolderPath);
        result.getDynamicObject()->setProperty ("newFolder", status.newFolderPath);
        // A name that cleans to nothing, or a move that failed, leaves the old title: no success.
        const auto wanted = work::renamedTitle (name);
        // The new title is compared with the cleaned form of the name, since a name that cleaning
        // alters would never equal the raw text.
        if (status.stage == job::failed || wanted.isEmpty() || status.song.title != wanted)
            throw FailedResult (result);
        return result;
    }

    // Built during static initialisation, before main runs. Each entry holds the command word, its
    // arguments, a description and the function to call. A new edit flag needs a place in the
    // usage text here, in directFlag or setterFlag, and in optionWordCount if it takes several
    // words.
    const Registration folder ({
        { "open", "DIR", "reopen the saved song in DIR through the song job and print its status", open },
        { "edit",
          "DIR --track I --op NAME|CODE [--region START COUNT] [--notes FILE.json] [--grains A SIZE CHAOS POS RATE]"
          " [--tune SOURCE ROOT SCALE SPEED HUMANIZE] [--drum NOTE DIR] [--feel F] [--chops FILE.json]"
          " | --track I --silence START END [--restore] | --track I --copy-bars S L D N | --track I --move START END TO [--copy]"
          " | --track I --duplicate | --track I --slice | --add-808 | --add-instrument KIND | --flip KIND FIRST COUNT AMOUNT | --layer "
          "KIND FIRST COUNT [--text WORDS] | --midi-track SOUND [--text WORDS] [--sample FILE] [--grain-settings "
          "JSON]"
          " | --vary SECTION KIND (0 hit harder, 1 breakdown, 2 build) | --from-take K J [--track T] | --track I --remove"
          " | --track I --chain FILE.json | --tracks I,J,... --group NAME | --track I --split TICK [--off]"
          " | --track I --lock on|off | --track I --colour ARGB | --track I --rename NAME | --rename-group OLD NEW"
          " | --arrange FILE.json | --bpm B | --key K [--minor] | --hook | --vocal-chops [FILE] | --tuned-vocal FILE [--hard]"
          " | --sung-vocal FILE --name NAME [--remix TEXT] [--source PREFIX] [--layer] [--take]"
          " | --track I --resound WORDS [--sections FIRST COUNT]",
          "open DIR, run one edit on a track and print the status; progress on standard error, exit 1 when the edit failed", edit },
        { "rename", "DIR \"NEW NAME\"", "open DIR, give the song a new title (its folder and files follow) and print the status",
          renameSong },
    });
} // namespace
} // namespace svtool

/*
 * Writes a new lead part over the song's chords and hands it on to be rendered and published as an
 * added track. A short lock takes a copy of the song and its track descriptions, and the slow work
 * then runs on that copy. A melody hook picks its notes first and then a sound; a chop hook must
 * first find a vocal with usable slices, because the notes are written for those slices. One seed,
 * made from the session's seed and the new track's index, drives both the candidate choice and the
 * notes, so the same inputs give the same hook.
 */
#include "song/edits/HookTracks.h"

#include "audio/engine/EngineTypes.h"
#include "song/analysis/SongChords.h"
#include "song/compose/HookWriter.h"
#include "song/edits/AddedTracks.h"
#include "song/edits/EditHelpers.h"
#include "song/library/WordSearch.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace sv::song::inline edits
{
namespace
{
    constexpr int mostVocals = 12;
    // Slices without a pitch don't count towards this, so a spoken or noisy file from the sample
    // folders is passed over.
    constexpr int leastPitchedSlices = 3;

    const std::set<juce::String>& vocalWords()
    {
        static const std::set<juce::String> words{ "vocal",     "vocals",  "vox",    "voice", "voices", "acapella",
                                                   "acappella", "adlib",   "adlibs", "sing",  "singer", "sung",
                                                   "choir",     "humming", "chant",  "lyric", "lyrics" };
        return words;
    }

    // One of these words in a file name rules the file out even beside a vocal word: "vocal synth"
    // is refused.
    const std::set<juce::String>& notVocal()
    {
        static const std::set<juce::String> words{ "synth",   "synths", "pluck",   "plucks", "lead",    "leads",   "keys",   "key",
                                                   "piano",   "guitar", "gtr",     "bass",   "808",     "arp",     "arps",   "bell",
                                                   "bells",   "pad",    "pads",    "string", "strings", "flute",   "brass",  "horn",
                                                   "drum",    "drums",  "perc",    "kick",   "snare",   "hat",     "hats",   "fx",
                                                   "sfx",     "riser",  "impact",  "sweep",  "chord",   "chords",  "organ",  "rhodes",
                                                   "marimba", "mallet", "kalimba", "harp",   "vocoder", "talkbox", "texture" };
        return words;
    }

    // The prefixes let in forms the list lacks, such as "vocalist". Comparison is case-sensitive
    // against lower-case words, so the words must arrive in lower case.
    bool isVocalWord (const juce::String& word)
    {
        return vocalWords().count (word) > 0 || word.startsWith ("vocal") || word.startsWith ("vox");
    }

    bool anyVocal (const juce::StringArray& words)
    {
        return std::any_of (words.begin(), words.end(), isVocalWord);
    }

    bool anyNotVocal (const juce::StringArray& words)
    {
        return std::any_of (words.begin(), words.end(), [] (const juce::String& w) { return notVocal().count (w) > 0; });
    }

    /** The vocal search's random source: a 64-bit linear congruential state, 32 of its bits per draw. */
    struct VocalRandom
    {
        std::uint64_t state;

        // Steps the state and returns a value from 0 up to but not including 1. From state 1 the
        // next state is 25214903928; shifted right by 16 that is 384748, giving about 0.00009. The
        // shift drops the lowest bits, which repeat soonest in this kind of generator.
        double next()
        {
            state = state * 25214903917ull + 11ull;
            return (double) ((state >> 16) & 0xffffffffull) / 4294967296.0;
        }
    };

    /** The vocal whose chops a hook plays: the first of list with enough pitched slices (any
        slice at all for the user's own vocal). False when none would do. */
    bool chooseVocal (const juce::StringArray& list, bool own, Part& part)
    {
        // Files are read one by one and the search stops at the first that will do, so the order
        // of the list decides both the result and the time spent. When none will do, the part is
        // left as it was.
        for (int i = 0; i < list.size(); ++i)
        {
            auto slices = findChopsIn (list[i]);
            const auto pitched = std::count_if (slices.begin(), slices.end(), [] (const ChopSlice& s) { return s.pitch > 0.0; });
            if (pitched >= leastPitchedSlices || (own && !slices.empty()))
            {
                // An index into list, so the part's candidates must be that same list in the same
                // order.
                part.candidate = i;
                part.samplePath = list[i];
                part.chops = std::move (slices);
                return true;
            }
        }
        return false;
    }
} // namespace

int hookSoundForStyle (int style)
{
    // Style 4 and numbers outside 0 to 5 take the default sound.
    switch (style)
    {
        case 0: // dusty
        case 1: // boom bap
            return 7;
        case 2: // trap
        case 5: // electronic
            return 6;
        case 3: // house
            return 0;
        default:
            return 11;
    }
}

juce::uint32 hookSeed (juce::uint32 songSeed, int track)
{
    // Unsigned arithmetic, so large seeds wrap around. Song seed 100 and track 2 give 3100 + 15838
    // = 18938.
    return songSeed * 31u + (juce::uint32) track * 7919u;
}

juce::StringArray vocalsToChop (const Library& whole, const Library& usable, const Song& song, juce::uint32 seed)
{
    // The packs the song's samples come from: each part's first library entry with its path.
    std::set<juce::String> samplePaths, packsInUse;
    for (auto& part : song.parts)
        if (part.samplePath.isNotEmpty())
            samplePaths.insert (part.samplePath);
    // Erasing the path on its first match means a sample listed in several packs marks only the
    // first of them as in use.
    for (auto& entry : whole.entries)
        if (samplePaths.erase (entry.path) > 0)
            packsInUse.insert (entry.pack);

    VocalRandom random{ seed };
    std::vector<std::pair<double, juce::String>> scored;
    for (auto& entry : usable.entries)
    {
        // Entries skipped here or below draw no random number, so the scores depend on which
        // entries pass and in what order they are listed.
        if (entry.kind == SampleKind::riser || entry.kind == SampleKind::impact || entry.loopKind == LoopKind::drums)
            continue;

        const auto path = entry.path.replaceCharacter ('\\', '/');
        const auto fileName = path.fromLastOccurrenceOf ("/", false, false);
        const auto nameWords =
            library::chopNameWords (fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName);
        if (anyNotVocal (nameWords))
            continue;

        // Only the two nearest folders are read: "/packs/Vocals/Wet/ahh.wav" gives the words of
        // "Wet Vocals", which lets the file in although its own name says nothing.
        const auto parentPath = path.upToLastOccurrenceOf ("/", false, false);
        const auto parent = parentPath.fromLastOccurrenceOf ("/", false, false);
        const auto grandparent = parentPath.upToLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("/", false, false);
        const auto folderWords = library::chopNameWords (parent + " " + grandparent);
        const bool folderVocal = anyVocal (folderWords) && !anyNotVocal (folderWords);
        // A loop heard as a vocal needs no vocal word, but its name must yield at least one word.
        const bool heardVocal = entry.loopKind == LoopKind::vocal && !nameWords.isEmpty();
        if (!anyVocal (nameWords) && !folderVocal && !heardVocal)
            continue;

        // The random share stays below 1.5 and a pack in use adds 2.0, so those vocals score 2.0
        // to 3.5 and can't be overtaken by the rest; chance only orders files within each group.
        auto score = std::min (random.next(), 0.9999999) * 1.5;
        if (packsInUse.count (entry.pack) > 0)
            score += 2.0;
        scored.emplace_back (score, entry.path);
    }

    library::sortByScore (scored);
    juce::StringArray paths;
    for (size_t i = 0; i < scored.size() && paths.size() < mostVocals; ++i)
        paths.add (scored[i].second);
    return paths;
}

void addHook (EditContext& context, bool chops, const juce::File& vocal)
{
    Song copy;
    std::vector<model::TrackInfo> infos;
    bool ok = false;
    // The song and its track descriptions are copied under one lock so that they belong to the
    // same moment; the track limit is tested on that copy.
    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            copy = context.openSongCopy();
            infos = status.trackInfos;
            ok = !copy.parts.empty() && (int) copy.parts.size() < maxTracks;
        });
    if (!ok || context.songFolder() == juce::File())
        return;

    context.setStage (job::done, 1.0f, chops ? "writing vocal chops over your chords..." : "writing a hook over your chords...");
    const auto chordList = analysis::songChords (copy, infos);

    Part part;
    part.kind = PartKind::lead;
    part.name = chops ? "vocal chops" : "hook";
    part.variant = 1;
    // The new part goes after the existing ones, so its index is the current count. The seed
    // depends on it, and adding another hook later gives a different one.
    const int track = (int) copy.parts.size();
    const auto seed = hookSeed (context.session().seed, track);

    juce::String where;
    juce::String swapHint = ". swap: another hook";
    if (!chops)
    {
        // The writer also fills in where the hook is placed, which the texts below need. The seed
        // + 1 matches the chop branch, which adds the part's variant, 1 at this point.
        part.notes = hook::write (copy, chordList, seed + 1, where);
        // The usable library is refreshed before it is read, here and in the chop branch.
        context.refreshUsable();
        part.candidates = library::oneShotsFor (*context.usable(), copy, false, seed);
        if (!part.candidates.isEmpty())
        {
            part.samplePath = part.candidates[0];
            part.source = sampleSource (part.samplePath);
            swapHint = ". swap: another sound, then another hook";
        }
        else
        {
            // Without a library one-shot the part has no sample path and plays a built-in sound
            // chosen by the song's style.
            part.sound = hookSoundForStyle (copy.style);
            part.source = "brakkensol: written hook, " + juce::String (sv::profileFor (part.sound).name);
        }
    }
    else
    {
        // A folder or a file that is gone is no vocal of the user's: the sample folders are searched.
        const bool own = vocal != juce::File() && vocal.existsAsFile();
        juce::StringArray list;
        if (own)
        {
            list.add (vocal.getFullPathName());
        }
        else
        {
            context.refreshUsable();
            list = vocalsToChop (context.jobLibrary(), *context.usable(), copy, seed);
        }
        // Stored before the choice is made, because the chosen index refers to this list.
        part.candidates = list;

        if (!chooseVocal (list, own, part))
        {
            // Giving up here leaves the song untouched: only the status message changes.
            context.withLock (
                [own] (EditArgs&, Status& status)
                {
                    status.message = own ? "couldn't hear syllables to chop in that vocal"
                                         : "no sung vocals in your sample folders to chop: try the melody hook, or chop your own vocal";
                });
            return;
        }
        // Needs the slices that the choice above stored in the part.
        part.notes = hook::writeChops (copy, chordList, part.chops, seed + (juce::uint32) part.variant, where);
        part.source = own ? "your vocal: " + vocal.getFileNameWithoutExtension() : sampleSource (part.samplePath);
    }
    part.remix = "an original hook over your chords, in the " + where + swapHint;

    // The stem is made before anything is published, so a failed render adds no track.
    const auto stem = renderAdded (context, copy, part, track);
    if (stem == juce::File())
        return;
    const auto message = juce::String (chops ? "vocal chops" : "a hook") + " written over your chords, in the " + where;
    // The song copy and the part are moved away here and must not be used afterwards.
    publishAdded (context, std::move (copy), std::move (part), stem, { message });
}
} // namespace sv::song::edits

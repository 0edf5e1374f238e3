/*
 * Turns typed words, or the open song, into ranked sample paths from a library. Typed text passes
 * through searchWords, and names are then scored by how many of those words they contain. Both
 * oneShotsFor searches first score entries by path, pack and kind with a random fraction added,
 * order them with sortByScore, and then open files from the top until enough of them pass the
 * onenote::read thresholds. Scoring costs no file access, so reading audio is left to the best
 * candidates and capped by the constants below. The word tables are constant, and random state
 * comes from the caller or from a seed.
 */
#include "song/library/WordSearch.h"

#include "base/AudioIn.h"
#include "song/analysis/OneNote.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace sv::song::inline library
{
namespace
{
    // Compared with whole tokens, so "sound" is dropped while "soundscape" stays a search word.
    const juce::StringArray fillerWords{ "a",  "an",  "the", "create", "make",  "some",  "with", "and",
                                         "of", "for", "me",  "please", "layer", "sound", "that" };

    // A typed word and the words that sample names tend to use for the same feeling.
    struct Mood
    {
        // Compared with a whole lower-case token, so an entry here must be lower case and free of
        // the characters searchWords splits at.
        const char* word;
        // May repeat the mood word itself; searchWords adds each word once. An entry such as
        // "lo-fi" is not split again and is looked for as it stands.
        std::initializer_list<const char*> kindred;
    };

    const Mood moods[] = {
        { "vibrant", { "bright", "vibrant", "shimmer", "sparkle", "glow" } },
        { "colorful", { "bright", "color", "colour", "prism", "rainbow" } },
        { "colourful", { "bright", "color", "colour", "prism" } },
        { "bright", { "bright", "shine", "sparkle" } },
        { "dark", { "dark", "night", "moody", "shadow" } },
        { "warm", { "warm", "analog", "vintage", "soft" } },
        { "dreamy", { "dream", "ethereal", "airy", "float" } },
        { "sad", { "sad", "melancholy", "emotional", "minor" } },
        { "happy", { "happy", "bright", "sunny", "uplift" } },
        { "lofi", { "lofi", "lo-fi", "dusty", "vinyl", "tape" } },
        { "hard", { "hard", "aggressive", "dirty", "distort" } },
        { "smooth", { "smooth", "soft", "silk", "mellow" } },
        { "retro", { "retro", "80s", "vintage", "analog" } },
    };

    // Links words in a text to the loop kinds they ask for; one group may ask for several.
    struct Instrument
    {
        // Found anywhere in the lower-case text, so "key" covers "keys" and "string" covers
        // "strings".
        std::initializer_list<const char*> words;
        std::initializer_list<LoopKind> kinds;
    };

    // The groups are tested independently, so "synth bass" yields synth, lead, pluck and pad from
    // the first group and then bass from its own.
    const Instrument instruments[] = {
        { { "synth", "analog", "saw", "supersaw" }, { LoopKind::synth, LoopKind::lead, LoopKind::pluck, LoopKind::pad } },
        { { "lead" }, { LoopKind::lead } },
        { { "pluck", "arp" }, { LoopKind::pluck } },
        { { "pad", "ambient", "atmos" }, { LoopKind::pad } },
        { { "key", "piano", "rhodes", "organ", "epiano" }, { LoopKind::keys } },
        { { "guitar", "gtr" }, { LoopKind::guitar } },
        { { "bass", "808", "sub" }, { LoopKind::bass } },
        { { "string", "violin", "cello", "orchestra" }, { LoopKind::strings } },
        { { "brass", "horn", "trumpet", "sax" }, { LoopKind::brass } },
        { { "flute", "woodwind", "clarinet" }, { LoopKind::woodwind } },
        { { "bell", "kalimba", "mallet", "marimba", "vibraphone" }, { LoopKind::bells } },
        { { "vocal", "vox", "choir", "voice" }, { LoopKind::vocal } },
    };

    // A name holding one of these is a phrase, not a single note.
    const juce::StringArray phraseWords{ "arp", "chord",       "loop",  "riff", "phrase", "melody",
                                         "seq", "progression", "strum", "run",  "fill",   "bpm" };

    // Bounds the files opened for a text search, including those that turn out not to play one
    // note.
    constexpr int mostAnalysed = 40;
    constexpr double secondsRead = 2.0;

    // The song form's lists: never a melodic one-shot; a bonus for a melodic one; a name word
    // that marks a chord or phrase sample.
    const juce::StringArray excludedWords{ "vocal", "vox",   "fx",  "foley", "asmr",  "riser", "impact", "noise",
                                           "kick",  "snare", "hat", "perc",  "crash", "sweep", "drum" };
    // Each name gets one bonus at most, however many of these it holds.
    const juce::StringArray tonalWords{ "pluck",  "bell", "keys",  "key",    "piano", "lead",   "synth", "flute",   "guitar", "marimba",
                                        "mallet", "stab", "chord", "rhodes", "organ", "string", "brass", "kalimba", "harp" };
    // Compared with whole name words, unlike the two lists above, because "min" and "maj" would
    // otherwise match inside longer words such as "mini".
    const juce::StringArray chordWords{ "chord", "chords", "minor", "major", "min", "maj", "phrase", "melody" };

    constexpr int mostForSong = 8;
    // Counts candidates walked, including those that cannot be opened, so a library full of
    // missing files still ends the walk.
    constexpr int mostWalkedForSong = 60;
    constexpr double secondsHeardForSong = 1.5;

    // A random fraction that stays below 1, even after conversion to double. The text search
    // relies on this: its threshold of 1.0 can then be reached by a matching word or kind but not
    // by luck.
    double draw (juce::Random& random)
    {
        return std::min ((double) random.nextFloat(), 0.9999999);
    }

    // Substring test, case-sensitive: callers pass text already in lower case.
    bool holdsAny (const juce::String& text, const juce::StringArray& words)
    {
        for (auto& w : words)
            if (text.contains (w))
                return true;
        return false;
    }

    /** True when the file plays one clear note. Counts the files it could open in analysed. */
    bool playsOneNote (const juce::File& file, int& analysed)
    {
        audioin::Limits limits;
        limits.lowestRate = 8000.0;
        const auto reader = audioin::open (file, limits);
        if (reader == nullptr)
            return false;
        // Counted after a successful open, so unreadable files do not use up the caller's limit.
        ++analysed;
        // Takes the shorter of the file and 2 seconds: at 44100 Hz that is 88200 samples at most.
        // The minimum is taken in 64 bits before narrowing, so a very long file cannot overflow
        // int.
        const auto length = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) (secondsRead * reader->sampleRate));
        if (length <= 0)
            return false;
        // One or two channels whatever the file holds; further channels are left unread.
        juce::AudioBuffer<float> audio ((int) std::max (1u, std::min (2u, reader->numChannels)), length);
        reader->read (&audio, 0, length, 0, true, true);
        const auto heard = onenote::read (audio, reader->sampleRate);
        // All three measures must pass; a strong agreement does not make up for too little voiced
        // or tonal sound.
        return heard.agreement > 0.75f && heard.voiced > 0.3f && heard.tonal > 0.2f;
    }
} // namespace

// "Make a dark bass" becomes dark, night, moody, shadow, bass: "make" and "a" are fillers, and the
// kindred words follow their mood directly.
juce::StringArray searchWords (const juce::String& text)
{
    juce::StringArray tokens;
    // The two character lists must stay equally long, since each character is replaced by the one
    // at the same position.
    tokens.addTokens (text.toLowerCase().replaceCharacters (",./-", "    "), " ", "");
    tokens.removeEmptyStrings();

    juce::StringArray words;
    for (auto& token : tokens)
    {
        if (fillerWords.contains (token))
            continue;
        words.addIfNotAlreadyThere (token);
        for (auto& mood : moods)
            if (token == mood.word)
                for (auto* kindred : mood.kindred)
                    words.addIfNotAlreadyThere (kindred);
    }
    return words;
}

namespace
{
    /** name + " " + pack of a path, lower case, into out (reused between entries: no allocation once
        it is large enough). ASCII is lowered here; other text through the framework. */
    void nameAndPack (const juce::String& path, const juce::String& pack, std::string& out)
    {
        // Views into path's own text, so nothing is copied until out.assign.
        const std::string_view full (path.toRawUTF8());
        // Both separators are accepted, so paths written on either kind of system give a bare file
        // name.
        const auto slash = full.find_last_of ("/\\");
        auto name = slash == std::string_view::npos ? full : full.substr (slash + 1);
        // Cuts at the last dot, so "Pad v1.2.wav" keeps "Pad v1.2". A dot in first place is kept,
        // or a name such as ".wav" would become empty.
        if (const auto dot = name.find_last_of ('.'); dot != std::string_view::npos && dot > 0)
            name = name.substr (0, dot);
        out.assign (name);
        out += ' ';
        out += pack.toRawUTF8();
        bool ascii = true;
        for (auto& c : out)
        {
            // Bytes from 0x80 up belong to multi-byte UTF-8 characters, which cannot be lowered
            // byte by byte; the whole text is then converted below.
            if ((unsigned char) c >= 0x80)
                ascii = false;
            else if (c >= 'A' && c <= 'Z')
                c = (char) (c - 'A' + 'a');
        }
        if (!ascii)
            out = juce::String::fromUTF8 (out.data(), (int) out.size()).toLowerCase().toStdString();
    }
} // namespace

// Scores an entry by the number of different words found, not by how often each occurs. For "dark
// pad" the words are dark, night, moody, shadow and pad, so "Dark Night Pad" scores 3 and "Pad
// Soft" scores 1.
juce::StringArray searchLibraryNames (const Library& usable, const juce::String& text, int limit)
{
    juce::StringArray paths;
    const auto all = searchWords (text);
    // Empty text and text made of fillers alone both end here and list the library from its start,
    // up to limit.
    if (all.isEmpty())
    {
        for (const auto& entry : usable.entries)
        {
            if (paths.size() >= limit)
                break;
            paths.add (entry.path);
        }
        return paths;
    }
    std::vector<std::string> words;
    for (const auto& word : all)
        if (word.length() >= 2)
            words.push_back (word.toStdString());
    if (words.empty())
        return paths; // one-letter words match too much to mean anything

    // Points at the entries' paths instead of copying them; valid because usable is not changed
    // during the call.
    std::vector<std::pair<int, const juce::String*>> kept; // (score, path), in library order
    std::string haystack;
    for (const auto& entry : usable.entries)
    {
        nameAndPack (entry.path, entry.pack, haystack);
        int score = 0;
        for (const auto& word : words)
            if (haystack.find (word) != std::string::npos)
                ++score;
        if (score > 0)
            kept.emplace_back (score, &entry.path);
    }
    // A stable sort is what keeps equal scores in library order.
    std::stable_sort (kept.begin(), kept.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < kept.size() && (int) i < limit; ++i)
        paths.add (*kept[i].second);
    return paths;
}

std::vector<LoopKind> kindsInWords (const juce::String& text)
{
    const auto lower = text.toLowerCase();
    std::vector<LoopKind> kinds;
    // Each matching group adds its kinds once, however many of its words occur. A kind named by
    // two groups is repeated: "synth lead" gives lead twice, which doubles that kind's bonus in
    // the text search.
    for (auto& group : instruments)
        if (std::any_of (group.words.begin(), group.words.end(), [&] (const char* w) { return lower.contains (w); }))
            kinds.insert (kinds.end(), group.kinds.begin(), group.kinds.end());
    return kinds;
}

// Ranks by text first and listens afterwards. Fewer than most paths come back when candidates or
// the analysis limit run out.
juce::StringArray oneShotsFor (const Library& usable, const juce::String& text, int most, juce::Random& random)
{
    juce::StringArray found;
    if (most <= 0)
        return found;

    const auto words = searchWords (text);
    const auto kinds = kindsInWords (text);

    std::vector<std::pair<double, juce::String>> candidates;
    for (auto& entry : usable.entries)
    {
        // juce::File expects an absolute path, so other entries are skipped before one is built.
        if (entry.kind != SampleKind::melodicShot || !juce::File::isAbsolutePath (entry.path))
            continue;
        const auto name = juce::File (entry.path).getFileNameWithoutExtension().toLowerCase();
        if (holdsAny (name, phraseWords))
            continue;
        // The full path is searched here, so folder names count as well as the file name and pack.
        const auto entryText = (entry.path + " " + entry.pack).toLowerCase();
        // For "warm pad", a shot of kind pad with both words in its path gets 4 + 4 + 3 = 11 plus
        // the fraction. The fraction orders equal matches and cannot lift one above a better
        // match, as the bonuses are whole numbers.
        double score = draw (random);
        for (auto& w : words)
            if (w.length() > 2 && entryText.contains (w))
                score += 4.0;
        for (auto kind : kinds)
            if (kind == entry.loopKind)
                score += 3.0;
        // Drops entries that matched neither a word nor a kind, whose score is the fraction alone.
        if (score >= 1.0)
            candidates.emplace_back (score, entry.path);
    }
    sortByScore (candidates);

    int analysed = 0;
    for (auto& [score, path] : candidates)
    {
        if (found.size() >= most || analysed >= mostAnalysed)
            break;
        if (playsOneNote (juce::File (path), analysed))
            found.add (path);
    }
    return found;
}

// Works from the song instead of a text: the packs its samples come from steer the ranking. No
// minimum score applies, so entries without any bonus stay in as a reserve.
juce::StringArray oneShotsFor (const Library& usable, const Song& song, bool bass, juce::uint32 seed, int* opened)
{
    if (opened != nullptr)
        *opened = 0;
    juce::StringArray songFiles;
    for (auto& part : song.parts)
        if (part.samplePath.isNotEmpty())
            songFiles.addIfNotAlreadyThere (part.samplePath);
    for (auto& [note, path] : song.drumSamples)
        songFiles.addIfNotAlreadyThere (path);
    // A pack counts as the song's own when one of its entries has exactly the path of a file the
    // song uses.
    juce::StringArray songPacks;
    for (auto& entry : usable.entries)
        if (songFiles.contains (entry.path))
            songPacks.addIfNotAlreadyThere (entry.pack);

    juce::Random random ((juce::int64) seed);
    std::vector<std::pair<double, juce::String>> candidates;
    for (auto& entry : usable.entries)
    {
        if (!juce::File::isAbsolutePath (entry.path))
            continue;
        const auto name = juce::File (entry.path).getFileNameWithoutExtension().toLowerCase();
        if (holdsAny (name, excludedWords))
            continue;
        // Drawn before the kind test, so entries skipped below use up a number too. Moving this
        // line would change the picks a given seed gives.
        double score = draw (random);
        if (!bass)
        {
            if (entry.kind != SampleKind::melodicShot)
                continue;
            if (holdsAny (name, tonalWords))
                score += 1.5;
        }
        else if (entry.kind != SampleKind::bass808 &&
                 !(entry.kind == SampleKind::melodicShot && (name.contains ("808") || name.contains ("bass"))))
        {
            continue;
        }
        // A tonal shot from the song's packs scores at least 3.5, above anything from other packs,
        // which stays below 2.5.
        if (songPacks.contains (entry.pack))
            score += 2.0;
        candidates.emplace_back (score, entry.path);
    }
    sortByScore (candidates);

    juce::StringArray found;
    const auto walked = std::min ((int) candidates.size(), mostWalkedForSong);
    for (int i = 0; i < walked && found.size() < mostForSong; ++i)
    {
        const juce::File file (candidates[(size_t) i].second);
        audioin::Limits limits;
        limits.lowestRate = 8000.0;
        const auto reader = audioin::open (file, limits);
        if (reader == nullptr || reader->lengthInSamples <= 0)
            continue;
        if (opened != nullptr)
            ++*opened;
        // Longer files are taken for phrases or loops; an 808 may ring longer, hence 10 seconds
        // against 6. The file has been counted in opened by now.
        if ((double) reader->lengthInSamples / reader->sampleRate > (bass ? 10.0 : 6.0))
            continue;

        const auto name = file.getFileNameWithoutExtension().toLowerCase();
        if (!bass)
        {
            // Splits the name into whole words, so "pluck_C_min" is skipped while "mini_pluck"
            // goes on to be heard.
            const auto words = juce::StringArray::fromTokens (name.replaceCharacters ("-. ()[]", "_______"), "_", "");
            if (std::any_of (words.begin(), words.end(), [] (const juce::String& w) { return chordWords.contains (w); }))
                continue;
        }

        const auto length = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) (secondsHeardForSong * reader->sampleRate));
        juce::AudioBuffer<float> audio ((int) std::max (1u, std::min (2u, reader->numChannels)), length);
        if (!reader->read (&audio, 0, length, 0, true, true))
            continue;
        const auto heard = onenote::read (audio, reader->sampleRate);
        const bool clear = heard.agreement > 0.75f && heard.voiced > 0.3f && heard.tonal > 0.2f;
        bool accept = clear;
        if (bass)
        {
            int octave = 0;
            const bool wavering = heard.voiced > 0.3f && heard.agreement < 0.55f;
            // An 808 that is not clear may still pass when its name states a note. With voiced 0.5
            // and agreement 0.6 it is neither clear nor wavering, so the name decides; with
            // agreement 0.5 it is wavering and rejected whatever the name says.
            accept = !wavering && (clear || onenote::noteInName (file.getFileName(), octave) >= 0);
        }
        if (accept)
            found.add (file.getFullPathName());
    }
    return found;
}

void sortByScore (std::vector<std::pair<double, juce::String>>& candidates)
{
    // Stable, so equal scores keep the library's order and a seed always gives the same picks.
    std::stable_sort (candidates.begin(), candidates.end(), [] (auto& a, auto& b) { return a.first > b.first; });
}

// "Vox_Lead(Am)-120" gives vox, lead, am, 120. Repeated words are kept, unlike in searchWords, and
// an extension in the name becomes a word of its own.
juce::StringArray chopNameWords (const juce::String& fileName)
{
    juce::StringArray words;
    words.addTokens (fileName.toLowerCase().replaceCharacters ("-.()[]&,_", "         "), " ", "");
    words.removeEmptyStrings();
    return words;
}

// Matches inside longer words, so "Backing Vocals 2" passes on "vocal".
bool isMelodicSource (const juce::String& trackName)
{
    for (auto* word : { "vocal", "voice", "vox", "hum", "sing", "lead", "flute", "sax", "trumpet", "whistle" })
        if (trackName.containsIgnoreCase (word))
            return true;
    return false;
}
} // namespace sv::song::library

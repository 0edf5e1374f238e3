// The naming rules: a sample file's pack, tempo, key, kind, loop role and styles from its path and
// name alone. Plain word lists in a fixed order of precedence; nothing here touches the audio.

#include "song/library/Library.h"

#include <array>
#include <initializer_list>
#include <string_view>

namespace sv::song::inline library
{
namespace
{
    using Words = std::initializer_list<std::string_view>;

    // Words of four or more characters also match tokens that begin with them ("kicks2" is a kick);
    // shorter words match whole tokens only ("bd", but not "bdx").
    bool matchesWord (const std::string& token, std::string_view word)
    {
        // The words in the lists must not be empty, because word[0] is read without a check.
        if (token.empty() || token[0] != word[0]) // cheap first test: most pairs differ at once
            return false;
        // The prefix rule lets one entry cover plurals and numbered names, but it also catches
        // longer words: "rise" matches "riser". Keep this in mind when adding a word of four or
        // more letters.
        if (word.size() >= 4)
            return token.size() >= word.size() && std::string_view (token).substr (0, word.size()) == word;
        return token == word;
    }

    // True as soon as one token matches one word under the prefix rule. The order of tokens and
    // words has no effect, so precedence between kinds comes from the order in which callers ask.
    bool matches (const Library::Tokens& tokens, Words words)
    {
        for (auto& t : tokens)
            for (auto w : words)
                if (matchesWord (t, w))
                    return true;
        return false;
    }

    // Compares whole tokens whatever the word's length, unlike matches: "reversecymbal" does not
    // count as "reverse" here.
    bool contains (const Library::Tokens& tokens, Words words)
    {
        for (auto& t : tokens)
            for (auto w : words)
                if (t == w)
                    return true;
        return false;
    }

    // '#' is deliberately absent from this set: "f#min" has to stay one token for readKeyToken to
    // see the sharp.
    bool isSeparator (char c)
    {
        switch (c)
        {
            case '-':
            case '.':
            case '/':
            case '\\':
            case ' ':
            case '(':
            case ')':
            case '[':
            case ']':
            case '&':
            case '+':
            case ',':
            case '_':
                return true;
            default:
                return false;
        }
    }

    // An empty string counts as blank. Spaces are separators already, so in tokens this test is
    // for pieces made of other white space, such as a tab.
    bool isBlank (const std::string& s)
    {
        for (auto c : s)
            if (!juce::CharacterFunctions::isWhitespace (c))
                return false;
        return true;
    }

    // Also true for an empty string, so a caller that needs at least one digit has to check the
    // size itself, as firstTempoToken does.
    bool allDigits (const std::string& s)
    {
        for (auto c : s)
            if (c < '0' || c > '9')
                return false;
        return true;
    }

    // Stands in for the \s of the tempo pattern, as a fixed set that does not depend on the
    // locale.
    bool isSpace (char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }
    // A plain range comparison also works for the negative char values that UTF-8 bytes can have,
    // where std::isdigit would be undefined.
    bool isDigit (char c)
    {
        return c >= '0' && c <= '9';
    }

    // "(\d{2,3})\s*_?bpm", leftmost match: the number before a "bpm", or -1. The digits may be the
    // tail of a longer run ("1200bpm" gives 200).
    int bpmInName (const std::string& name)
    {
        const auto n = name.size();
        // Written as i + 1 < n because n is unsigned: n - 1 would wrap to a huge number for an
        // empty name.
        for (size_t i = 0; i + 1 < n; ++i)
        {
            if (!isDigit (name[i]) || !isDigit (name[i + 1]))
                continue;
            size_t digits = (i + 2 < n && isDigit (name[i + 2])) ? 3 : 2;
            // With three digits the two-digit try would be followed by a digit and fail, so one try does.
            auto j = i + digits;
            // Any run of white space and then at most one underscore may stand between number and
            // word. In "loop 90 _bpm" the digits start at 5, j moves from 7 over the space and the
            // underscore to 9, and 90 is returned.
            while (j < n && isSpace (name[j]))
                ++j;
            if (j < n && name[j] == '_')
                ++j;
            // j can equal n here, which compare accepts as an empty remainder; it would throw only
            // beyond the end. The text must already be lower case. At most three digits reach
            // stoi, so the conversion cannot overflow.
            if (name.compare (j, 3, "bpm") == 0)
                return std::stoi (name.substr (i, digits));
        }
        return -1;
    }

    // "^([a-g])(#|b|s|sharp|flat)?(m|min|minor|maj|major)?$", alternatives tried in the pattern's order.
    struct KeyToken
    {
        int letter = -1; // pitch class of the letter
        // Semitones to add to the letter: 1 for a sharp, -1 for a flat, 0 without an accidental.
        // The sum may leave 0 to 11 until findKey wraps it.
        int shift = 0;
        bool hasAccidental = false;
        // The mode suffix as it was spelled in the token, or empty when there was none.
        std::string quality;
    };

    // Reads a whole token as letter, optional accidental and optional mode. Nothing may be left
    // over, so "drums" fails although it starts with a valid letter. out is written only on
    // success.
    bool readKeyToken (const std::string& token, KeyToken& out)
    {
        if (token.empty() || token[0] < 'a' || token[0] > 'g')
            return false;
        // Pitch classes count up from c = 0, which puts a at 9 and b at 11. The range check above
        // keeps the index within the seven entries.
        static constexpr int letterClass[] = { 9, 11, 0, 2, 4, 5, 7 }; // a b c d e f g
        static constexpr std::array<std::pair<std::string_view, int>, 6> accidentals{
            { { "#", 1 }, { "b", -1 }, { "s", 1 }, { "sharp", 1 }, { "flat", -1 }, { "", 0 } }
        };
        static constexpr std::array<std::string_view, 6> qualities{ "m", "min", "minor", "maj", "major", "" };

        auto rest = std::string_view (token).substr (1);
        // A matching accidental does not settle the token: if the remainder is no mode, the next
        // one is tried. "csharp" first matches "s" and leaves "harp", which fails, and then
        // matches "sharp" with nothing left. The empty accidental comes last and lets plain "cmin"
        // through.
        for (auto& [acc, shift] : accidentals)
        {
            if (rest.substr (0, acc.size()) != acc)
                continue;
            auto q = rest.substr (acc.size());
            for (auto quality : qualities)
            {
                // The comparison is exact, so "cmix" is not taken for a c with an "m" mode. For
                // "f#min" the result is letter 5, shift 1 and quality "min".
                if (q == quality)
                {
                    out.letter = letterClass[token[0] - 'a'];
                    out.shift = shift;
                    out.hasAccidental = !acc.empty();
                    out.quality = std::string (quality);
                    return true;
                }
            }
        }
        return false;
    }

    // Takes the first token that passes as the key and leaves the entry's key fields alone when
    // none does. parse hands in the tokens of the whole relative path, so a key in a folder name
    // comes before one in the file name.
    void findKey (const Library::Tokens& tokens, LibraryEntry& entry)
    {
        // Gives next and previous something to refer to at either end of the list.
        static const std::string none;
        for (size_t i = 0; i < tokens.size(); ++i)
        {
            KeyToken k;
            if (!readKeyToken (tokens[i], k))
                continue;
            const auto& next = i + 1 < tokens.size() ? tokens[i + 1] : none;
            const auto& previous = i > 0 ? tokens[i - 1] : none;
            // The mode may be a token of its own, since "c minor" is split at the space.
            const bool nextNamesMode = next == "minor" || next == "major" || next == "min" || next == "maj";
            const bool afterNumber = allDigits (previous);

            // A lone letter is a key only beside a number or a mode word; "a" and "b" are common words.
            if (!k.hasAccidental && k.quality.empty() && !nextNamesMode && !afterNumber)
                continue;
            // After an ordinary word, "a" and "b" need the full "minor" or "major" behind them:
            // "loop a min" is passed over, while "loop a minor" and "loop c min" are keys.
            if (tokens[i].size() == 1 && (tokens[i] == "a" || tokens[i] == "b") && !afterNumber && next != "minor" && next != "major")
                continue;

            // Adding 12 before the remainder keeps it from going negative: c flat is 0 - 1 + 12 =
            // 11, and b sharp is 11 + 1 + 12 = 24, which wraps to 0.
            entry.key = (k.letter + k.shift + 12) % 12;
            // "maj" and "major" start with 'm' as well, so they are ruled out by their prefix;
            // "m", "min" and "minor" remain. A key without any mode word is stored as not minor.
            entry.minor =
                (!k.quality.empty() && k.quality[0] == 'm' && k.quality.rfind ("maj", 0) != 0) || next == "minor" || next == "min";
            return;
        }
    }

    // The fallback when the file name has no number before "bpm": the first bare number that is
    // plausible as a tempo, or 0, which the rest of the code treats as no tempo.
    int firstTempoToken (const Library::Tokens& tokens)
    {
        for (auto& t : tokens)
        {
            // The length test keeps years such as "2021" out and the value small enough for stoi.
            // The range then drops take numbers and drum machine names: "01" is too low and "808"
            // too high.
            if ((t.size() == 2 || t.size() == 3) && allDigits (t))
            {
                auto v = std::stoi (t);
                if (v >= 60 && v <= 200)
                    return v;
            }
        }
        return 0;
    }

    // The path below root, worked out on the text alone (no file-system calls) when it lies inside it.
    juce::String relativePath (const juce::File& file, const juce::File& root)
    {
        auto rootPath = root.getFullPathName();
        const auto& full = file.getFullPathName();
        // The closing separator makes the prefix test stop at a folder boundary. Without it the
        // root "/lib" would also claim "/library/kick.wav".
        if (rootPath.isNotEmpty() && !rootPath.endsWithChar (juce::File::getSeparatorChar()))
            rootPath += juce::File::getSeparatorChar();
        // The comparison respects case. A path that differs from the root in case, or a root that
        // is empty or a bare separator, goes to getRelativePathFrom instead.
        if (rootPath.length() > 1 && full.startsWith (rootPath))
            return full.substring (rootPath.length());
        return file.getRelativePathFrom (root);
    }

    // Names the pack from the folders, most specific rule first: two levels below "packs" for
    // paths through WAVS/Samples, then the one folder below "packs", then the top folder, and the
    // root's own name for a file that lies directly in it.
    juce::String packOf (const juce::File& file, const juce::String& relative, const juce::File& root)
    {
        juce::StringArray folders;
        {
            auto slashed = relative.replaceCharacter ('\\', '/');
            // Cuts off the file name, so only folders are collected; a path without a slash has
            // none.
            auto folderPath = slashed.containsChar ('/') ? slashed.upToLastOccurrenceOf ("/", false, false) : juce::String();
            for (auto& f : juce::StringArray::fromTokens (folderPath, "/", ""))
                if (!f.trim().isEmpty())
                    folders.add (f);
        }

        // Index of the first folder called "packs", or -1. The rules below check p and the size
        // before they reach past it.
        int p = -1;
        for (int i = 0; i < folders.size(); ++i)
            if (folders[i].equalsIgnoreCase ("packs"))
            {
                p = i;
                break;
            }

        auto fullPath = file.getFullPathName().replaceCharacter ('\\', '/');
        // With "packs/A/B/WAVS/Samples/x.wav" p is 0 and the result is "A - B". The marker is
        // looked for in the full path, so it may also lie above the root.
        if (fullPath.containsIgnoreCase ("/WAVS/Samples/") && p >= 0 && p + 2 < folders.size())
            return folders[p + 1] + " - " + folders[p + 2];
        if (p >= 0 && p + 1 < folders.size())
            return folders[p + 1];
        // A top folder called "sounds" says nothing about the pack, so the folder below it is used
        // when there is one.
        if (!folders.isEmpty())
            return (folders[0].equalsIgnoreCase ("sounds") && folders.size() > 1) ? folders[1] : folders[0];
        return root.getFileName();
    }

    // Sets one bit for each style group with a match, so a sample can have several styles. The
    // single token "jazzy" matches "jazzy" in group 0 and, by prefix, "jazz" in group 4, which
    // gives 1 + 16 = 17.
    void classifyStyles (LibraryEntry& entry, const Library::Tokens& pathTokens)
    {
        // A group's position is its bit number, so moving or inserting a group changes what the
        // bits mean.
        static const std::array<Words, 6> styleWords{ {
            { "lofi", "lo", "dusty", "vinyl", "chill", "tape", "jazzy", "chillhop", "nostalgic", "vintage", "rnb", "neosoul" },
            { "boombap", "boom", "hiphop", "hip", "soul", "dilla", "90s", "rap", "funk", "soulful", "gospel" },
            { "trap", "drill", "808", "rage", "plugg", "phonk", "dark", "hard", "jersey" },
            { "house", "deep", "disco", "garage", "techno", "dance", "afro", "afrobeat", "afrobeats", "amapiano", "latin", "reggaeton",
              "dancehall" },
            { "jazz", "brush", "brushes", "acoustic", "live", "folk", "indie", "cinematic", "ambient", "orchestral", "rock" },
            { "edm", "electronic", "future", "glitch", "idm", "synthwave", "pop", "hyperpop", "kpop", "dubstep", "dnb", "electro" },
        } };
        entry.styles = 0;
        for (size_t i = 0; i < styleWords.size(); ++i)
            if (matches (pathTokens, styleWords[i]))
                entry.styles |= 1 << i;
    }

    // The first test that matches decides, so the order of the tests is the rule for names with
    // several words. "808 kick" is a bass808 because 808 is asked before kick. Moving a test
    // changes the result for such names.
    SampleKind oneShotKind (const Library::Tokens& t)
    {
        if (matches (t, { "downlifter", "downlifters", "downsweep", "downer", "falldown" }))
            return SampleKind::downlifter;
        if (matches (t, { "riser", "risers", "uplifter", "uplifters", "build", "buildup", "upsweep", "rise", "rising", "tension" }))
            return SampleKind::riser;
        // A reversing word is not enough; the name must also say what is reversed. "reverse kick"
        // fails the second list and ends up as a kick.
        if (contains (t, { "reverse", "reversed", "rev", "rvrs" }) &&
            matches (t, { "cymbal", "crash", "swell", "fx", "sfx", "reverb", "vox", "vocal", "piano", "snare" }))
            return SampleKind::reverseSwell;
        // "drop" needs a low-end word beside it, while "subdrop" is in both lists and is enough
        // alone.
        if (matches (t, { "subdrop", "drop" }) && matches (t, { "sub", "subdrop", "808", "bass" }))
            return SampleKind::subDrop;
        if (matches (t, { "impact", "impacts", "boom", "booms", "slam", "explosion" }))
            return SampleKind::impact;
        if (matches (t, { "crash", "crashes", "cymbal", "cymbals", "ride", "rides" }))
            return SampleKind::crash; // a ride's hit rings for seconds: a cymbal, never a loop
        // Asked after the cymbals, so "crash sweep" stays a crash. "downsweep" and "upsweep" were
        // settled further up.
        if (matches (t, { "sweep", "sweeps", "whoosh", "whooshes", "swoosh" }))
            return SampleKind::riser;
        if (matches (t, { "808" }))
            return SampleKind::bass808;
        if (matches (t, { "kick", "kicks", "kck", "bd", "bassdrum" }))
            return SampleKind::kick;
        if (matches (t, { "clap", "claps", "clp" }))
            return SampleKind::clap;
        if (matches (t, { "snare", "snares", "snr", "sd", "rimshot" }))
            return SampleKind::snare;
        // Has to come before the plain hat test, which would otherwise take "open hat". "open"
        // alone is not enough and falls through to the later tests.
        if (matches (t, { "open", "ohh", "openhat", "oh" }) && matches (t, { "hat", "hats", "hh", "hihat", "hihats", "openhat", "ohh" }))
            return SampleKind::openHat;
        if (matches (t, { "hat", "hats", "hh", "hihat", "hihats", "chh" }))
            return SampleKind::hat;
        if (matches (
                t, { "perc", "percs", "percussion", "shaker", "tamb", "tambourine", "rim", "conga", "bongo", "cowbell", "clave", "snap" }))
            return SampleKind::perc;
        // For classifyTokens this result means that the name said nothing and the folders should
        // be asked.
        return SampleKind::unclassified;
    }

    // Finds the part a loop plays by going down a table of word groups. It never returns none;
    // other means a loop whose part the words do not tell.
    LoopKind loopRole (const Library::Tokens& t)
    {
        struct Group
        {
            Words words;
            LoopKind kind;
        };
        // Groups are in order of precedence, and two parts appear twice for that reason. "acoustic
        // piano" reaches the piano words first and is keys, while "acoustic" alone falls to the
        // later guitar entry. In the same way "guitar chords" is a guitar, and "synth bass" is a
        // bass because synth comes last.
        static const Group groups[] = {
            { { "drum", "drums", "beat", "beats", "break", "breaks", "groove", "kick", "fill", "fills" }, LoopKind::drums },
            { { "perc",   "percs", "percussion", "top",        "tops", "shaker", "shakers", "hat", "hats",    "conga",
                "congas", "bongo", "bongos",     "tambourine", "tamb", "clap",   "claps",   "rim", "timbale", "timbales" },
              LoopKind::percussion },
            { { "bass", "808", "sub", "bassline", "reese" }, LoopKind::bass },
            { { "vox", "vocal", "vocals", "chop", "chops", "voice", "choir", "adlib", "adlibs", "hook", "acapella", "sing" },
              LoopKind::vocal },
            { { "brass", "horn", "horns", "trumpet", "trumpets", "trombone", "tuba", "flugelhorn" }, LoopKind::brass },
            { { "flute", "flutes", "sax", "saxophone", "clarinet", "woodwind", "woodwinds", "oboe", "recorder", "pan", "panflute",
                "ocarina", "whistle" },
              LoopKind::woodwind },
            { { "marimba", "kalimba", "vibes", "vibraphone", "glock", "glockenspiel", "bell", "bells", "mallet", "mallets", "celesta",
                "musicbox", "xylophone", "steelpan", "chime", "chimes" },
              LoopKind::bells },
            { { "guitar", "gtr", "guitars", "nylon", "strum", "banjo", "ukulele", "uke", "mandolin", "sitar" }, LoopKind::guitar },
            { { "piano", "keys", "rhodes", "ep", "organ", "wurli", "wurlitzer", "clav", "keyboard" }, LoopKind::keys },
            { { "acoustic", "electric" }, LoopKind::guitar },
            { { "chords", "chord" }, LoopKind::keys },
            { { "strings", "string", "violin", "violins", "cello", "viola", "orchestral", "orchestra", "harp", "pizzicato", "pizz" },
              LoopKind::strings },
            { { "pad", "pads", "atmos", "atmosphere", "ambient", "ambience", "drone", "texture", "textures" }, LoopKind::pad },
            { { "fx", "sfx", "riser", "risers", "sweep", "impact", "noise", "foley", "transition", "downlifter", "uplifter" },
              LoopKind::fx },
            { { "lead", "leads" }, LoopKind::lead },
            { { "pluck", "plucks", "arp", "arps", "arpeggio", "arpeggiated" }, LoopKind::pluck },
            { { "synth", "synths", "melody", "melodic", "melodies", "songstarter", "starter", "sample", "riff" }, LoopKind::synth },
        };
        for (auto& g : groups)
            if (matches (t, g.words))
                return g.kind;
        return LoopKind::other;
    }
} // namespace

// Lower-cases the text and cuts it at the separators, dropping empty pieces: "Kick_01 (Hard)"
// gives kick, 01, hard. The separators are all ASCII, so cutting byte by byte never splits a UTF-8
// character.
Library::Tokens Library::tokens (const juce::String& text)
{
    auto lower = text.toLowerCase().toStdString();
    Tokens out;
    std::string current;
    auto flush = [&]
    {
        if (!current.empty() && !isBlank (current))
            out.push_back (std::move (current));
        // Needed after the move too, since a moved-from string has no guaranteed content; it also
        // discards a blank piece.
        current.clear();
    };
    for (auto c : lower)
    {
        if (isSeparator (c))
            flush();
        else
            current.push_back (c);
    }
    // The last token has no separator behind it and would be lost without this call.
    flush();
    return out;
}

// Decides between loop and one-shot, then hands over to loopRole or oneShotKind. entry.bpm must be
// set before the call, because a tempo is evidence for a loop. Both kind fields are reset first,
// so earlier values do not survive.
void Library::classifyKind (LibraryEntry& entry, const Tokens& tokens)
{
    entry.kind = SampleKind::unclassified;
    entry.loopKind = LoopKind::none;
    if (tokens.empty())
    {
        if (entry.bpm > 0)
        {
            entry.kind = SampleKind::loop;
            entry.loopKind = LoopKind::other;
        }
        return;
    }

    // The word "loop" decides at once. Otherwise a tempo makes a loop unless a one-shot word
    // speaks against it: at 120 bpm "kick 120" is a drum loop, but "kick oneshot 120" is a kick.
    const bool isLoop =
        matches (tokens, { "loop", "loops" }) || (entry.bpm > 0 && !matches (tokens, { "oneshot", "one", "shot", "shots", "hit" }));
    if (!isLoop)
    {
        entry.kind = oneShotKind (tokens);
        return;
    }
    entry.kind = SampleKind::loop;
    entry.loopKind = loopRole (tokens);
}

namespace
{
    void classifyTokens (LibraryEntry& entry, const Library::Tokens& nameTokens, const Library::Tokens& pathTokens,
                         const juce::String& pathText)
    {
        Library::classifyKind (entry, nameTokens);

        // The folders speak when the name alone says nothing specific.
        if (entry.kind == SampleKind::unclassified || (entry.kind == SampleKind::loop && entry.loopKind == LoopKind::other))
        {
            const bool nameSaidNothing = entry.kind == SampleKind::unclassified;
            // Works on a copy, which carries the tempo along and leaves the name's result in place
            // in case the folders know no better.
            auto byPath = entry;
            Library::classifyKind (byPath, pathTokens);
            // A loop without a part gives way only when the folders say more than other. For
            // "Drums/loop_01.wav" the name gives a loop of kind other, and the folder turns it
            // into drums.
            if (byPath.loopKind != LoopKind::other || nameSaidNothing)
            {
                entry.kind = byPath.kind;
                entry.loopKind = byPath.loopKind;
            }
        }

        // Last resort for sounds without a tempo that no drum or effect word described: a one-shot
        // hint anywhere in the path makes them melodic shots.
        if (entry.kind == SampleKind::unclassified && entry.bpm <= 0)
        {
            // With spaces, underscores and hyphens gone, "One Shots", "one-shot" and "ONE_SHOT"
            // all contain "oneshot".
            auto squeezed = pathText.toLowerCase().removeCharacters (" _-");
            if (squeezed.contains ("oneshot") || squeezed.contains ("/shots/") ||
                matches (pathTokens, { "stab", "stabs", "hit", "hits", "shot", "shots" }))
                entry.kind = SampleKind::melodicShot;
        }

        // Styles come from the path tokens alone, even when the name settled the kind.
        classifyStyles (entry, pathTokens);
    }
} // namespace

// Works out kind, loop kind and styles again from text. It reads entry.bpm, which the caller must
// have filled in, and leaves path, pack and key as they are.
void Library::classify (LibraryEntry& entry, const juce::String& name, const juce::String& pathText)
{
    classifyTokens (entry, tokens (name), tokens (pathText), pathText);
}

// Fills an entry from the file's location without opening it. The tempo has to be known before
// classifyTokens runs, because it helps to tell loops from one-shots.
LibraryEntry Library::parse (const juce::File& file, const juce::File& root)
{
    LibraryEntry entry;
    entry.path = file.getFullPathName();
    const auto relative = relativePath (file, root);
    entry.pack = packOf (file, relative, root);

    // The relative path ends in the file name, so these tokens include the words of the name after
    // those of the folders.
    const auto pathTokens = tokens (relative);
    const auto name = file.getFileNameWithoutExtension();

    auto named = bpmInName (name.toLowerCase().toStdString());
    // A number marked "bpm" in the file name wins and is taken without a range check; -1 means
    // there was none. "Loops 140/kick 90bpm.wav" gets 90, not 140.
    entry.bpm = named >= 0 ? named : firstTempoToken (pathTokens);

    findKey (pathTokens, entry);
    classifyTokens (entry, tokens (name), pathTokens, relative);
    return entry;
}

//==============================================================================
namespace
{
    // A name's position is the numeric value of its kind, for writing and for reading back. These
    // tables must therefore follow the order of the enums.
    constexpr const char* sampleKindNames[numSampleKinds] = { "kick",         "snare", "clap",    "hat",
                                                              "openHat",      "perc",  "bass808", "loop",
                                                              "unclassified", "riser", "impact",  "downlifter",
                                                              "reverseSwell", "crash", "subDrop", "melodicShot" };
    constexpr const char* loopKindCodeNames[numLoopKinds] = { "none",  "drums",    "bass",  "keys",       "guitar", "synth",
                                                              "vocal", "strings",  "other", "pad",        "lead",   "pluck",
                                                              "brass", "woodwind", "bells", "percussion", "fx" };
    // Wording for display only. loopKindFromText reads the code names, so "drum loop" cannot be
    // read back but "drums" can.
    constexpr const char* loopKindDisplayNames[numLoopKinds] = { "",      "drum loop", "bass",  "keys",       "guitar", "synth",
                                                                 "vocal", "strings",   "loop",  "pad",        "lead",   "pluck",
                                                                 "brass", "woodwind",  "bells", "percussion", "fx" };

    // Accepts a kind as its number or its name, ignoring case and outer spaces. The array size is
    // deduced, so one function serves both tables. On failure kind keeps its value.
    template <typename Kind, size_t n> bool kindFromText (const juce::String& text, const char* const (&names)[n], Kind& kind)
    {
        auto t = text.trim();
        if (t.isNotEmpty() && t.containsOnly ("0123456789"))
        {
            auto v = t.getIntValue();
            // Digits alone cannot give a negative value, so only the upper end is checked. The
            // length limit also turns away digit strings too long for an int. As a loop kind, "5"
            // is synth and "17" is refused.
            if (t.length() > 2 || v >= (int) n)
                return false;
            kind = (Kind) v;
            return true;
        }
        for (size_t i = 0; i < n; ++i)
            if (t.equalsIgnoreCase (names[i]))
            {
                kind = (Kind) i;
                return true;
            }
        return false;
    }
} // namespace

// Gives an empty text for none and also for a value outside the table, so a bad number never
// indexes past the end.
juce::String loopKindName (LoopKind kind)
{
    auto i = (int) kind;
    return i >= 0 && i < numLoopKinds ? loopKindDisplayNames[i] : "";
}

// The result can be read back by sampleKindFromText; a value outside the table becomes
// "unclassified".
juce::String sampleKindName (SampleKind kind)
{
    auto i = (int) kind;
    return i >= 0 && i < numSampleKinds ? sampleKindNames[i] : "unclassified";
}

// The counterpart of loopKindFromText, with "none" for a value outside the table.
juce::String loopKindCodeName (LoopKind kind)
{
    auto i = (int) kind;
    return i >= 0 && i < numLoopKinds ? loopKindCodeNames[i] : "none";
}

bool sampleKindFromText (const juce::String& text, SampleKind& kind)
{
    return kindFromText (text, sampleKindNames, kind);
}
bool loopKindFromText (const juce::String& text, LoopKind& kind)
{
    return kindFromText (text, loopKindCodeNames, kind);
}
} // namespace sv::song::library

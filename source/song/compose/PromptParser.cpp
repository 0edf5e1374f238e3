/*
 * Free text becomes a Prompt through word lookups in fixed tables and three regular expressions.
 * parsePrompt pads and lowercases the text once, and the searches after it rely on a space on both
 * sides of a word. The order of reading matters: the mood falls back on the genre, and a key named
 * without a mode takes minor from the mood. The summary is built last, from the filled Prompt. The
 * tables are function-local statics that are only read after their first use, so the genre pointer
 * in a Prompt stays valid.
 */
#include "song/compose/PromptParser.h"

#include "base/NoteNames.h"

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>

namespace sv::song::inline compose
{
namespace
{
    // Pitch-class and loop-kind names as the summary shows them.
    const char* const loopKindNames[17] = { "",    "drum loop", "bass",  "keys",  "guitar",   "synth", "vocal",      "strings", "loop",
                                            "pad", "lead",      "pluck", "brass", "woodwind", "bells", "percussion", "fx" };

    // The kind doubles as an index into loopKindNames, so a new kind needs a name there too.
    struct Inst
    {
        int kind;
        std::vector<const char*> words;
    };

    // parsePrompt walks the rows from top to bottom, so their order, not the order in the text,
    // decides the order of the result: "bass and piano" gives 3, then 2.
    const std::vector<Inst>& instruments()
    {
        static const std::vector<Inst> table{
            { 3, { "piano", "keys", "rhodes", "organ", "wurli", "electric piano" } },
            { 4, { "guitar", "guitars", "acoustic guitar", "strum" } },
            { 7, { "strings", "violin", "cello", "orchestra", "orchestral", "harp" } },
            { 9, { "pad", "pads", "atmosphere", "ambient pad" } },
            { 5, { "synth", "synths" } },
            { 10, { "lead", "leads" } },
            { 11, { "pluck", "plucks", "arp", "arps", "arpeggio" } },
            { 12, { "brass", "horn", "horns", "trumpet", "trombone" } },
            { 13, { "flute", "flutes", "sax", "saxophone", "woodwind", "clarinet" } },
            { 14, { "bells", "bell", "kalimba", "marimba", "vibraphone", "glockenspiel", "music box", "mallets" } },
            { 6, { "vocal", "vocals", "vox", "voice", "choir", "chops" } },
            { 2, { "bass", "808", "808s", "bassline" } },
            { 15, { "percussion", "perc", "shaker", "congas", "bongos" } },
            { 16, { "fx", "riser", "risers", "effects" } },
        };
        return table;
    }

    // A texture axis: the member pointer lets one loop in parsePrompt set whichever Prompt field
    // the row names, to +1 for a word in plus and -1 for one in minus.
    struct Lean
    {
        int Prompt::*field;
        std::vector<const char*> plus, minus;
    };

    const std::vector<Lean>& leans()
    {
        static const std::vector<Lean> table{
            { &Prompt::dark, { "dark", "moody", "gritty", "murky", "deep" }, { "bright", "shiny", "sparkly", "crisp", "glossy" } },
            { &Prompt::plucky,
              { "plucky", "plucked", "staccato", "bouncy", "choppy" },
              { "smooth", "sustained", "lush", "dreamy", "floaty", "held", "pads" } },
            { &Prompt::punchy,
              { "punchy", "hard", "aggressive", "heavy", "hard-hitting" },
              { "soft", "gentle", "mellow", "calm", "chill" } },
            { &Prompt::lofi,
              { "lofi", "lo-fi", "dusty", "vintage", "vinyl", "tape", "old", "nostalgic", "retro" },
              { "clean", "polished", "modern", "crystal", "hi-fi", "hifi" } },
            { &Prompt::warm, { "warm", "cozy", "analog", "analogue", "soulful" }, { "cold", "icy", "thin" } },
            { &Prompt::airy, { "airy", "breathy", "open", "spacious", "ethereal", "atmospheric" }, {} },
        };
        return table;
    }

    // The optional space belongs to "bpm", so a rejected number takes only one space with it:
    // "40, 85 bpm" still reads 85, while "40 85 bpm" reads nothing.
    const std::regex& bpmRe()
    {
        // The spaces at both ends keep digits inside a longer word out: "140", "140bpm" and "140
        // bpm" match, "90s" does not.
        static const std::regex re (R"( (\d{2,3})(?: ?bpm)? )");
        return re;
    }

    const std::regex& withQuality()
    {
        // Groups: 1 the letter, 2 the accidental with its optional space, 3 a written-out mode, 4
        // a lone "m". Exactly one of 3 and 4 takes part in a match, so a letter without a mode is
        // left to inKey.
        static const std::regex re (R"( ([a-g])(#| ?sharp|b| ?flat)?(?: ?(minor|major|min|maj)|(m)) )");
        return re;
    }

    const std::regex& inKey()
    {
        // A bare "a" or "b" is not accepted here, because "in a dark mood" would otherwise name a
        // key. Those two letters need an accidental, as in "in bb"; c to g may stand alone.
        static const std::regex re (R"( (?:in the key of|key of|key|in) ([c-g](?:#| ?sharp|b| ?flat)?|[ab](?:#| ?sharp|b| ?flat)) )");
        return re;
    }

    /** The word, or its plural with "s", standing between spaces. */
    bool hasWord (const std::string& text, const std::string& word)
    {
        return text.find (" " + word + " ") != std::string::npos || text.find (" " + word + "s ") != std::string::npos;
    }

    bool hasAny (const std::string& text, const std::vector<const char*>& words)
    {
        for (auto* w : words)
            if (hasWord (text, w))
                return true;
        return false;
    }

    // The letter must be a lowercase a to g, since it indexes the table directly; both key
    // patterns guarantee that.
    int pitchClassOf (char letter, const std::string& accidental)
    {
        static constexpr int naturals[7] = { 9, 11, 0, 2, 4, 5, 7 }; // a to g
        auto value = naturals[letter - 'a'];
        if (accidental == "#" || accidental == "sharp" || accidental == " sharp")
            ++value;
        else if (accidental == "b" || accidental == "flat" || accidental == " flat")
            --value;
        // Adding 12 first keeps a lowered c in range: 0 - 1 becomes 11. A raised b wraps the other
        // way, from 12 to 0.
        return (value + 12) % 12;
    }

    // The outer spaces let the first and last words match like the others. Hyphens, "&" and "#"
    // are kept because the word tables and key patterns contain them.
    std::string normalise (const juce::String& text)
    {
        auto lower = text.toLowerCase().toStdString();
        // Each mark becomes one space and runs are not merged, so "hip, hop" has two spaces inside
        // and does not match the phrase "hip hop". Working byte by byte does not harm UTF-8, whose
        // multi-byte characters contain no ASCII bytes.
        for (auto& ch : lower)
            if (ch == ',' || ch == ';' || ch == '!' || ch == '?' || ch == '.' || ch == '(' || ch == ')')
                ch = ' ';
        return " " + lower + " ";
    }

    // Every occurrence of what replaced by one space.
    std::string withoutAll (const std::string& text, const std::string& what)
    {
        std::string out;
        size_t from = 0;
        // The text to remove must not be empty: the search position advances by its length, so the
        // loop would not end.
        for (auto at = text.find (what); at != std::string::npos; at = text.find (what, from))
        {
            out.append (text, from, at - from);
            out.push_back (' ');
            from = at + what.size();
        }
        out.append (text, from, std::string::npos);
        return out;
    }

    // Leaves the key at -1 when neither pattern matches. modeOpen is set only for a key without a
    // mode, which tells parsePrompt that the mood may still decide it.
    void readKey (const std::string& text, Prompt& p, bool& modeOpen)
    {
        std::smatch m;
        // " am " reads as A minor, so "i am" switches this pattern off for the whole text; such a
        // text can get a key only from inKey.
        if (std::regex_search (text, m, withQuality()) && text.find (" i am ") == std::string::npos)
        {
            p.key = pitchClassOf (m[1].str()[0], m[2].matched ? m[2].str() : std::string());
            // Only "major" and "maj" give a major key; "min", "minor" and the lone "m" all end up
            // minor.
            p.minor = m[4].matched || !(m[3].matched && (m[3].str() == "major" || m[3].str() == "maj"));
            return;
        }
        if (std::regex_search (text, m, inKey()))
        {
            const auto group = m[1].str();
            // For "f sharp" the remainder is " sharp" with its space, which is why pitchClassOf
            // also accepts that spelling.
            p.key = pitchClassOf (group[0], group.substr (1));
            p.minor = false;
            modeOpen = true;
        }
    }

    // Parts without a value are left out, so "trap 90 bpm piano" gives "trap  -  90 bpm  -  dark
    // -  keys", where "dark" is the genre's own mood.
    juce::String summaryOf (const Prompt& p)
    {
        juce::StringArray parts;
        if (p.genre != nullptr)
            parts.add (juce::String::fromUTF8 (p.genre->name));
        if (p.bpm > 0.0)
            parts.add (juce::String ((int) std::lround (p.bpm)) + " bpm");
        // With a key, the mode already tells the mood, so the mood is written only when there is
        // no key.
        if (p.key >= 0)
            parts.add (juce::String (noteNameOf (p.key)) + (p.minor ? " minor" : " major"));
        else if (p.mood != 0)
            parts.add (p.mood < 0 ? "dark" : "bright");
        if (!p.instruments.empty())
        {
            juce::StringArray names;
            for (auto kind : p.instruments)
                names.add (loopKindNames[std::clamp (kind, 0, 16)]);
            parts.add (names.joinIntoString (", "));
        }
        juce::StringArray texture;
        if (p.dark != 0)
            texture.add (p.dark > 0 ? "dark" : "bright");
        if (p.plucky != 0)
            texture.add (p.plucky > 0 ? "plucky" : "smooth");
        if (p.punchy != 0)
            texture.add (p.punchy > 0 ? "punchy" : "soft");
        if (p.lofi != 0)
            texture.add (p.lofi > 0 ? "lofi" : "clean");
        // Warm and airy have no word for the negative side; a "cold" prompt sets warm to -1 but
        // adds nothing here.
        if (p.warm > 0)
            texture.add ("warm");
        if (p.airy > 0)
            texture.add ("airy");
        if (!texture.isEmpty())
            parts.add (texture.joinIntoString (" "));
        return parts.joinIntoString ("  -  ");
    }
} // namespace

const std::vector<Genre>& genres()
{
    // Row order breaks ties between equally long words in parsePrompt. Prompts point at these
    // rows, so the table must not change after it is built.
    static const std::vector<Genre> table{
        { "drill", { "drill", "uk drill", "ny drill" }, 2, 138, 146, 142, { "drill" }, -1 },
        { "trap", { "trap" }, 2, 130, 160, 140, { "trap" }, -1 },
        { "rage", { "rage" }, 2, 145, 170, 155, { "rage" }, -1 },
        { "plugg", { "plugg", "pluggnb" }, 2, 140, 160, 150, { "plugg" }, 1 },
        { "phonk", { "phonk" }, 2, 125, 145, 132, { "phonk" }, -1 },
        { "lofi", { "lofi", "lo-fi", "lo fi", "chillhop", "study" }, 0, 70, 92, 82, { "lofi", "chill", "jazzy", "dusty" }, 0 },
        { "r&b", { "rnb", "r&b", "r and b", "neo soul", "neosoul" }, 0, 60, 100, 88, { "rnb", "neosoul", "soul" }, 0 },
        { "boom bap", { "boom bap", "boombap", "90s hip hop", "old school" }, 1, 84, 98, 90, { "boombap", "hiphop", "soul", "90s" }, 0 },
        { "hip hop", { "hip hop", "hiphop", "rap" }, 1, 80, 100, 92, { "hiphop", "rap" }, 0 },
        { "soul", { "soul", "gospel", "motown" }, 1, 70, 100, 86, { "soul", "gospel" }, 1 },
        { "afrobeats", { "afrobeats", "afrobeat", "afro", "afropop" }, 3, 98, 112, 105, { "afro", "afrobeats", "afrobeat" }, 1 },
        { "amapiano", { "amapiano", "piano house" }, 3, 108, 116, 112, { "amapiano", "afro" }, 0 },
        { "reggaeton", { "reggaeton", "dembow", "latin" }, 3, 88, 100, 95, { "reggaeton", "latin", "dembow" }, 0 },
        { "dancehall", { "dancehall" }, 3, 90, 105, 98, { "dancehall" }, 0 },
        { "house", { "house", "deep house", "tech house" }, 3, 118, 128, 124, { "house", "deep" }, 0 },
        { "techno", { "techno" }, 3, 125, 140, 130, { "techno" }, -1 },
        { "disco", { "disco", "nu disco", "funk" }, 3, 110, 125, 118, { "disco", "funk" }, 1 },
        { "garage", { "garage", "uk garage", "2 step", "2step" }, 3, 128, 136, 132, { "garage" }, 0 },
        { "drum & bass", { "dnb", "drum and bass", "drum & bass", "jungle" }, 5, 165, 178, 174, { "dnb", "jungle" }, -1 },
        { "dubstep", { "dubstep" }, 5, 138, 145, 140, { "dubstep" }, -1 },
        { "future bass", { "future bass" }, 5, 140, 165, 150, { "future" }, 1 },
        { "edm", { "edm", "big room", "festival" }, 5, 124, 130, 128, { "edm" }, 1 },
        { "synthwave", { "synthwave", "retrowave", "80s" }, 5, 80, 118, 100, { "synthwave", "retro", "80s" }, 0 },
        { "hyperpop", { "hyperpop" }, 5, 140, 170, 155, { "hyperpop" }, 1 },
        { "pop", { "pop", "radio", "kpop", "k-pop" }, 5, 100, 125, 112, { "pop" }, 1 },
        { "jazz", { "jazz", "jazzy", "bossa" }, 4, 80, 140, 100, { "jazz", "jazzy" }, 0 },
        { "ambient", { "ambient", "cinematic", "film", "score" }, 4, 60, 90, 72, { "ambient", "cinematic" }, 0 },
        { "indie", { "indie", "rock", "folk", "acoustic", "country" }, 4, 90, 130, 110, { "indie", "rock", "folk", "acoustic" }, 1 },
    };
    return table;
}

Prompt parsePrompt (const juce::String& input)
{
    Prompt p;
    const auto text = normalise (input);

    // The longest matching word wins: "piano house" picks amapiano although "house" matches too.
    // The comparison is strict, so on equal length the earlier row stays, and "lofi trap" gives
    // trap.
    size_t bestLength = 0;
    for (auto& genre : genres())
        for (auto* word : genre.words)
            if (std::strlen (word) > bestLength && hasWord (text, word))
            {
                p.genre = &genre;
                bestLength = std::strlen (word);
            }

    // Successive matches never share a space, so "40 85 bpm" names no tempo.
    for (std::sregex_iterator it (text.begin(), text.end(), bpmRe()), end; it != end; ++it)
    {
        const auto value = std::stoi ((*it)[1].str());
        // Numbers out of range are passed over rather than ending the search: in "808 trap 140"
        // the 808 is skipped and 140 becomes the tempo.
        if (value >= 50 && value <= 200)
        {
            p.bpm = value;
            break;
        }
    }

    bool modeOpen = false;
    readKey (text, p, modeOpen);

    // The bright list runs second and overwrites the first, so "sad summer" ends at +1.
    for (auto* w : { "dark", "sad", "moody", "emotional", "melancholy", "eerie", "sinister", "gloomy", "minor", "evil", "haunting",
                     "lonely", "rainy", "night" })
        if (hasWord (text, w))
            p.mood = -1;
    for (auto* w : { "happy", "bright", "uplifting", "joyful", "sunny", "cheerful", "summer", "major", "feel good", "positive", "hopeful" })
        if (hasWord (text, w))
            p.mood = 1;
    // Must come before the mode is settled below, since the genre's mood counts there as well.
    if (p.mood == 0 && p.genre != nullptr)
        p.mood = p.genre->mood;

    // "trap in f" names no mode, but the genre's mood of -1 makes it F minor. A mode written in
    // the text is left alone because modeOpen is then false.
    if (modeOpen && p.key >= 0 && p.mood < 0)
        p.minor = true;

    // The bass of the genre is no bass part.
    const auto forInstruments = withoutAll (withoutAll (text, "drum and bass"), "drum & bass");
    // A row counts once however many of its words occur. The find guards against two rows sharing
    // a kind.
    for (auto& inst : instruments())
        if (hasAny (forInstruments, inst.words))
            if (std::find (p.instruments.begin(), p.instruments.end(), inst.kind) == p.instruments.end())
                p.instruments.push_back (inst.kind);

    p.sketch = hasAny (text, { "sketch", "short", "idea" });

    // The minus words are tested second and win when both sides occur. A word can also serve two
    // tables: "pads" adds the pad instrument and sets plucky to -1.
    for (auto& lean : leans())
    {
        if (hasAny (text, lean.plus))
            p.*lean.field = 1;
        if (hasAny (text, lean.minus))
            p.*lean.field = -1;
    }

    // Texture and sketch words do not count by themselves: "dusty vinyl" sets lofi, yet any stays
    // false.
    p.any = !p.instruments.empty() || p.mood != 0 || p.key >= 0 || p.genre != nullptr || p.bpm > 0.0;
    p.summary = summaryOf (p);
    return p;
}
} // namespace sv::song::compose

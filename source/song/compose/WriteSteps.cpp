/*
 * Shapes a Song in place and derives small results from it: default grooves, notes and levels
 * fitted to a reference, track texts, loop slots, bar positions, folder names and sentences. The
 * functions keep no state between calls, and positions in beats assume four beats to a bar. The
 * track texts form a chain: describeGenerated writes each source as a prefix, ": " and a name, and
 * usedText later cuts at that mark. sortIntoSlots hands out pointers into the caller's vector, so
 * that vector has to outlive the slots unchanged.
 */
#include "song/compose/WriteSteps.h"

#include "audio/engine/EngineTypes.h"
#include "base/DrumNotes.h"
#include "base/SafeFile.h"
#include "song/compose/LoopLayers.h"
#include "song/compose/SongTarget.h"
#include "song/library/LibraryEntry.h"
#include "song/library/PackSources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sv::song::inline compose::write
{
namespace
{
    // Limits how far a reference can move a track: a measured difference of -9 becomes -5.
    float clampDb (float db)
    {
        return std::clamp (db, -5.0f, 5.0f);
    }

    // Goes by where notes start, with the end excluded: a note at exactly to stays, and one that
    // starts before from and rings into the range is left at full length.
    void dropNotesIn (Part& part, double from, double to)
    {
        auto& n = part.notes;
        n.erase (std::remove_if (n.begin(), n.end(), [&] (const Note& note) { return note.start >= from && note.start < to; }), n.end());
    }

    // The clamp comes before the cast, so a number outside 0 to 17 takes the name of the nearest
    // end.
    juce::String soundName (int sound)
    {
        return juce::String (sv::profileFor ((sv::SoundId) std::clamp (sound, 0, 17)).name);
    }
} // namespace

Groove styleGroove (int style)
{
    struct Row
    {
        float swing16, swing8, snareLate, kickLate, humanizeMs;
    };
    static constexpr Row rows[] = {
        { 0.25f, 0.0f, 0.06f, 0.0f, 6.0f }, // dusty
        { 0.18f, 0.0f, 0.05f, 0.0f, 5.0f }, // boom bap
        { 0.0f, 0.0f, 0.0f, 0.0f, 2.0f },   // trap
        { 0.10f, 0.0f, 0.0f, 0.0f, 2.0f },  // house
        { 0.20f, 0.15f, 0.0f, 0.0f, 7.0f }, // brushes
        { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f },   // electronic
    };
    static constexpr Row other{ 0.0f, 0.0f, 0.0f, 0.0f, 4.0f };
    // The range check guards the table index; any other style gets the straight row with light
    // humanizing.
    const auto& row = style >= 0 && style <= 5 ? rows[style] : other;

    Groove g;
    g.valid = true;
    g.swing16 = row.swing16;
    g.swing8 = row.swing8;
    g.snareLate = row.snareLate;
    g.kickLate = row.kickLate;
    g.humanizeMs = row.humanizeMs;
    g.amount = 1.0f;
    static constexpr float beat[4] = { 1.0f, 0.65f, 0.85f, 0.65f };
    // Repeats the four accents over the whole array: steps 0, 4 and 8 get 1.0, steps 2 and 6 get
    // 0.85, odd steps get 0.65.
    for (size_t i = 0; i < g.accent.size(); ++i)
        g.accent[i] = beat[i % 4];
    return g;
}

void shapeToReference (Song& song, const Profile& profile)
{
    if (!profile.valid || !profile.hasLevels)
        return;

    const auto& level = profile.levels; // drums, bass, vocal, music
    // Levels are taken relative to the drums, and the subtracted constant is the balance that
    // causes no change: music 2 above the drums gives 0. With music at -14 and drums at -10 the
    // sum is -6, clamped to -5.
    const auto music = clampDb (level[3] - level[0] - 2.0f);
    const auto vocal = profile.hasVocals ? clampDb (level[2] - level[0]) : 0.0f;
    const auto bass = clampDb (level[1] - level[0] - 3.0f);

    for (size_t i = 0; i < song.sections.size(); ++i)
    {
        const auto& s = song.sections[i];
        const auto present = compose::refPresence (profile, s.name);
        const double start = 4.0 * s.startBar;
        const double end = 4.0 * (s.startBar + s.bars);
        // Leaves the last bar's drums as a lead-in. Eight bars from bar 8 span beats 32 to 64, so
        // drum notes go from 32 up to 60; a one-bar section before a chorus loses none. The bass
        // has no such exception.
        const bool chorusNext = i + 1 < song.sections.size() && compose::baseName (song.sections[i + 1].name) == "chorus";
        const double drumsEnd = chorusNext ? end - 4.0 : end;
        for (auto& part : song.parts)
        {
            if (part.kind == PartKind::drums && !compose::presenceOf (present, 0))
                dropNotesIn (part, start, drumsEnd);
            if (part.kind == PartKind::bass && !compose::presenceOf (present, 1))
                dropNotesIn (part, start, end);
        }
    }

    // The shifts are added to mixDb, so a second call would move the tracks again. Drums are the
    // point of comparison and keep their level.
    for (auto& part : song.parts)
    {
        if (part.kind == PartKind::lead)
            part.mixDb += vocal;
        else if (part.kind == PartKind::bass)
            part.mixDb += bass;
        else if (part.kind == PartKind::chords || part.kind == PartKind::sparkle || part.kind == PartKind::pad)
            part.mixDb += music;
    }
}

// Each part that is neither bass nor drums gets the texts of newly written notes, so this has to
// run before parts with texts of their own, such as loops or transitions, join the song.
void describeGenerated (Song& song, bool hasKit, const juce::String& kitPack, const juce::StringArray& kitPacks)
{
    const auto style = styleName (song.style);
    for (auto& part : song.parts)
    {
        if (part.kind == PartKind::bass)
        {
            part.source = juce::String ("brakkensol: ") + (part.variant == 1 ? "808" : "bass");
            part.remix = "new bass line on the song's chords";
        }
        else if (part.kind == PartKind::drums)
        {
            if (hasKit)
            {
                // The label comes from the first drum sample, so hasKit may be true only when
                // drumSamples has at least one entry.
                part.source = library::PackSources::label (song.drumSamples.begin()->second) + kitPack + " kit";
                part.remix = "one-shots re-sequenced into a new " + style + " groove";
            }
            else
            {
                part.source = "brakkensol: " + style + " kit";
                part.remix = "a new groove, played on coded drums";
            }
            part.candidates = kitPacks;
        }
        else
        {
            part.source = "brakkensol: " + soundName (part.sound);
            part.remix = "new notes written for this song";
        }
    }
}

LoopSlots sortIntoSlots (std::vector<LoopChoice>& choices, juce::uint32 pickSeed, const std::vector<int>& instruments)
{
    LoopSlots slots;
    // In a single slot a later choice of the same kind replaces an earlier one. Kinds without a
    // slot gather in music in the order given.
    for (auto& choice : choices)
    {
        switch (choice.kind)
        {
            case LoopKind::drums:
                slots.drums = &choice;
                break;
            case LoopKind::bass:
                slots.bass = &choice;
                break;
            case LoopKind::vocal:
                slots.vocal = &choice;
                break;
            case LoopKind::pad:
                slots.pad = &choice;
                break;
            case LoopKind::percussion:
                slots.percussion = &choice;
                break;
            case LoopKind::fx:
                slots.fx = &choice;
                break;
            default:
                slots.music.push_back (&choice);
                break;
        }
    }

    // All but the main loop in a seeded order, so takes differ in their second and third layers.
    auto& music = slots.music;
    if (music.size() > 2)
    {
        std::uint64_t x = (std::uint64_t) pickSeed * 13u + 5u;
        // A shuffle from the back that never touches index 0. It stops at n = 3, since below that
        // a single loop is left to place.
        for (size_t n = music.size(); n >= 3; --n)
        {
            x = x * 25214903917ull + 11ull;
            const auto r = (std::uint64_t) ((x >> 16) & 0xffffffffull);
            // Scales the 32-bit r to 0..n-2 without a division, then skips the main loop: for n =
            // 4 and r = 0x80000000 the product shifts down to 1, so j is 2.
            const auto j = 1 + (size_t) ((r * (std::uint64_t) (n - 1)) >> 32);
            std::swap (music[n - 1], music[j]);
        }
    }

    // p counts the asked loops already in front. Each asked kind takes the first match from p on,
    // and the rotation keeps the others in order: asking for C then A turns A B C into C A B. An
    // asked kind can therefore displace the main loop.
    size_t p = 0;
    for (auto kind : instruments)
    {
        for (size_t i = p; i < music.size(); ++i)
        {
            if ((int) music[i]->kind == kind)
            {
                std::rotate (music.begin() + (std::ptrdiff_t) p, music.begin() + (std::ptrdiff_t) i,
                             music.begin() + (std::ptrdiff_t) i + 1);
                ++p;
                break;
            }
        }
    }
    slots.askedFound = (int) p;

    juce::StringArray missing;
    for (auto kind : instruments)
    {
        // Searches all choices rather than music, so an asked kind that went into a slot of its
        // own isn't reported missing.
        const bool found = std::any_of (choices.begin(), choices.end(), [&] (const LoopChoice& c) { return (int) c.kind == kind; });
        if (!found)
            missing.add (loopKindName ((LoopKind) std::clamp (kind, 0, numLoopKinds - 1)));
    }
    if (!missing.isEmpty())
        slots.missingNote = "no " + missing.joinIntoString (" / ") + " loops in your library fit this song";
    return slots;
}

std::vector<int> loopStartsIn (const Song& song, int n, const juce::StringArray& names)
{
    std::vector<int> starts;
    // A step of zero or less would keep the loop below from ever ending.
    if (n < 1)
        return starts;
    for (auto& s : song.sections)
    {
        const juce::String name (juce::CharPointer_UTF8 (s.name.c_str()));
        const bool named = std::any_of (names.begin(), names.end(), [&] (const juce::String& word) { return name.startsWith (word); });
        if (!named || s.bars < n)
            continue;
        // Ten bars from bar 8 with n = 4 give 8 and 12; a loop at 16 would end at 20, past the
        // section's end at 18.
        for (int bar = s.startBar; bar + n <= s.startBar + s.bars; bar += n)
            starts.push_back (bar);
    }
    return starts;
}

std::vector<int> chorusAndBridgeStarts (const Song& song, int n)
{
    return loopStartsIn (song, n, { "chorus", "bridge" });
}

void clearOpenHatsUnderCrash (Song& song)
{
    for (auto& s : song.sections)
    {
        if (compose::baseName (s.name) != "chorus")
            continue;
        const double downbeat = 4.0 * s.startBar;
        for (auto& part : song.parts)
        {
            if (part.kind != PartKind::drums)
                continue;
            auto& n = part.notes;
            // For a chorus at beat 32, a hat nudged to 31.995 goes and one at 32.5 stays.
            n.erase (std::remove_if (n.begin(), n.end(),
                                     [&] (const Note& note)
                                     { return note.pitch == drum::openHat && std::abs (note.start - downbeat) <= 0.01; }),
                     n.end());
        }
    }
}

juce::String usedText (const Song& song, bool hasKit)
{
    juce::StringArray items;
    for (auto& part : song.parts)
    {
        if (!(part.kind == PartKind::libraryLoop || part.kind == PartKind::transitions || (part.kind == PartKind::drums && hasKit)))
            continue;
        // Splits at the first ": ", so a later one inside the sound's name survives.
        const auto colon = part.source.indexOf (": ");
        const auto what = colon >= 0 ? part.source.substring (colon + 2) : juce::String();
        items.add (juce::String (juce::CharPointer_UTF8 (part.name.c_str())) + ": " + what);
    }
    return items.joinIntoString ("  -  ");
}

juce::File newSongFolder (const juce::File& songsFolder, const juce::String& title)
{
    // Only picks a name and creates nothing, so a second call before the folder exists gives the
    // same one.
    auto folder = songsFolder.getChildFile (sv::safeFileName (title, "untitled"));
    for (int n = 2; folder.exists(); ++n)
        folder = songsFolder.getChildFile (sv::safeFileName (title + " " + juce::String (n), "untitled"));
    return folder;
}

juce::String tempoText (double bpm)
{
    char text[32];
    // 120.0 becomes "120" and 128.12345 becomes "128.123".
    std::snprintf (text, sizeof (text), "%.6g", bpm);
    return juce::String (text);
}

juce::String readySentence (const juce::String& title, double songBpm, double dawBpm, const juce::String& missingNote)
{
    const auto quoted = "\"" + title + "\"";
    juce::String sentence;
    // A project tempo of zero or less counts as unknown. A gap of exactly 0.5 still counts as a
    // match.
    if (dawBpm > 0.0 && std::abs (songBpm - dawBpm) > 0.5)
    {
        const auto tempo = tempoText (songBpm);
        sentence = quoted + " is at " + tempo + " bpm: set your project to " + tempo + " (the locators helper does it for you)";
    }
    else
    {
        sentence = quoted + " is ready. locators: drag the locators button onto any track in ableton";
    }
    if (missingNote.isNotEmpty())
        sentence += ". " + missingNote;
    return sentence;
}
} // namespace sv::song::compose::write

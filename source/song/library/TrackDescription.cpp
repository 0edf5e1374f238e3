/*
 * Turns a part and its song into plain values and sentences for display. describeTrack copies the
 * part's settings and derives the rest: family, key text, and silence after moved clips. remixText
 * builds one sentence in a fixed order, tempo first, then tuning, then arrangement, and
 * arrangementText gives a tail to append. Both describeTrack and remixText find the sample's
 * library entry by its path and manage without one. No state is kept between calls, so the results
 * depend on the arguments alone.
 */
#include "song/library/TrackDescription.h"

#include "base/NoteNames.h"
#include "song/library/LoopTune.h"

#include <cmath>

namespace sv::song::inline library
{
namespace
{
    // Returns a pointer into library.entries, good only while that list is unchanged, or null when
    // nothing matches. An empty path is refused first, so a part without a sample cannot match an
    // entry without a path.
    const LibraryEntry* entryFor (const Library& library, const juce::String& path)
    {
        if (path.isEmpty())
            return nullptr;
        for (auto& e : library.entries)
            if (e.path == path)
                return &e;
        return nullptr;
    }

    // The first matching test wins, so their order matters: a text with both "drum" and "bass"
    // gives 4, and a "bass guitar" gives 3 rather than 1. both is searched for a piece of text,
    // while name must equal the whole word.
    int familyOf (const Part& part, const juce::String& name, const juce::String& both)
    {
        if (part.kind == PartKind::drums || part.kind == PartKind::transitions || both.contains ("drum") || name == "percussion")
            return 4;
        if (part.kind == PartKind::bass || both.contains ("bass"))
            return 3;
        if (name == "keys" || name == "guitar" || name == "pad" || name == "strings" || name == "loop")
            return 1;
        if (part.kind == PartKind::chords || part.kind == PartKind::pad)
            return 1;
        return 2;
    }

    // A decimal number without trailing zeros: 174, 120.5.
    juce::String plainNumber (double v)
    {
        auto text = juce::String (v, 6);
        // Zeros go first and the point second: "120.500000" becomes "120.5", and "120.000000"
        // becomes "120." and then "120". Trimming both sets at once would eat the zero of 120 too.
        // Text without a point is left alone.
        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        // A tiny negative value prints as "-0.000000" and would be left as "-0".
        return text == "-0" ? juce::String ("0") : text;
    }

    int roundTick (double t)
    {
        return (int) std::round (t);
    }

    // Kinds for which describeTrack gives no key text.
    bool hasKeyText (LoopKind kind)
    {
        return kind != LoopKind::drums && kind != LoopKind::percussion && kind != LoopKind::fx;
    }
} // namespace

juce::String keyText (int key, bool minor)
{
    return noteName (key) + (minor ? " minor" : " major");
}

bool isLibrarySource (const juce::String& source)
{
    return source.startsWith ("splice") || source.startsWith ("wavs") || source.startsWith ("folder") || source.startsWith ("library");
}

// Starts from the part's own silence and lets the moved clips override it in list order, so where
// two clips overlap the later one decides.
Spans heardSilence (const Part& part)
{
    Spans silent = part.silent;
    for (auto& clip : part.moved)
    {
        const double start = clip.start, end = clip.end;
        // The clip's new place is cleared first, because the clip now sounds there; its own
        // silences are then put back. Clearing afterwards would remove them.
        silent.remove (roundTick (start), roundTick (end));
        for (auto& [a, b] : clip.silent)
        {
            // Shifts a silence from the clip's source position to its new place and cuts it to the
            // clip. With start 1000, end 2000 and from 500, a silence of 400 to 700 would land on
            // 900 to 1200 and is kept as 1000 to 1200. One wholly outside the clip ends with hi
            // not above lo and is dropped.
            const double lo = std::max (start, start + a - clip.from);
            const double hi = std::min (end, start + b - clip.from);
            if (hi > lo)
                silent.add (roundTick (lo), roundTick (hi));
        }
    }
    return silent;
}

TrackInfo describeTrack (const Part& part, const juce::File& stem, const Song& song, const Library& library)
{
    TrackInfo info;
    // The name is held as UTF-8 bytes; the explicit pointer type keeps accented and non-Latin
    // letters intact.
    const juce::String name (juce::CharPointer_UTF8 (part.name.c_str()));
    info.name = name;
    info.source = part.source;
    info.remix = part.remix;
    info.file = stem == juce::File() ? juce::String() : stem.getFullPathName();
    info.pitchSemis = part.pitchSemis;
    info.reversed = part.reversed;
    info.candidateCount = part.candidates.size();
    info.candidate = part.candidate;
    info.samplePath = part.samplePath;
    info.loopBars = part.loopBars;
    info.regionStart = part.regionStart;
    info.regionBars = part.regionBars;
    info.isLoop = part.kind == PartKind::libraryLoop;
    info.grainAmount = part.grainAmount;
    info.grainSizeMs = part.grainSizeMs;
    info.grainChaos = part.grainChaos;
    info.grainPosition = part.grainPosition;
    info.grainRate = part.grainRate;
    info.locked = part.locked;
    info.splits = part.splits;
    info.colour = part.colour;
    info.group = part.group;
    info.midi = part.midi;

    info.fromLibrary = isLibrarySource (part.source);
    // Drums can be swapped when they come from a library source, library loops in any case, and
    // other kinds not at all.
    info.swappable = part.kind == PartKind::drums ? info.fromLibrary : part.kind == PartKind::libraryLoop;
    // False only for a library loop with fewer than two candidates.
    info.hasAlternatives = !(part.kind == PartKind::libraryLoop && part.candidates.size() < 2);

    const auto lowerName = name.toLowerCase();
    const auto both = lowerName + " " + part.source.toLowerCase();
    info.vocal = part.vocal.on || both.contains ("vocal") || both.contains ("vox") || both.contains ("chop");
    info.family = familyOf (part, name, both);
    info.tuned = part.tune.source.isNotEmpty();
    info.silent = heardSilence (part);

    if (part.kind == PartKind::libraryLoop)
    {
        if (auto* entry = entryFor (library, part.samplePath); entry != nullptr && hasKeyText (entry->loopKind))
        {
            // A negative key means the library knows none for the loop. The shift is printed
            // without its sign, as the word gives the direction: an autoTune of -2 reads "down 2
            // st".
            const auto loopKey = entry->key < 0 ? juce::String ("its own key") : keyText (entry->key, entry->minor);
            const auto songKey = keyText (song.key, song.minor);
            if (part.autoTune != 0)
                info.keyText = loopKey + " to " + songKey + ", " + (part.autoTune > 0 ? "up " : "down ") +
                               juce::String (std::abs (part.autoTune)) + " st";
            else
                info.keyText = "in " + songKey + " already";
        }
    }
    return info;
}

juce::String remixText (const Part& part, double x, const Song& song, const Library& library, const SampleFeatures* features)
{
    juce::String text = "plays as recorded";
    const auto* entry = entryFor (library, part.samplePath);
    const double c = song.bpm;

    if (entry != nullptr && entry->bpm > 0 && c > 0)
    {
        // Picks whichever of the loop's tempo, its half and its double lies nearest the song's; a
        // tie keeps the earlier choice. A 174 bpm loop in a 90 bpm song is compared as 87, so r is
        // 0.5.
        const double a = entry->bpm;
        double r = 1.0;
        if (std::abs (a / 2 - c) < std::abs (a - c))
            r = 0.5;
        if (std::abs (2 * a - c) < std::abs (r * a - c))
            r = 2.0;
        // Replaces the caller's figure, now that the tempo is known. For 174 in 90 it is 90 / 87,
        // about +3.4%, so the text says stretched and adds the double-time note.
        x = (c / (r * a) - 1.0) * 100.0;
        if (std::abs (x) > 1.2)
        {
            text = "stretched " + juce::String (juce::roundToInt (a)) + " > " + plainNumber (c) + " bpm, pitch kept";
            if (r == 2.0)
                text << " (half-time loop)";
            else if (r == 0.5)
                text << " (double-time loop)";
        }
    }
    // Covers changes too small to be called a stretch and samples of unknown tempo: 120 in a 121
    // bpm song reads "fitted to 121 bpm (+0.8%)". Below 0.05 it would print as 0.0%. The
    // comparison with the starting text keeps this from following the stretch wording.
    if (text == "plays as recorded" && std::abs (x) > 0.05 && std::isfinite (x))
        text << ", fitted to " << juce::String (juce::roundToInt (c)) << " bpm (" << (x > 0 ? "+" : "") << juce::String (x, 1) << "%)";

    juce::String keyNote;
    if (features != nullptr)
    {
        if (auto* heard = features->find (part.samplePath))
        {
            bool trusted = false;
            // Called for the trusted flag alone; the returned tuning is not used, since the text
            // reports the part's own autoTune.
            loopTune (heard->reading, heard->clear, entry != nullptr ? entry->key : -1, entry != nullptr && entry->minor, song.key,
                      song.minor, &trusted);
            // The library's label is quoted when loopTune trusts it, otherwise the key that was
            // heard, if there is one. The note appears only when the part was tuned.
            if (entry != nullptr && trusted)
                keyNote = " (labelled " + keyText (entry->key, entry->minor) + ")";
            else if (heard->key >= 0)
                keyNote = " (heard in " + keyText (heard->key, heard->minor) + ")";
        }
    }

    const auto songKey = keyText (song.key, song.minor);
    if (part.autoTune != 0)
        text << ", tuned " << (part.autoTune > 0 ? "+" : "") << juce::String (part.autoTune) << " st into " << songKey << keyNote;
    else
        text << ", already in " << songKey;
    text << ", arranged into this song's sections";
    return text;
}

// A device is named once however many entries its list holds, in the fixed order below. The
// leading full stop lets the result follow another sentence directly.
juce::String arrangementText (const Part& part)
{
    juce::StringArray phrases;
    if (!part.barFilter.empty())
        phrases.add ("filter sweeps");
    if (!part.chop.empty())
        phrases.add ("chopped variations");
    if (!part.stutter.empty())
        phrases.add ("stutters");
    if (!part.swell.empty())
        phrases.add ("reversed swells into the chorus");
    if (!part.gap.empty())
        phrases.add ("drop-outs before the chorus");
    return phrases.isEmpty() ? juce::String() : ". produced: " + phrases.joinIntoString (", ");
}
} // namespace sv::song::library

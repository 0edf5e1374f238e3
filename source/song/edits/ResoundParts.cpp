/*
 * Works out what a re-sounded track plays, using only the values passed in. One path turns
 * sections into beats and trims notes to them. Another picks a style from the words, joins equal
 * half bars into runs and writes each run's notes; hooks yield none here, so the caller must get
 * them elsewhere. A third reads audio, where the part's kind and name choose the method and the
 * share of chords found can overrule a bass reading.
 */
#include "song/edits/ResoundParts.h"

#include "song/analysis/Melody.h"
#include "song/analysis/PolyNotes.h"
#include "song/edits/EditHelpers.h"
#include "song/library/WordSearch.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace sv::song::inline edits
{
namespace
{
    constexpr double slack = 0.000001; // a millionth of a beat: notes on an edge count as inside
    constexpr int longestName = 24, keptName = 22;

    // Matches parts of words and ignores case, so "sub" is also found in "Subtle".
    bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
    {
        return std::any_of (words.begin(), words.end(), [&] (const char* w) { return text.containsIgnoreCase (w); });
    }

    /** The chord's tones above its root: root, third, fifth and the seventh when it sounds. */
    std::vector<int> intervalsOf (const chords::Chord& chord)
    {
        // Major gives 0 4 7, minor 0 3 7 and diminished 0 3 6; a diminished chord gets the low
        // third even when its minor flag is off.
        std::vector<int> out{ 0, chord.minor || chord.diminished ? 3 : 4, chord.diminished ? 6 : 7 };
        if (chord.seventh)
            out.push_back (chord.seventhSemis);
        return out;
    }

    // Sevenths are not compared: C beside C7 counts as one run, which plays the tones of its first
    // half bar.
    bool sameHarmony (const chords::Chord& a, const chords::Chord& b)
    {
        return a.valid == b.valid && a.root == b.root && a.minor == b.minor;
    }

    // Writes one run, half bars h up to but not including l. Each is two beats long, so the run
    // covers beats 2h to 2l.
    void writeSpan (const chords::Chord& chord, int h, int l, ChordPart style, std::vector<Note>& out)
    {
        // The second modulo brings negative roots into 0 to 11: -1 becomes 11.
        const int root = ((chord.root % 12) + 12) % 12;
        const auto intervals = intervalsOf (chord);
        // Slightly short of the run's end, so a step landing right on it is left to the next run.
        const double end = 2.0 * l - slack;
        const auto onGrid = [] (double beat, double every) { return std::abs (beat - every * std::round (beat / every)) <= 0.01; };

        switch (style)
        {
            case ChordPart::bassLine:
                // The first beat of a bar is louder. Half bars 2 to 4 give notes on beats 4, 5, 6
                // and 7, with 4 at 0.95 and the others at 0.75.
                for (double b = 2.0 * h; b < end; b += 1.0)
                    out.push_back ({ b, 0.9, root + 36, onGrid (b, 4.0) ? 0.95f : 0.75f });
                break;

            case ChordPart::arpeggio:
            {
                // Roots 0 to 7 start at 60 to 67 and roots 8 to 11 at 56 to 59, so the base note
                // stays within one octave.
                const int base = root < 8 ? root + 60 : root + 48;
                std::vector<int> pattern;
                for (int i : intervals)
                    pattern.push_back (base + i);
                pattern.push_back (base + 12);
                // Comes back down without repeating the top or bottom note, so the pattern loops
                // evenly: C major gives 60 64 67 72 67 64.
                for (int i = (int) pattern.size() - 2; i >= 1; --i)
                    pattern.push_back (pattern[(size_t) i]);
                size_t next = 0;
                for (int step = 0; 2.0 * h + 0.5 * step < end; ++step)
                {
                    const double u = 2.0 * h + 0.5 * step;
                    out.push_back ({ u, 0.45, pattern[next], onGrid (u, 1.0) ? 0.9f : 0.7f });
                    next = (next + 1) % pattern.size();
                }
                break;
            }

            case ChordPart::blockChords:
            {
                // Splits at root 4, which keeps the chord's lowest note between 52 and 63.
                const int base = root >= 4 ? root + 48 : root + 60;
                for (int i : intervals)
                    out.push_back ({ 2.0 * h, 2.0 * (l - h) - 0.05, base + i, 0.7f });
                break;
            }

            case ChordPart::hook:
                break;
        }
    }
} // namespace

BeatRange resoundRange (const Song& song, int first, int count)
{
    const int sections = (int) song.sections.size();
    if (first < 0 || count < 1 || first >= sections)
        return { 0.0, 4.0 * songBars (song.sections) };
    // In a song of four sections, first 2 with count 5 would end at index 6 and is held at 3.
    const auto& last = song.sections[(size_t) std::min (first + count - 1, sections - 1)];
    return { 4.0 * song.sections[(size_t) first].startBar, 4.0 * (last.startBar + last.bars) };
}

bool rangeLimits (const Song& song, int first, int count)
{
    const int sections = (int) song.sections.size();
    return first >= 0 && count >= 1 && count < sections && first < sections;
}

std::vector<Note> notesInRange (const std::vector<Note>& notes, BeatRange range)
{
    std::vector<Note> kept;
    for (auto note : notes)
        if (note.start >= range.start - slack && note.start < range.end - slack)
        {
            // A note of 4 beats starting on beat 15 in a range ending at 16 keeps 1 beat.
            note.length = std::min (note.length, range.end - note.start);
            kept.push_back (note);
        }
    return kept;
}

std::vector<Note> writeChordPart (const std::vector<chords::Chord>& perHalfBar, BeatRange range, ChordPart style)
{
    // Rounds outwards to whole half bars: beats 3 to 5 take half bars 1 and 2, which is beats 2 to
    // 6. Notes can therefore start before the range, and the caller trims them.
    const int from = std::max (0, (int) std::floor (range.start / 2.0));
    const int to = std::min ((int) std::ceil (range.end / 2.0), (int) perHalfBar.size());
    std::vector<Note> notes;
    if (style == ChordPart::hook)
        return notes;
    // There is no step in the loop header because h jumps to the end of each run. Neighbours
    // without harmony can form a run too, which is skipped as a rest.
    for (int h = from; h < to;)
    {
        int l = h + 1;
        while (l < to && sameHarmony (perHalfBar[(size_t) l], perHalfBar[(size_t) h]))
            ++l;
        if (perHalfBar[(size_t) h].valid)
            writeSpan (perHalfBar[(size_t) h], h, l, style, notes);
        h = l;
    }
    return notes;
}

// The order of the tests decides when several match: "bass lead" is a bass line and "piano lead" a
// hook.
ChordPart chordPartFor (const juce::String& words)
{
    if (containsAny (words, { "bass", "808", "sub" }))
        return ChordPart::bassLine;
    if (containsAny (words, { "lead", "melody", "hook", "topline" }))
        return ChordPart::hook;
    if (containsAny (words, { "pad", "keys", "piano", "chord", "string", "organ", "rhodes", "choir", "ambient" }))
        return ChordPart::blockChords;
    return ChordPart::arpeggio;
}

juce::uint32 wordsHash (const juce::String& words)
{
    juce::uint32 h = 0;
    // Unsigned arithmetic wraps on overflow, so long texts are fine. "ab" gives 31 * 97 + 98 =
    // 3105, and empty words give 0.
    for (auto p = words.getCharPointer(); !p.isEmpty();)
        h = 31u * h + (juce::uint32) p.getAndAdvance();
    return h;
}

int soundForWords (const juce::String& words)
{
    struct Row
    {
        std::initializer_list<const char*> words;
        int sound;
    };
    // Order matters, since the first matching row wins: "electric piano" must stand above "piano",
    // which it also contains.
    static const Row rows[] = {
        { { "rhodes", "electric piano", "epiano" }, 7 },
        { { "piano", "keys" }, 2 },
        { { "organ" }, 15 },
        { { "string", "violin" }, 5 },
        { { "cello" }, 16 },
        { { "choir", "vocal", "voice" }, 1 },
        { { "harp" }, 12 },
        { { "kalimba" }, 8 },
        { { "marimba" }, 13 },
        { { "vibe", "vibraphone" }, 9 },
        { { "bell", "celesta", "music box" }, 11 },
        { { "flute", "ocarina", "woodwind" }, 10 },
        { { "guitar", "nylon" }, 4 },
        { { "melodica", "accordion" }, 14 },
        { { "glass", "shimmer", "sparkle", "bright", "vibrant" }, 0 },
    };
    for (const auto& row : rows)
        if (containsAny (words, row.words))
            return row.sound;
    return 6; // "Vapor Synth"
}

juce::String resoundName (const juce::String& words)
{
    return nameFromWords (words, longestName, keptName, "new sound");
}

// Bass is tested first, so a tuned part with "bass" in its name still reads as bass.
NoteReading readingFor (const Part& part)
{
    const auto name = juce::String (juce::CharPointer_UTF8 (part.name.c_str()));
    if (part.kind == PartKind::bass || name.containsIgnoreCase ("bass") || name == "808")
        return NoteReading::bass;
    if (name.startsWith ("vocal (") || part.tune.source.isNotEmpty() || library::isMelodicSource (name))
        return NoteReading::melody;
    return NoteReading::chords;
}

double chordShare (const std::vector<Note>& notes)
{
    // Only sixteenths in which a note sounds get an entry, so rests don't lower the share.
    std::map<long, std::set<int>> classes; // sixteenth -> pitch classes sounding in it
    for (const auto& note : notes)
    {
        const auto first = (long) std::floor (note.start * 4.0 + 1.0e-6);
        // A note at beat 1 lasting 0.5 fills sixteenths 4 and 5; the small offsets absorb rounding
        // at slot edges. The max gives even a note of no length its one slot.
        const auto last = std::max (first, (long) std::ceil (((double) note.start + note.length) * 4.0 - 1.0e-6) - 1);
        // Pitches are folded to one octave, so a line doubled in octaves doesn't count as a chord.
        for (long s = first; s <= last; ++s)
            classes[s].insert (((note.pitch % 12) + 12) % 12);
    }
    if (classes.empty())
        return 0.0;
    int chords = 0;
    for (const auto& [slot, heard] : classes)
        chords += heard.size() >= 2 ? 1 : 0;
    return (double) chords / (double) classes.size();
}

std::vector<Note> readTrackNotes (const Part& part, const float* mono, int n, double sampleRate, transcribe::Options options)
{
    // Melody and chords return from the switch; only bass goes on below it. The options are a
    // copy, so the bounds changed here don't reach the caller.
    switch (readingFor (part))
    {
        case NoteReading::melody:
            options.lowest = 36;
            return transcribe::melodyOf (mono, n, sampleRate, options);
        case NoteReading::chords:
            return transcribe::notesOf (mono, n, sampleRate, options);
        case NoteReading::bass:
            break;
    }
    options.lowest = 24;
    const auto name = juce::String (juce::CharPointer_UTF8 (part.name.c_str()));
    if (part.kind != PartKind::bass && !name.contains ("808"))
    {
        // a loop named as bass may hold chords (an 808 never does: its overtones would read as
        // chords); read them, and fall back to one note only for a line
        auto chords = transcribe::notesOf (mono, n, sampleRate, options);
        // From half the sounding sixteenths upwards the chord reading stands. Below that its notes
        // are dropped and the audio is read again, one note at a time and no higher than 64.
        if (chordShare (chords) >= 0.5)
            return chords;
    }
    options.highest = 64;
    options.maxNotes = 1;
    return transcribe::notesOf (mono, n, sampleRate, options);
}
} // namespace sv::song::edits

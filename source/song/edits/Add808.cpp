/*
 * Adds an 808 track that plays on the song's kicks. add808 copies the song under the lock and
 * works on the copy without it: kickBeats gives the times, bassSlots turns the summed bass stems
 * into one pitch class per eighth, and line808 joins both with the chords and key into notes. The
 * part is then rendered, written as a stem and published; an earlier return publishes nothing. One
 * Rng, seeded from the session and the track count, drives the slides and pickups, so the order of
 * its draws is part of the result.
 */
#include "song/edits/Add808.h"

#include "base/DrumNotes.h"
#include "song/analysis/OneNote.h"
#include "song/analysis/SongChords.h"
#include "song/edits/AddedTracks.h"
#include "song/edits/EditHelpers.h"
#include "song/files/StemFile.h"
#include "song/job/SessionFile.h"
#include "song/library/WordSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace sv::song::inline edits
{
namespace
{
    constexpr double kickMerge = 0.05;    // kicks closer than this (beats) are one kick
    constexpr float livelyEnergy = 0.35f; // sections this loud get kicks when the drums have none
    constexpr int fewestHeardSlots = 9;   // from here on the 808 follows the bass
    constexpr double probeSeconds = 0.05; // each probe's window
    constexpr float probeLevel = 0.08f;   // of the loudest sample: quieter probes hear nothing
    constexpr double lowestHz = 28.0;
    constexpr double lowPassHz = 350.0;
    constexpr double lowPassAt48k = 0.044781208; // the coefficient at 48 kHz, kept exact there

    // The remainder of a negative number is negative in C++, so 12 is added and reduced again: -1
    // gives 11.
    int mod12 (int x)
    {
        return ((x % 12) + 12) % 12;
    }

    juce::String nameOf (const Part& part)
    {
        return juce::String (juce::CharPointer_UTF8 (part.name.c_str()));
    }

    // Measures the class as steps above the key: class 0 in key 9 is -9, which wraps to 3, a step
    // of the minor scale but not of the major one.
    bool inScale (int pitchClass, int key, bool minor)
    {
        static constexpr std::array<int, 7> major{ 0, 2, 4, 5, 7, 9, 11 }, minorScale{ 0, 2, 3, 5, 7, 8, 10 };
        const auto& steps = minor ? minorScale : major;
        return std::find (steps.begin(), steps.end(), mod12 (pitchClass - key)) != steps.end();
    }

    bool chordTone (int pitchClass, const chords::Chord& c)
    {
        // A diminished chord takes the minor third along with its lowered fifth, whether or not
        // minor is set.
        const int third = c.minor || c.diminished ? 3 : 4;
        const int fifth = c.diminished ? 6 : 7;
        const int x = mod12 (pitchClass);
        return x == mod12 (c.root) || x == mod12 (c.root + third) || x == mod12 (c.root + fifth) ||
               (c.seventh && x == mod12 (c.root + c.seventhSemis));
    }

    /** The one-pole coefficient of a 350 Hz low-pass at rate. */
    double lowPassCoefficient (double rate)
    {
        if (rate == 48000.0)
            return lowPassAt48k;
        // At 44.1 kHz this comes to about 0.0486; a higher rate gives a smaller coefficient.
        return 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * lowPassHz / rate);
    }

    // An existing 808 is left out although its kind is bass, so a further 808 listens to the
    // song's bass and not to the last 808. Library loops count by having "bass" in their name;
    // drum tracks never count.
    bool isBassTrack (const Part& part)
    {
        if (nameOf (part) == "808")
            return false;
        return part.kind == PartKind::bass || (part.kind != PartKind::drums && nameOf (part).containsIgnoreCase ("bass"));
    }

    int songBars (const Song& song)
    {
        if (song.sections.empty())
            return 0;
        // Takes the end of the last section as the song's end, so the sections must be in song
        // order.
        return std::max (0, song.sections.back().startBar + song.sections.back().bars);
    }
} // namespace

std::vector<double> kickBeats (const Song& song)
{
    std::vector<double> all;
    for (const auto& part : song.parts)
        if (part.kind == PartKind::drums)
            for (const auto& n : part.notes)
                if (n.pitch == drum::kick)
                    all.push_back (n.start);
    std::sort (all.begin(), all.end());

    // Needs the sorted order, and compares with the last kick kept, not the last one seen: 0, 0.03
    // and 0.06 leave 0 and 0.06.
    std::vector<double> kicks;
    for (auto k : all)
        if (kicks.empty() || k - kicks.back() >= kickMerge)
            kicks.push_back (k);
    if (!kicks.empty())
        return kicks;

    // Two kicks a bar, on the first beat and halfway through the third: bar 4 gives beats 16 and
    // 18.5.
    for (const auto& section : song.sections)
        if (section.energy >= livelyEnergy && section.bars >= 1)
            for (int b = section.startBar; b < section.startBar + section.bars; ++b)
            {
                kicks.push_back (4.0 * b);
                kicks.push_back (4.0 * b + 2.5);
            }
    return kicks;
}

// Returns one entry per eighth note, a pitch class from 0 to 11 or -1 where nothing was heard.
// Unusable input gives all -1, so the caller needs no separate failure case.
std::vector<int> bassSlots (const juce::AudioBuffer<float>& bass, double rate, double bpm, int slots)
{
    std::vector<int> heard ((size_t) std::max (0, slots), -1);
    if (slots <= 0 || bass.getNumSamples() == 0 || bass.getNumChannels() == 0 || !(rate > 0.0) || !(bpm > 0.0))
        return heard;

    // Two one-pole low-passes in series on each channel: only the bass's fundamentals stay.
    juce::AudioBuffer<float> low (bass.getNumChannels(), bass.getNumSamples());
    const double a = lowPassCoefficient (rate);
    for (int c = 0; c < bass.getNumChannels(); ++c)
    {
        // The filter state starts afresh for each channel; carried over, the end of one channel
        // would leak into the start of the next.
        double y1 = 0.0, y2 = 0.0;
        const float* in = bass.getReadPointer (c);
        float* out = low.getWritePointer (c);
        for (int i = 0; i < bass.getNumSamples(); ++i)
        {
            y1 += a * (in[i] - y1);
            y2 += a * (y1 - y2);
            out[i] = (float) y2;
        }
    }

    double r = 0.0;
    // prepare also sets r, the rate of the signal it returns. Positions from here on are counted
    // at r, not at rate.
    const auto signal = onenote::prepare (low, rate, low.getNumSamples(), r);
    low.setSize (0, 0);
    float peak = 0.0f;
    for (auto x : signal)
        peak = std::max (peak, std::abs (x));
    // A silent signal stops here; with a peak of 0 the threshold would be 0 too and let each probe
    // through.
    if (peak <= 0.0f || !(r > 0.0))
        return heard;

    // Samples per eighth: at r = 12000 and 120 bpm, s is 3000 and w is 600. The first probe of
    // slot 2 is centred on 2.3 * 3000 = 6900 and starts at 6600.
    const double s = r * 30.0 / bpm;
    const int w = (int) std::floor (r * probeSeconds);
    const float threshold = probeLevel * peak;
    const int length = (int) signal.size();
    for (int j = 0; j < slots; ++j)
    {
        std::array<int, 12> votes{};
        bool voted = false;
        // Two probes inside the slot, both clear of its start, where the previous note may still
        // sound.
        for (double at : { 0.3, 0.6 })
        {
            const int start = (int) std::floor ((j + at) * s) - w / 2;
            // Slots beyond the end of the audio get no votes and stay -1.
            if (start < 0 || start + w >= length)
                continue;
            float loudest = 0.0f;
            for (int i = start; i < start + w; ++i)
                loudest = std::max (loudest, std::abs (signal[(size_t) i]));
            if (loudest < threshold)
                continue;
            const double m = onenote::yinAt (signal, start, w, r, lowestHz);
            if (m > 0.0)
            {
                // Rounded to the nearest semitone before the octave is dropped: 33.4 becomes 33,
                // class 9.
                ++votes[(size_t) mod12 ((int) std::lround (m))];
                voted = true;
            }
        }
        if (voted)
            heard[(size_t) j] = (int) (std::max_element (votes.begin(), votes.end()) - votes.begin()); // the lower class on a tie
    }

    // A lone slot between two that agree takes their class.
    for (int k = 1; k + 1 < slots; ++k)
        if (heard[(size_t) k - 1] != -1 && heard[(size_t) k - 1] == heard[(size_t) k + 1] && heard[(size_t) k] != heard[(size_t) k - 1])
            heard[(size_t) k] = heard[(size_t) k - 1];
    // The pass above works in place from left to right, so 4 7 4 7 7 ends as 4 4 4 7 7. A silent
    // slot between two equal ones is filled too.
    return heard;
}

// Writes one note per kick, plus now and then a pickup before a phrase starts. kicks must be
// ascending, since lengths and phrase ends come from the next kick. Random numbers are drawn only
// when a slide or pickup is possible, so changing either condition shifts the later draws.
std::vector<Note> line808 (const std::vector<double>& kicks, const std::vector<chords::Chord>& chords, const std::vector<int>& slots,
                           int key, bool minor, Rng& random)
{
    std::vector<Note> line;
    for (size_t i = 0; i < kicks.size(); ++i)
    {
        const double a = kicks[i];
        const double next = i + 1 < kicks.size() ? kicks[i + 1] : a + 2.0;

        // Looks a hundredth of a beat past the kick, so one played slightly early takes the chord
        // it belongs to: a kick at 15.995 gets the chord starting at 16. The first match wins.
        const chords::Chord* chord = nullptr;
        for (const auto& c : chords)
            if (c.valid && c.start - 0.000001 <= a + 0.01 && a + 0.01 < c.start + c.length)
            {
                chord = &c;
                break;
            }
        // Starts from the chord's bass note, or the key's root where no chord is known.
        int p = chord != nullptr ? mod12 (chord->bass) : mod12 (key);

        // The bass heard at the kick, or in the eighth after it.
        const int slot = (int) std::floor (2.0 * a + 0.01);
        int heard = -1;
        for (int k : { slot, slot + 1 })
            if (k >= 0 && k < (int) slots.size() && slots[(size_t) k] != -1)
            {
                heard = slots[(size_t) k];
                break;
            }
        // A heard class counts only if it fits the key or the chord; a stray reading leaves the
        // chord's bass in place.
        if (heard != -1 && (inScale (heard, key, minor) || (chord != nullptr && chordTone (heard, *chord))))
            p = heard;

        // Keeps the kick notes within 28 to 39: class 4 gives 28, class 11 gives 35, and classes 0
        // to 3 go up an octave, so class 3 gives 39.
        const int pitch = p + 24 + (p < 4 ? 12 : 0);
        bool slide = false;
        // A slide needs a new pitch and a previous note that lasts until about this kick. Lengths
        // stop at 2 beats, so a note after a longer pause starts plainly.
        if (!line.empty() && pitch != line.back().pitch && line.back().start + line.back().length >= a - 0.05)
            slide = random.uniform() < 0.6f;

        Note n;
        n.start = a;
        // Holds until the next kick within limits: kicks at 0 and 3 give a length of 2 and then a
        // rest.
        n.length = std::clamp (next - a, 0.25, 2.0);
        n.pitch = pitch;
        n.velocity = 0.9f;
        n.slide = slide;
        n.slice = -1;
        line.push_back (n);

        // The next multiple of 16 beats after a, so a kick on 16 itself belongs to the phrase
        // ending at 32. For a = 14 and next = 16 the note is cut to 1.5 beats and the pickup plays
        // at 15.5, an octave higher. The test against phrase - 0.5 keeps the pickup after its
        // kick.
        const double phrase = std::floor (a / 16.0) * 16.0 + 16.0;
        if (next >= phrase && a < phrase - 0.5 && random.uniform() < 0.5f)
        {
            line.back().length = std::max (0.25, phrase - 0.5 - a);
            Note pickup;
            pickup.start = phrase - 0.5;
            pickup.length = 0.45;
            pickup.pitch = pitch + 12;
            pickup.velocity = 0.85f;
            pickup.slide = true;
            pickup.slice = -1;
            line.push_back (pickup);
        }
    }
    return line;
}

// Needs more pitched eighths than one bar holds. add808 passes the answer on to the texts of the
// track and the message.
bool followsBass (const std::vector<int>& slots)
{
    return std::count_if (slots.begin(), slots.end(), [] (int s) { return s != -1; }) >= fewestHeardSlots;
}

namespace
{
    /** What the 808 plays, as both sentences say it: only what the song really has is named. */
    juce::String whatItPlays (bool bassMode, bool bassLoop, bool ownKicks, const char* comma)
    {
        // comma lets both texts share this wording: remix808 passes "," and gets "plays your
        // bass's notes, on your kick", while message808 passes an empty string and gets it without
        // the comma.
        const juce::String kick = ownKicks ? "your kick" : "a kick pattern of its own";
        if (bassMode)
            return juce::String ("plays your ") + (bassLoop ? "bass loop's" : "bass's") + " notes" + comma + " on " + kick;
        return ownKicks ? "follows your chords and kick" : "follows your chords" + juce::String (comma) + " on " + kick;
    }
} // namespace

juce::String remix808 (bool bassMode, int slides, bool bassLoop, bool ownKicks)
{
    return whatItPlays (bassMode, bassLoop, ownKicks, ",") + ", with " + juce::String (slides) + " slides. swap: another 808";
}

juce::String message808 (bool bassMode, bool bassLoop, bool ownKicks)
{
    auto text = "808 added: it " + whatItPlays (bassMode, bassLoop, ownKicks, "");
    if (bassMode)
        text << (bassLoop ? " (try muting the bass loop)" : " (try muting the bass)");
    return text;
}

void add808 (EditContext& context)
{
    Song copy;
    std::vector<model::TrackInfo> infos;
    bool ok = false;
    // The lock is held just for the copy and the checks, not while stems are read or the part is
    // rendered.
    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            copy = context.openSongCopy();
            ok = !copy.parts.empty() && (int) copy.parts.size() < maxTracks;
            infos = status.trackInfos;
        });
    const auto folder = context.songFolder();
    if (!ok || folder == juce::File())
        return;
    // The count before the new track is added, so it is also the new track's index in the stem
    // name.
    const int tracks = (int) copy.parts.size();
    const auto session = context.session();
    const double rate = session.render.sampleRate;

    // The bass the song plays: every bass track's stem summed into one mono buffer.
    const int bars = songBars (copy);
    std::vector<int> slots;
    bool onlyLoops = true; // every bass heard is a library loop
    if (bars > 0 && copy.bpm > 0.0 && rate > 0.0)
    {
        const double eighth = 30.0 / copy.bpm * rate;
        // At 120 bpm and 48 kHz an eighth is 12000 frames, so 64 bars make 6144000. The limit is
        // applied while the value is still a double, because casting one too large for int is
        // undefined.
        const auto frames = (int) std::min (std::floor (bars * 8 * eighth), (double) std::numeric_limits<int>::max());
        juce::AudioBuffer<float> sum (1, std::max (0, frames));
        sum.clear();
        bool any = false;
        // Parts and infos are matched by index, and infos may be the shorter list.
        for (int i = 0; i < tracks && i < (int) infos.size(); ++i)
        {
            if (!isBassTrack (copy.parts[(size_t) i]) || infos[(size_t) i].file.isEmpty())
                continue;
            const auto stem = readStereo (juce::File (infos[(size_t) i].file), frames / rate);
            const int n = std::min (frames, stem.audio.getNumSamples());
            if (n <= 0)
                continue;
            // Half of each side makes the mono sum. A mono stem adds its one channel twice and so
            // keeps its full level.
            sum.addFrom (0, 0, stem.audio, 0, 0, n, 0.5f);
            sum.addFrom (0, 0, stem.audio, stem.audio.getNumChannels() > 1 ? 1 : 0, 0, n, 0.5f);
            any = true;
            // Stays true when no bass was heard, which has no effect: the texts use it only in
            // bassMode, and that needs heard slots.
            onlyLoops = onlyLoops && copy.parts[(size_t) i].kind == PartKind::libraryLoop;
        }
        if (any)
            slots = bassSlots (sum, rate, copy.bpm, bars * 8);
    }

    const auto kicks = kickBeats (copy);
    // The track count is part of the seed, so adding another 808 to the longer song draws from a
    // different seed.
    const auto seed = (juce::uint32) (session.seed * 17u + (juce::uint32) tracks);
    Rng random (seed);
    const auto chords = kicks.empty() ? std::vector<chords::Chord>() : songChords (copy, infos);
    auto line = line808 (kicks, chords, slots, copy.key, copy.minor, random);
    if (line.empty())
    {
        context.withLock ([] (EditArgs&, Status& status) { status.message = "no beat to follow yet: add drums first"; });
        return;
    }

    const bool bassMode = followsBass (slots);
    // Counted before line is moved into the part.
    const int slides = (int) std::count_if (line.begin(), line.end(), [] (const Note& n) { return n.slide; });
    Part part;
    part.name = "808";
    part.kind = PartKind::bass;
    // describeGenerated in WriteSteps.cpp also labels a bass part with variant 1 as "808".
    part.variant = 1;
    part.notes = std::move (line);
    context.refreshUsable();
    part.candidates = library::oneShotsFor (*context.usable(), copy, true, seed);
    if (!part.candidates.isEmpty())
    {
        part.samplePath = part.candidates[0];
        part.source = sampleSource (part.samplePath);
    }
    else
        part.source = "brakkensol: 808";
    const bool ownKicks =
        std::any_of (copy.parts.begin(), copy.parts.end(),
                     [] (const Part& p)
                     {
                         return p.kind == PartKind::drums &&
                                std::any_of (p.notes.begin(), p.notes.end(), [] (const Note& n) { return n.pitch == drum::kick; });
                     });
    part.remix = remix808 (bassMode, slides, onlyLoops, ownKicks);

    juce::AudioBuffer<float> audio;
    // A failed or empty render ends here, before a file is written.
    if (!context.renderPart (copy, part, session.render, audio) || audio.getNumSamples() == 0)
        return;
    const auto stems = folder.getChildFile (job::stemsFolderName);
    auto stem = stems.getChildFile (job::stemFileName (tracks, "808", "added", context.nextEditNumber()));
    // Takes new edit numbers until the name is free, so an existing stem is never overwritten.
    while (stem.exists())
        stem = stems.getChildFile (job::stemFileName (tracks, "808", "added", context.nextEditNumber()));
    if (!context.writeEditStem (stem, audio, session.render.sampleRate))
        return;

    // The stem is written before the song refers to it. copy and part are moved from here, so
    // nothing after this may read them.
    publishAdded (context, std::move (copy), std::move (part), stem);
    context.withLock ([message = message808 (bassMode, onlyLoops, ownKicks)] (EditArgs&, Status& status) { status.message = message; });
}
} // namespace sv::song::edits

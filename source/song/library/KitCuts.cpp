// A drum loop becomes a kit in three steps: its hits are found and counted per drum sound, the
// strongest hit of each sound is cut (up to the next hit, at most 0.6 s, 0.9 s for an open hat),
// and, when its name or its sound gives a tempo, every hit becomes a note in beats.

#include "song/library/KitCuts.h"

#include "base/AudioIn.h"
#include "base/DrumNotes.h"
#include "base/SafeFile.h"
#include "song/analysis/DrumHits.h"
#include "song/analysis/OneShot.h"
#include "song/files/AppFolder.h"
#include "song/files/LoopAudio.h"
#include "song/files/StemFile.h"
#include "song/library/HitCuts.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

namespace sv::song::inline library
{
namespace
{
    constexpr double minSampleRate = 8000.0;
    constexpr double maxSampleRate = 768000.0; // above any real recording: a damaged or forged header
    constexpr double shortestLoopSeconds = 0.9, longestLoopSeconds = 40.0;
    constexpr int fewestHits = 4;
    constexpr double shortestHitSpanSeconds = 0.6; // first to last hit: a one-shot with a tail is no loop
    constexpr double cutSeconds = 0.6, openHatCutSeconds = 0.9;
    constexpr int shortestCutFrames = 64;
    constexpr int nameCharacters = 40;

    struct KindCount
    {
        float strongest = 0.0f;
        int hits = 0;
    };

    juce::String hex (std::uint64_t value)
    {
        char text[24]{};
        const auto end = std::to_chars (text, text + sizeof (text), value, 16).ptr;
        return juce::String (text, (size_t) (end - text));
    }

    /** The bar a beat position falls in, or false for a position no bar number can hold. */
    bool barOf (double start, int& bar)
    {
        const double b = std::floor (start / 4.0 + 0.000001);
        if (!std::isfinite (b) || std::abs (b) > (double) std::numeric_limits<int>::max() / 8)
            return false;
        bar = (int) b;
        return true;
    }

    /** The first bar of the last section (in song order) that holds bar, or 0. */
    int sectionStartOf (const Song& song, int bar)
    {
        int start = 0;
        for (const auto& section : song.sections)
            if ((juce::int64) section.startBar <= bar && bar < (juce::int64) section.startBar + section.bars)
                start = section.startBar;
        return start;
    }

    struct Remembered
    {
        int note = 0;
        const KitLoop* loop = nullptr;
        int kind = 0;
    };

    void playLoopPattern (Part& part, const Song& song, const Remembered& r)
    {
        const int loopBars = std::max (1, (int) std::floor (r.loop->beats / 4.0));

        std::set<int> bars;
        for (const auto& n : part.notes)
        {
            int bar = 0;
            if (n.pitch == r.note && barOf (n.start, bar))
                bars.insert (bar);
        }
        std::erase_if (part.notes, [&] (const Note& n) { return n.pitch == r.note; });

        for (const int bar : bars)
        {
            const auto fromSection = (juce::int64) bar - sectionStartOf (song, bar);
            const double from = (double) (((fromSection % loopBars) + loopBars) % loopBars) * 4.0;
            for (const auto& hit : r.loop->notes)
            {
                if (hit.pitch != r.kind || hit.start < from || hit.start >= from + 4.0)
                    continue;
                Note n;
                n.start = bar * 4.0 + (hit.start - from);
                n.length = 0.25;
                n.pitch = r.note;
                n.velocity = hit.velocity;
                n.slide = false;
                n.slice = -1;
                part.notes.push_back (n);
            }
        }
    }
} // namespace

KitCuts::KitCuts (juce::File folder, Library::Ears e) : cutFolder (std::move (folder)), ears (std::move (e)) {}

juce::File KitCuts::folder() const
{
    return cutFolder == juce::File() ? sv::song::appFolder().getChildFile (folderName) : cutFolder;
}

juce::String KitCuts::cutFileName (const juce::String& loopPath, juce::int64 frames, int kind)
{
    // The framework's 64-bit string hash, spelled out so the names never change with it.
    std::uint64_t h = 0;
    for (auto p = loopPath.getCharPointer(); !p.isEmpty(); ++p)
        h = h * 101u + (std::uint64_t) *p;

    const auto name = juce::File::createFileWithoutCheckingPath (loopPath).getFileNameWithoutExtension().substring (0, nameCharacters);
    // Sanitised whole: the cut of a name ending in a blank keeps that blank inside its own name.
    return sv::safeFileName (name + " " + hex (h) + "-" + juce::String (frames) + " " + juce::String (kind) + ".wav", "loop.wav", 255);
}

int KitCuts::kindOfNote (int note)
{
    switch (note)
    {
        case drum::kick:
            return drum::kick;
        case drum::snare:
        case drum::clap:
            return drum::snare;
        case drum::closedHat:
            return drum::closedHat;
        case drum::openHat:
            return drum::openHat;
        default:
            return drum::maracas;
    }
}

int KitCuts::cutKindFor (const KitLoop& loop, int note)
{
    const int kind = kindOfNote (note);
    if (loop.cuts.empty())
        return -1;
    if (loop.cuts.count (kind) > 0)
        return kind;
    if (kind == drum::closedHat && loop.cuts.count (drum::openHat) > 0)
        return drum::openHat;
    if (kind == drum::openHat && loop.cuts.count (drum::closedHat) > 0)
        return drum::closedHat;
    if (loop.cuts.count (loop.mainNote) > 0)
        return loop.mainNote;
    return loop.cuts.begin()->first;
}

juce::String KitCuts::loopBehind (const juce::String& cutPath) const
{
    const auto found = sources.find (cutPath);
    return found == sources.end() ? juce::String() : found->second;
}

KitLoop& KitCuts::kitLoopOf (const juce::String& path)
{
    if (const auto found = loops.find (path); found != loops.end())
        return found->second;

    auto& loop = loops[path];
    try
    {
        read (path, loop);
    }
    catch (...)
    {
        // Whatever was filled in stays; a loop that could not be read through stays as far as it got.
    }
    return loop;
}

void KitCuts::read (const juce::String& path, KitLoop& loop)
{
    if (!juce::File::isAbsolutePath (path))
        return;
    const juce::File file (path);

    audioin::Limits limits;
    limits.lowestRate = minSampleRate;
    limits.highestRate = maxSampleRate;
    auto reader = audioin::open (file, limits);
    if (reader == nullptr)
        return;

    const double rate = reader->sampleRate;
    const auto length = reader->lengthInSamples;
    if (length < 1)
        return;
    const double duration = (double) length / rate;
    if (duration < shortestLoopSeconds || duration > longestLoopSeconds)
        return;

    const int frames = (int) length; // at most 40 s at 768 kHz
    juce::AudioBuffer<float> audio;
    if (!audioin::read (*reader, frames, audioin::Layout::stereo, audio))
        return;
    reader.reset();

    const auto hits = slice::findHits (audio, rate);
    if ((int) hits.size() < fewestHits || (hits.back().pos - hits.front().pos) / rate < shortestHitSpanSeconds)
        return;

    // A one-shot's decay is no row of hits: one decaying event is never cut, and neither is a file
    // named as a hit unless listening hears a loop in it.
    {
        std::vector<float> mono ((size_t) frames);
        for (int i = 0; i < frames; ++i)
            mono[(size_t) i] = 0.5f * (audio.getSample (0, i) + audio.getSample (1, i));
        if (isOneDecayingEvent (mono.data(), frames, rate))
            return;
    }
    // The tempo: from the name when its length fits, else by listening.
    LibraryEntry entry;
    entry.kind = SampleKind::unclassified;
    entry.loopKind = LoopKind::none;
    entry.bpm = 0.0;
    entry.key = -1;
    const bool heardLoop =
        Library::checkLabel (file, file.getParentDirectory(), entry, ears) && entry.kind == SampleKind::loop && entry.bpm > 0.0;
    if (!heardLoop && isOneShotKind (Library::parse (file, file.getParentDirectory()).kind))
        return;
    loop.ok = true;

    std::map<int, KindCount> kinds;
    for (const auto& hit : hits)
    {
        auto& k = kinds[hit.note];
        k.strongest = std::max (k.strongest, hit.peak);
        ++k.hits;
    }
    int mostHits = 0;
    for (const auto& [kind, count] : kinds)
        if (count.hits > mostHits)
        {
            mostHits = count.hits;
            loop.mainNote = kind;
        }
    loop.mainShare = (float) mostHits / (float) hits.size();

    const auto into = folder();
    into.createDirectory();
    for (const auto& [kind, count] : kinds)
    {
        const auto index = hitcuts::hitToCut (hits, kind, count.strongest, false);
        const auto cutFile = into.getChildFile (cutFileName (path, length, kind));
        if (!cutFile.existsAsFile())
        {
            const int longest = (int) ((kind == drum::openHat ? openHatCutSeconds : cutSeconds) * rate);
            const int cutLength = hitcuts::cutLength (hits, index, frames, longest);
            if (cutLength < shortestCutFrames)
                continue;
            if (!writeStem (cutFile, hitcuts::fadedCut (audio, hits[index].pos, cutLength, rate), rate))
                continue;
        }
        loop.cuts[kind] = cutFile.getFullPathName();
        sources[cutFile.getFullPathName()] = path;
    }
    audio.setSize (0, 0);

    if (!heardLoop)
        return;
    const double bpm = entry.bpm;
    const double beats = roundHalfAway (duration * bpm / 240.0) * 4.0;
    if (beats < 4.0 || beats > 64.0)
        return;
    loop.beats = beats;

    for (const auto& hit : hits)
    {
        auto n = hitcuts::hitNote (hit, rate, bpm, kinds[hit.note].strongest);
        if (n.start >= beats - 0.05)
            continue;
        n.start = std::max (0.0, n.start);
        loop.notes.push_back (n);
    }
}

bool KitCuts::cutKitLoops (Song& song)
{
    if (song.drumSamples.empty())
        return false;

    bool any = false;
    std::vector<Remembered> remembered;
    std::set<std::pair<juce::String, int>> taken;
    for (auto& [note, path] : song.drumSamples)
    {
        if (note == drum::crash)
            continue;
        const auto& loop = kitLoopOf (path);
        if (!loop.ok)
            continue;

        int kind = kindOfNote (note);
        const bool direct = loop.cuts.count (kind) > 0 || (kind == drum::closedHat && loop.cuts.count (drum::openHat) > 0) ||
                            (kind == drum::openHat && loop.cuts.count (drum::closedHat) > 0);
        if (!direct)
        {
            kind = cutKindFor (loop, note);
            if (kind < 0)
                continue;
        }
        else if (loop.cuts.count (kind) == 0)
        {
            kind = kind == drum::closedHat ? drum::openHat : drum::closedHat; // the other hat stands in
        }

        const auto before = path;
        path = loop.cuts.at (kind);
        any = true; // only a swap counts: a loop none of whose cuts could be written still plays whole

        const bool patternFits = direct || (kind == loop.mainNote && loop.mainShare >= 0.6f);
        if (loop.beats > 0.0 && patternFits && taken.insert ({ before, kind }).second)
            remembered.push_back ({ note, &loop, kind });
    }

    if (!remembered.empty())
    {
        for (auto& part : song.parts)
        {
            if (part.kind != PartKind::drums || !part.kit.empty())
                continue;
            for (const auto& r : remembered)
                playLoopPattern (part, song, r);
            std::stable_sort (part.notes.begin(), part.notes.end(), [] (const Note& a, const Note& b) { return a.start < b.start; });
        }
    }
    return any;
}
} // namespace sv::song::library

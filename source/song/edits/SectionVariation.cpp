/*
 * Changes how one section plays and records the result. varySection edits a copy of the song and
 * marks each part it changed; applyVary renders just the marked parts and writes new stems.
 * keepOutsideSection puts the old audio back around the section, so the edit is heard only there.
 * The song, infos and stem list are replaced together at the end, under the lock, and a failed
 * render or write returns before that.
 */
#include "song/edits/SectionVariation.h"

#include "base/DrumNotes.h"
#include "song/edits/EditHelpers.h"
#include "song/edits/FullMix.h"
#include "song/files/StemFile.h"
#include "song/job/SessionFile.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace sv::song::inline edits
{
namespace
{
    constexpr double edgeSeconds = 0.005; // the cross-fade at each edge of a varied section

    juce::String textOf (const std::string& s)
    {
        return juce::String (juce::CharPointer_UTF8 (s.c_str()));
    }

    // The end is exclusive, so a note right on the border belongs to the following section alone.
    // Bars are four beats long.
    struct Span
    {
        int first = 0, end = 0; // bars [first, end)

        double startBeat() const { return 4.0 * first; }
        double endBeat() const { return 4.0 * end; }
        bool holdsBeat (double beat) const { return beat >= startBeat() && beat < endBeat(); }
    };

    bool leftAlone (const Part& part, const juce::String& lowerName)
    {
        return part.kind == PartKind::transitions || lowerName.contains ("transition");
    }

    // The name counts as well as the kind, because a drum loop can have the kind libraryLoop. The
    // name must already be in lower case, as for the checks around it.
    bool isDrumTrack (const Part& part, const juce::String& lowerName)
    {
        return part.kind == PartKind::drums || lowerName.contains ("drum") || lowerName.contains ("perc");
    }

    bool isBassTrack (const Part& part, const juce::String& lowerName)
    {
        return part.kind == PartKind::bass || lowerName.contains ("bass") || lowerName == "808";
    }

    /** A loop with no per-bar list plays from each of its start bars; the list says so per bar. */
    void fillBarSources (Part& part, int bars)
    {
        // Has to run before an edit, since the edits change loops bar by bar through this list. A
        // list that already exists is kept.
        if (part.kind != PartKind::libraryLoop || !part.barSrc.empty() || part.loopBars < 1)
            return;
        // -1 marks a silent bar. A loop of 2 bars starting at bars 0 and 4 in a song of 6 gives 0
        // 1 -1 -1 0 1.
        part.barSrc.assign ((size_t) std::max (0, bars), -1);
        for (int s : part.loopStartBars)
            for (int k = 0; k < part.loopBars; ++k)
                if (s + k >= 0 && s + k < bars)
                    part.barSrc[(size_t) (s + k)] = k;
    }

    /** Scales the velocity of every note starting in the section; true when there was one. */
    bool scaleVelocities (Part& part, const Span& span, double factor)
    {
        bool any = false;
        for (auto& n : part.notes)
            if (span.holdsBeat (n.start))
            {
                // Capped at full velocity: 0.95 times 1.12 would be 1.064 and becomes 1.
                n.velocity = (float) std::min (1.0, n.velocity * factor);
                any = true;
            }
        return any;
    }

    /** Removes the notes starting in [from, to); true when one was removed. */
    bool removeNotes (Part& part, double from, double to)
    {
        const auto before = part.notes.size();
        // Only the start is tested, so a note that began earlier and rings into the stretch stays.
        std::erase_if (part.notes, [&] (const Note& n) { return n.start >= from && n.start < to; });
        return part.notes.size() != before;
    }

    Note drumHit (double start, double length, int pitch, float velocity)
    {
        return { start, length, pitch, velocity, false, -1 };
    }

    // Loops get their silent bars filled and lose their filters and chops in the section, drum
    // parts gain a crash and steady hats, and notes get louder. The result says whether the part
    // needs a new stem.
    bool hitHarder (Part& part, const Span& span)
    {
        bool marked = false;
        if (part.kind == PartKind::libraryLoop && !part.barSrc.empty() && part.loopBars > 0)
        {
            for (int j = span.first; j < span.end && j < (int) part.barSrc.size(); ++j)
                if (j >= 0 && part.barSrc[(size_t) j] < 0)
                {
                    // The loop is counted from the section's start, not the song's. In a section
                    // from bar 8 with a loop of 4 bars, a silent bar 13 plays loop bar 5 % 4 = 1.
                    part.barSrc[(size_t) j] = (j - span.first) % part.loopBars;
                    marked = true;
                }
            for (int j = span.first; j < span.end; ++j)
                marked = (part.barFilter.erase (j) + part.chop.erase (j) > 0) || marked;
        }

        // Parts that aren't of the drum kind are done after the velocities, which again must be
        // scaled before marked is looked at.
        if (part.kind != PartKind::drums)
            return scaleVelocities (part, span, 1.12) || marked;

        const double start = span.startBeat();
        // A crash within a hundredth of a beat of the section's start counts as there, so it isn't
        // doubled.
        const bool hasCrash = std::any_of (part.notes.begin(), part.notes.end(),
                                           [&] (const Note& n) { return n.pitch == drum::crash && std::abs (n.start - start) <= 0.01; });
        if (!hasCrash)
            part.notes.push_back (drumHit (start, 1.0, drum::crash, 0.9f));

        std::set<long long> takenSlots; // half beats
        // Starts are rounded to the nearest half beat, so a hat played slightly late still holds
        // its slot: 8.52 becomes slot 17, and no second hat is added at 8.5.
        for (auto& n : part.notes)
            if ((n.pitch == drum::closedHat || n.pitch == drum::openHat) && span.holdsBeat (n.start))
                takenSlots.insert (std::llround (2.0 * n.start));
        for (double c = start; c < span.endBeat(); c += 0.5)
            if (!takenSlots.contains (std::llround (2.0 * c)))
            {
                const bool onBeat = c - std::floor (c) < 0.01;
                part.notes.push_back (drumHit (c, 0.25, drum::closedHat, onBeat ? 0.75f : 0.55f));
            }

        // Runs after the new hits are added, so they are raised too: the crash goes from 0.9 to
        // 0.99 and a hat on the beat from 0.75 to 0.825.
        scaleVelocities (part, span, 1.1);
        return true;
    }

    // Drums and bass drop out, other loops play through a filter that opens, and the remaining
    // parts play their notes at three quarters of the velocity.
    bool breakdown (Part& part, const Span& span, bool drumOrBass)
    {
        if (drumOrBass)
        {
            bool marked = false;
            // A part without a per-bar list skips this loop and only loses its notes.
            for (int j = std::max (0, span.first); j < span.end && j < (int) part.barSrc.size(); ++j)
                if (part.barSrc[(size_t) j] >= 0)
                {
                    part.barSrc[(size_t) j] = -1;
                    marked = true;
                }
            return removeNotes (part, span.startBeat(), span.endBeat()) || marked;
        }

        if (part.kind == PartKind::libraryLoop && !part.barSrc.empty())
        {
            // The filter opens across the section from 0.22 and is fully open again after it.
            const int bars = std::max (1, span.end - span.first);
            // Over four bars the values are 0.22, 0.415, 0.61 and 0.805.
            for (int j = span.first; j < span.end; ++j)
                part.barFilter[j] = (float) ((j - span.first) * 0.78 / bars + 0.22);
            part.barFilter[span.end] = 1.0f;
            return true;
        }
        return scaleVelocities (part, span, 0.75);
    }

    // Loops get a rising filter, drum parts a snare roll, and other parts simply fall quiet for
    // the last beat. A part with nothing to remove there returns false and keeps its stem.
    bool build (Part& part, const Span& span)
    {
        // One bar when the section is no longer than that, otherwise two, so the build never
        // reaches back into the section before.
        const int n = std::min (span.end - span.first, 2); // the build covers the last n bars
        const int w = span.end - n;
        const double lastBeat = span.endBeat() - 1.0;

        if (part.kind == PartKind::libraryLoop && !part.barSrc.empty())
        {
            // Two bars get 0.35 and 0.675; a single bar gets 0.35.
            for (int j = w; j < span.end; ++j)
                part.barFilter[j] = (float) ((n + j - span.end) * 0.65 / n + 0.35);
            part.barFilter[span.end] = 1.0f;
            part.gap.insert (span.end - 1);
            return true;
        }

        if (part.kind != PartKind::drums)
            return removeNotes (part, lastBeat, span.endBeat());

        // Clears the whole last beat for every drum. The roll stops short of it, which leaves a
        // rest before the next section. The result isn't needed, as the part counts as changed
        // either way.
        removeNotes (part, lastBeat, span.endBeat());
        // A snare roll over the last bars, in eighths and then sixteenths, rising to the last beat.
        const double e = 4.0 * w, l = lastBeat;
        constexpr double epsilon = 0.000001;
        // The loop below writes before it tests, so an empty stretch has to be kept out here.
        if (l - epsilon > e)
        {
            // Halfway the steps shrink from 0.5 to 0.25 beats. For bars 2 and 3 the roll runs from
            // beat 8 towards 15: eighths up to 11.5, then sixteenths to 14.75, with velocity
            // growing from 0.45 to about 0.93.
            const double h = e + (l - e) * 0.5;
            double g = e;
            do
            {
                part.notes.push_back (drumHit (g, 0.2, drum::snare, (float) ((g - e) / std::max (1.0, l - e) * 0.5 + 0.45)));
                g += g < h ? 0.5 : 0.25;
            } while (g < l - epsilon);
        }
        return true;
    }

    const char* wordOf (VaryKind kind)
    {
        switch (kind)
        {
            case VaryKind::hitHarder:
                return "hits harder";
            case VaryKind::breakdown:
                return "is a breakdown";
            case VaryKind::build:
                return "builds into what comes next";
        }
        return "";
    }
} // namespace

void keepOutsideSection (juce::AudioBuffer<float>& fresh, const juce::AudioBuffer<float>& old, juce::int64 start, juce::int64 end, int fade)
{
    const int length = fresh.getNumSamples();
    // Samples are matched by index, so with a different length or channel count the fresh audio is
    // left entirely as rendered.
    if (old.getNumSamples() != length || old.getNumChannels() != fresh.getNumChannels() || length == 0)
        return;
    const auto first = (int) std::clamp<juce::int64> (start, 0, length);
    // Clamped from first upwards, so last can't fall below it even if the end lies before the
    // start.
    const auto last = (int) std::clamp<juce::int64> (end, first, length);

    // The loudness of both versions is compared outside the section only, because inside it the
    // music is meant to differ.
    double oldSum = 0.0, freshSum = 0.0;
    for (int ch = 0; ch < fresh.getNumChannels(); ++ch)
    {
        const float* a = old.getReadPointer (ch);
        const float* b = fresh.getReadPointer (ch);
        for (int i = 0; i < length; ++i)
            if (i < first || i >= last)
            {
                oldSum += (double) a[i] * a[i];
                freshSum += (double) b[i] * b[i];
            }
    }
    // If either version is practically silent out there, the ratio would mean nothing or divide by
    // zero, so the level stays at 1.
    const bool bothSound = oldSum > 1e-9 && freshSum > 1e-9;
    // The sums are energies, hence the root: an old sum four times the fresh one gives a factor of
    // 2.
    const auto level = bothSound ? (float) std::sqrt (oldSum / freshSum) : 1.0f;

    // At most half the section, so the fades at the two edges don't overlap in a short one.
    const int edge = std::clamp (fade, 0, (last - first) / 2);
    for (int ch = 0; ch < fresh.getNumChannels(); ++ch)
    {
        const float* a = old.getReadPointer (ch);
        float* b = fresh.getWritePointer (ch);
        for (int i = 0; i < length; ++i)
        {
            if (i < first || i >= last)
            {
                b[i] = a[i];
                continue;
            }
            const int in = std::min (i - first + 1, last - i); // 1 at either edge, rising inwards
            // Both fades lie inside the section. With an edge of 240 samples the first one takes
            // 1/241 of the fresh audio, and from the 241st on it is fresh audio alone.
            const float w = in > edge ? 1.0f : (float) in / (float) (edge + 1);
            b[i] = w * level * b[i] + (1.0f - w) * a[i];
        }
    }
}

Variation varySection (const Song& song, int section, VaryKind kind)
{
    Variation v;
    // The kind may be cast from a stored number, as applyVary does, so a value outside the three
    // is possible and yields an invalid variation.
    const bool knownKind = kind == VaryKind::hitHarder || kind == VaryKind::breakdown || kind == VaryKind::build;
    if (section < 0 || section >= (int) song.sections.size() || !knownKind)
        return v;

    v.valid = true;
    v.song = song;
    v.marked.assign (song.parts.size(), false);

    // Refers to the copy inside v, so the energy set at the end lands in the new song and the
    // input stays untouched.
    auto& sec = v.song.sections[(size_t) section];
    const Span span{ sec.startBar, sec.startBar + sec.bars };
    const int bars = songBars (v.song.sections);

    for (size_t i = 0; i < v.song.parts.size(); ++i)
    {
        auto& part = v.song.parts[i];
        const auto lowerName = textOf (part.name).toLowerCase();
        if (leftAlone (part, lowerName))
            continue;

        v.word = wordOf (kind);
        fillBarSources (part, bars);
        switch (kind)
        {
            case VaryKind::hitHarder:
                v.marked[i] = hitHarder (part, span);
                break;
            case VaryKind::breakdown:
                v.marked[i] = breakdown (part, span, isDrumTrack (part, lowerName) || isBassTrack (part, lowerName));
                break;
            case VaryKind::build:
                v.marked[i] = build (part, span);
                break;
        }
        // The edits append their hits at the end of the list. Sorting restores the order by start,
        // and its stability keeps notes that start together in their former order.
        std::stable_sort (part.notes.begin(), part.notes.end(), [] (const Note& a, const Note& b) { return a.start < b.start; });
    }

    // Energy stays at or below 1 when hitting harder and at or above 0.15 in a breakdown; a build
    // leaves it alone.
    if (kind == VaryKind::hitHarder)
        sec.energy = std::min (1.0f, sec.energy + 0.15f);
    else if (kind == VaryKind::breakdown)
        sec.energy = std::max (0.15f, sec.energy - 0.3f);
    return v;
}

void applyVary (EditContext& context)
{
    int section = -1;
    VaryKind kind = VaryKind::hitHarder;
    Song song;
    std::vector<TrackInfo> infos;
    // Request, song and infos are copied in one go under the lock, so they belong together, and
    // the long rendering runs without holding it.
    context.withLock (
        [&] (EditArgs& args, Status& status)
        {
            section = args.varyArgs[0];
            kind = (VaryKind) args.varyArgs[1];
            song = context.openSongCopy();
            infos = status.trackInfos;
        });

    auto v = varySection (song, section, kind);
    const auto folder = context.songFolder();
    if (!v.valid || folder == juce::File())
        return;
    // Entries are written by part index below, so there must be at least one for each part.
    if (infos.size() < v.song.parts.size())
        infos.resize (v.song.parts.size());

    const auto sectionName = textOf (v.song.sections[(size_t) section].name);
    const auto& varied = v.song.sections[(size_t) section];
    const Span span{ varied.startBar, varied.startBar + varied.bars };
    const auto settings = context.session().render;
    // At 120 bpm and 48000 Hz a bar is 96000 samples. A tempo that isn't positive gives 0 instead
    // of a division by it.
    const double samplesPerBar = v.song.bpm > 0.0 ? 4.0 * 60.0 / v.song.bpm * settings.sampleRate : 0.0;
    const auto stems = folder.getChildFile (job::stemsFolderName);
    const int count = (int) std::count (v.marked.begin(), v.marked.end(), true);
    std::vector<std::pair<size_t, juce::File>> written;
    int done = 0;
    for (size_t i = 0; i < v.song.parts.size(); ++i)
    {
        // Unmarked parts keep the stem and info they have.
        if (!v.marked[i])
            continue;
        // A half-done variation is never published: its notes would not match the older stems.
        if (context.shouldExit())
            return;
        const auto& part = v.song.parts[i];
        const auto name = textOf (part.name);
        context.withLock (
            [&] (EditArgs&, Status& status) {
                status.message =
                    sectionName + ": recording " + name + " (" + juce::String (++done) + " of " + juce::String (count) + ")...";
            });

        juce::AudioBuffer<float> audio;
        if (!context.renderPart (v.song, part, settings, audio) || audio.getNumSamples() == 0)
            return;
        // only the section's bars change: the rest of the stem stays as it was, sample for sample
        if (infos[i].file.isNotEmpty())
        {
            // Asks for a second more than the fresh audio lasts, so a longer old stem isn't
            // trimmed to an equal length by the read and taken for a match.
            const auto old = readStereo (juce::File (infos[i].file), (double) audio.getNumSamples() / settings.sampleRate + 1.0);
            // At another sample rate the same index is another moment, so the old audio can't be
            // mixed in and the fresh stem is used whole.
            if (old.sampleRate == settings.sampleRate)
                keepOutsideSection (audio, old.audio, (juce::int64) (span.first * samplesPerBar), (juce::int64) (span.end * samplesPerBar),
                                    (int) (settings.sampleRate * edgeSeconds));
        }
        // A name already on disk (a counter rebuilt short, files copied in) takes the next number.
        auto stem = stems.getChildFile (job::stemFileName ((int) i, name, "edit", context.nextEditNumber()));
        while (stem.exists())
            stem = stems.getChildFile (job::stemFileName ((int) i, name, "edit", context.nextEditNumber()));
        if (!context.writeEditStem (stem, audio, settings.sampleRate))
            return;
        // The info now describes the new stem. The pair is remembered so that the shared stem list
        // changes only at the end.
        infos[i] = context.describeTrack (part, stem, v.song);
        written.emplace_back (i, stem);
    }

    // Comes after the loop, when infos names every new stem, and before publishing moves the song
    // and infos away.
    rebuildFullMix (context, v.song, infos);

    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            // The shared list may be shorter than the song's parts, so an index beyond it is
            // skipped.
            for (auto& [track, stem] : written)
                if (track < status.rendered.stems.size())
                    status.rendered.stems[track] = stem;
            status.message = sectionName + " " + v.word;
            context.publish (std::move (v.song), std::move (infos));
        });
}
} // namespace sv::song::edits

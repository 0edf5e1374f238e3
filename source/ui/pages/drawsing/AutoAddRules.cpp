/*
 * Turns one helper snapshot and the open song into a Plan, and works out the curves, sample counts
 * and gains for fitting a take. plan reads each job's tag through parseTag, then looks up the
 * job's version keys among the collected, fetched and requested ones to choose between fitting,
 * fetching and waiting. It changes none of those sets, so a caller must record the key of each
 * step it acts on or the next call returns that step again. The functions after plan keep no state
 * and depend only on their arguments.
 */
#include "ui/pages/drawsing/AutoAddRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ai::collect
{
namespace
{
    constexpr int statusErrorLength = 120;
    constexpr double slowestTempo = 40.0;

    juce::StringArray fieldsOf (const juce::String& tag)
    {
        // No quoting, empty fields kept: "drawn||x" has three.
        juce::StringArray fields;
        int from = 0;
        for (int bar = tag.indexOfChar ('|'); bar >= 0; bar = tag.indexOfChar (from, '|'))
        {
            fields.add (tag.substring (from, bar));
            from = bar + 1;
        }
        fields.add (tag.substring (from));
        return fields;
    }

    double sectionSeconds (const sv::song::Song& song, const juce::String& name)
    {
        // The name must match exactly, and the search runs from the end, so the last of several
        // equal names wins. A bar is four beats of 60 / bpm seconds: 8 bars at 120 bpm last 16 s.
        // At 0 bpm the floor of 40 makes them 48 s instead of dividing by zero.
        const auto wanted = name.toStdString();
        for (auto it = song.sections.rbegin(); it != song.sections.rend(); ++it)
            if (it->name == wanted)
                return it->bars * 240.0 / std::max (song.bpm, slowestTempo);
        return 0.0;
    }

    bool unfinished (const juce::String& state)
    {
        return state == "queued" || state == "running";
    }
} // namespace

std::optional<DrawnTag> parseTag (const juce::String& tag)
{
    const auto fields = fieldsOf (tag);
    if (fields.size() < 3 || fields[0] != "drawn")
        return std::nullopt;

    DrawnTag drawn;
    drawn.fields = fields.size();
    // Text without a number reads as 0. An infinite value passes max, so it needs its own check
    // below.
    drawn.start = std::max (0.0, fields[1].getDoubleValue());
    if (!std::isfinite (drawn.start))
        drawn.start = 0.0;
    if (fields.size() == 3)
        drawn.name = fields[2];
    else
    {
        // The token is always last, so a section name holding "|" keeps it whole.
        drawn.token = fields[fields.size() - 1];
        // "drawn|8|Verse|B|tok" has five fields: fields 2 and 3 join again as "Verse|B" and field
        // 4 is the token.
        juce::StringArray name;
        for (int i = 2; i < fields.size() - 1; ++i)
            name.add (fields[i]);
        drawn.name = name.joinIntoString ("|");
    }
    return drawn;
}

juce::String versionKey (const juce::String& job, int version)
{
    return job + "/" + juce::String (version);
}

juce::String downloadName (const juce::String& job, int version)
{
    return "drawn " + job + " " + juce::String (version) + ".wav";
}

juce::String resultName (const juce::String& job, int version)
{
    // The whole id: two jobs sharing their first characters never overwrite each other's take.
    return "drawn v" + juce::String (version) + " " + job + ".wav";
}

Plan plan (const sv::voice::Snapshot& snapshot, const sv::song::Song& song, const std::set<juce::String>& collected,
           const std::set<juce::String>& requested)
{
    Plan out;
    if (snapshot.jobs.empty() || snapshot.tags.empty())
        return out;

    // Stays true until a job with a valid drawn tag has been seen, so that job alone sets the
    // status line; jobs skipped above it don't count.
    bool first = true;
    for (const auto& job : snapshot.jobs)
    {
        const auto tagged = snapshot.tags.find (job.id);
        if (tagged == snapshot.tags.end())
            continue;
        const auto tag = parseTag (tagged->second);
        if (!tag)
            continue;

        const bool done = job.state == "done";
        // A done job keeps its lane until version 1 is collected; its other versions don't hold
        // the lane.
        if (unfinished (job.state) || (done && collected.count (versionKey (job.id, 1)) == 0))
        {
            if (const double length = sectionSeconds (song, tag->name); length > 0.0)
            {
                auto label = juce::String ("singing your melody");
                if (job.note.isNotEmpty())
                    label << juce::String::fromUTF8 ("  \xc2\xb7  ") << job.note;
                out.lanes.push_back ({ tag->start, length, label });
            }
        }

        if (first)
        {
            if (unfinished (job.state))
                out.status = "Singing your melody: " + (job.note.isNotEmpty() ? job.note : juce::String ("starting")) + "...";
            else if (job.state == "error")
                out.status = "Your melody didn't work: " + job.error.substring (0, statusErrorLength);
        }
        first = false;

        if (!done)
            continue;
        // A done job without results starts at false, so its merge record is kept.
        bool allCollected = !job.results.empty();
        for (const auto& result : job.results)
        {
            const auto key = versionKey (job.id, result.n);
            if (collected.count (key) > 0)
                continue;
            // A fit step leaves allCollected true because its key counts as collected from this
            // tick. The token can therefore reach mergesDone in the same plan as the fit, and the
            // merge record must be read for the fit before it is dropped.
            if (snapshot.fetched.count (key) > 0)
                out.steps.push_back ({ Step::Kind::fit, job.id, result.n, *tag });
            else
            {
                allCollected = false;
                if (requested.count (key) == 0)
                    out.steps.push_back ({ Step::Kind::fetch, job.id, result.n, *tag });
            }
        }
        if (allCollected && tag->token.isNotEmpty())
            out.mergesDone.addIfNotAlreadyThere (tag->token);
    }
    return out;
}

//==================================================================================================

bool bends (const std::vector<sv::song::stack::Bend>& list)
{
    return std::any_of (list.begin(), list.end(), [] (const auto& b) { return b.vibrato > 0.0f || std::abs (b.slide) > 0.01f; });
}

int curveHop (double rate)
{
    // 44100 Hz gives 220 samples; 8000 Hz gives 40, raised to 64.
    const int hop = (int) (0.005 * rate);
    return hop <= 64 ? 64 : hop;
}

std::vector<float> bendCurve (const std::vector<sv::song::stack::Bend>& list, int samples, double rate, int hop)
{
    std::vector<float> curve ((size_t) (std::max (samples, 0) / std::max (hop, 1)) + 2, 0.0f);
    if (!(rate > 0.0) || hop <= 0)
        return curve;

    constexpr double twoPi = 6.283185307179586;
    for (const auto& bend : list)
    {
        const bool slides = std::abs (bend.slide) > 0.01f;
        const bool wobbles = bend.vibrato > 0.0f;
        if ((!slides && !wobbles) || !std::isfinite (bend.start) || !std::isfinite (bend.end))
            continue;
        // A 0.4 s note slides for 0.18 s and starts its vibrato after 0.1 s. The floor of 0.05
        // keeps w above 0 for the division below.
        const double d = std::max (bend.end - bend.start, 0.05);
        const double w = std::min (0.5 * d, 0.18); // the slide lands within this
        const double u = std::min (0.25 * d, 0.3); // the vibrato waits this long
        // Only the entries whose time lies in [start, end).
        const auto firstEntry = (size_t) std::max (0.0, std::ceil (bend.start * rate / hop));
        for (size_t k = firstEntry; k < curve.size(); ++k)
        {
            const double t = (double) k * hop / rate;
            if (t >= bend.end)
                break;
            // Rounding in firstEntry can land one entry early, so the start is checked again.
            if (t < bend.start)
                continue;
            const double x = t - bend.start;
            double shift = 0.0;
            // The slide starts at its full offset and eases to 0 at w: a slide of 2 semitones is
            // down to 0.5 halfway. Overlapping bends add up in the curve.
            if (slides && x < w)
                shift += bend.slide * (1.0 - x / w) * (1.0 - x / w);
            if (wobbles && x > u) // 5.5 Hz, up to 0.45 semitones, faded in over 0.25 s
                shift += bend.vibrato * 0.45 * std::min (4.0 * (x - u), 1.0) * std::sin (twoPi * 5.5 * (x - u));
            curve[k] += (float) shift;
        }
    }
    return curve;
}

juce::int64 leadIn (double start)
{
    return std::isfinite (start) && start > 0.0 ? (juce::int64) std::llround (start * 48000.0) : 0;
}

juce::int64 placedLength (juce::int64 samples, double rate)
{
    // Rounds down: 100 samples at 44.1 kHz become 108, not 109.
    return rate > 0.0 ? (juce::int64) std::floor ((double) samples * 48000.0 / rate) : 0;
}

float mergeGain (juce::int64 j, juce::int64 s, juce::int64 e, juce::int64 f)
{
    if (f <= 0)
        return 1.0f;
    // With s 0, e 1000 and f 100, samples 50 and 950 both get 0.5. A span shorter than two fades
    // never reaches 1.
    const double in = (double) (j - s) / (double) f, out = (double) (e - j) / (double) f;
    return (float) std::clamp (std::min ({ in, out, 1.0 }), 0.0, 1.0);
}
} // namespace sv::ai::collect

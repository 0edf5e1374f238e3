/*
 * Condenses hop measurements into one record per bar and cuts the row of bars into named sections.
 * Bar chroma is scaled to unit length before it is matched against chord templates, and the
 * resulting records are the sole input of the section step. There, chroma and relative loudness
 * form a feature per bar, jumps in the features give the cuts, and the segments between cuts are
 * grouped by likeness. Naming comes last because it needs the groups, the chorus group and the
 * mean energy. Nothing is kept between calls.
 */
#include "song/analysis/RefSections.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline analysis
{
namespace
{
    using Feature = std::array<float, 13>; // 12 chroma values and 1.5 x relative loudness

    constexpr float templateLength = 1.5652477f; // length of the triad template (1, 0.8, 0.9)

    // A run of bars between two cuts, with the means of its bars' energy and features; group stays
    // -1 until the grouping step has reached it.
    struct Segment
    {
        int startBar = 0;
        int bars = 0;
        float energy = 0.0f;
        Feature feature{};
        int group = -1;
    };

    float squaredDistance (const Feature& a, const Feature& b)
    {
        float d = 0.0f;
        for (size_t i = 0; i < a.size(); ++i)
            d += (a[i] - b[i]) * (a[i] - b[i]);
        return d;
    }

    // Checkerboard novelty at the start of each bar: high where the 4 bars before differ from the 4 after.
    std::vector<float> novelty (const std::vector<Feature>& f)
    {
        const int nb = (int) f.size();
        std::vector<float> nov ((size_t) nb, 0.0f);
        // The 4 bars on both sides must exist, so the first and last bars keep zero, and with
        // fewer than 8 bars the whole curve is zero.
        for (int b = 4; b <= std::max (4, nb - 4) && b + 3 < nb; ++b)
        {
            double sum = 0.0;
            for (int i = -4; i < 4; ++i)
                for (int j = -4; j < 4; ++j)
                {
                    // Pairs on the same side of b add their similarity and pairs across b subtract
                    // it. Unchanging music cancels to 0 (32 pairs against 32), while two uniform
                    // but very different halves come close to 32.
                    const double sign = (i < 0) == (j < 0) ? 1.0 : -1.0;
                    sum += sign * std::exp (-2.0 * squaredDistance (f[(size_t) (b + i)], f[(size_t) (b + j)]));
                }
            nov[(size_t) b] = (float) sum;
        }
        return nov;
    }

    // Turns novelty into ascending start bars, the first being 0. The curve must not be empty, as
    // its maximum is read.
    std::vector<int> boundaries (const std::vector<float>& nov)
    {
        const int nb = (int) nov.size();
        // The threshold follows the song's own strongest change. The tiny floor keeps it above
        // zero, so a flat zero curve yields no cuts.
        const float threshold = 0.35f * std::max (1.0e-9f, *std::max_element (nov.begin(), nov.end()));
        std::vector<int> found{ 0 };
        for (int off = 4; off < nb - 3; off += 4)
        {
            // Cuts sit on multiples of 4 bars; a change one bar off still counts at 0.8 and is
            // pulled onto that grid.
            const float strength = std::max ({ nov[(size_t) off], 0.8f * nov[(size_t) off - 1], 0.8f * nov[(size_t) off + 1] });
            if (strength > threshold && off - found.back() >= 4)
                found.push_back (off);
        }

        // Drop boundaries too close to the next; split long stretches every 16 bars.
        std::vector<int> kept;
        for (size_t i = 0; i < found.size(); ++i)
        {
            const int next = i + 1 < found.size() ? found[i + 1] : nb;
            if (!kept.empty() && next - found[i] < 4)
                continue;
            kept.push_back (found[i]);
            // The rest after an extra cut must be at least 8 bars: 40 bars are cut at 16 and 32,
            // but 36 bars at 16 alone, leaving 20.
            for (int extra = found[i] + 16; next - extra >= 8; extra += 16)
                kept.push_back (extra);
        }
        return kept;
    }

    // The first matching rule wins, so a short, quiet opening is an intro even if it belongs to
    // the chorus group.
    const char* labelFor (const std::vector<Segment>& segments, size_t index, int chorusGroup, float meanEnergy)
    {
        const auto& s = segments[index];
        const size_t n = segments.size();
        if (index == 0 && s.energy < meanEnergy && s.bars < 9)
            return "intro";
        if (index == n - 1 && s.energy < meanEnergy)
            return "outro";
        if (s.group == chorusGroup)
            return "chorus";
        if (index + 1 < n && segments[index + 1].group == chorusGroup && s.bars < 5)
            return "pre-chorus";
        if (index > n / 2)
        {
            const auto sharing = std::count_if (segments.begin(), segments.end(), [&] (const Segment& o) { return o.group == s.group; });
            // The count includes the segment itself, so 1 means that its group has no other
            // member.
            return sharing == 1 ? "bridge" : "verse";
        }
        return "verse";
    }
} // namespace

void chooseChord (const Chroma& c, int& root, bool& minor)
{
    root = -1;
    minor = false;
    // Starting at 0.5 with strict comparisons leaves root at -1 for weak or silent chroma; on a
    // tie the lower root wins, and major before minor.
    float best = 0.5f;
    for (int r = 0; r < 12; ++r)
    {
        auto at = [&] (int offset) { return c[(size_t) ((r + offset) % 12)]; };
        // For unit-length chroma, dividing by the template's length gives the cosine of the angle
        // between the two. Three equal triad notes of 0.577 score 2.7 * 0.577 / 1.565, about
        // 0.996.
        const float major = (at (0) + 0.8f * at (4) + 0.9f * at (7)) / templateLength;
        if (major > best)
        {
            best = major;
            root = r;
            minor = false;
        }
        const float minorScore = (at (0) + 0.8f * at (3) + 0.9f * at (7)) / templateLength;
        if (minorScore > best)
        {
            best = minorScore;
            root = r;
            minor = true;
        }
    }
}

std::vector<BarRecord> readBars (const HopFeatures& hops, double downbeat, double bar, int bars)
{
    std::vector<BarRecord> records ((size_t) std::max (0, bars));
    for (int b = 0; b < bars; ++b)
    {
        auto& rec = records[(size_t) b];
        // Both ends are truncated the same way, so bars meet without gap or overlap: downbeat 10
        // and bar 86.13 give hops 10 to 95, then 96 to 181. Clamping can leave a bar empty, hence
        // the divisor of at least 1 below.
        const int from = std::max (0, (int) (b * bar + downbeat));
        const int to = std::min ((int) ((b + 1) * bar + downbeat), hops.hops);
        double rmsSum = 0.0;
        for (int h = from; h < to; ++h)
        {
            rmsSum += hops.rms[h];
            for (size_t pc = 0; pc < 12; ++pc)
                rec.chroma[pc] += hops.chroma[h][pc];
        }
        rec.rms = (float) (rmsSum / std::max (to - from, 1));
        // The small start value avoids a division by zero, so a silent bar keeps zero chroma.
        double norm = 1.0e-9;
        for (float v : rec.chroma)
            norm += (double) v * v;
        const auto scale = (float) (1.0 / std::sqrt (norm));
        for (auto& v : rec.chroma)
            v *= scale;
        chooseChord (rec.chroma, rec.chordRoot, rec.chordMinor);
    }
    return records;
}

std::vector<RefSection> findSections (const std::vector<BarRecord>& bars)
{
    const int nb = (int) bars.size();
    if (nb < 1)
        return {};

    // Loudness is taken relative to the loudest bar, so the recording's overall level does not
    // affect cuts or labels.
    float maxRms = 1.0e-9f;
    for (const auto& b : bars)
        maxRms = std::max (maxRms, b.rms);

    std::vector<Feature> features ((size_t) nb);
    for (size_t b = 0; b < (size_t) nb; ++b)
    {
        std::copy (bars[b].chroma.begin(), bars[b].chroma.end(), features[b].begin());
        features[b][12] = 1.5f * bars[b].rms / maxRms;
    }

    const auto cuts = boundaries (novelty (features));
    std::vector<Segment> segments;
    for (size_t i = 0; i < cuts.size(); ++i)
    {
        Segment s;
        s.startBar = cuts[i];
        s.bars = (i + 1 < cuts.size() ? cuts[i + 1] : nb) - cuts[i];
        for (int b = s.startBar; b < s.startBar + s.bars; ++b)
        {
            s.energy += bars[(size_t) b].rms / maxRms;
            for (size_t pc = 0; pc < 12; ++pc)
                s.feature[pc] += bars[(size_t) b].chroma[pc];
        }
        s.energy /= (float) s.bars;
        for (size_t pc = 0; pc < 12; ++pc)
            s.feature[pc] /= (float) s.bars;
        s.feature[12] = 1.5f * s.energy;
        segments.push_back (s);
    }

    // Repeats: a segment joins the group of the first earlier segment that sounds alike.
    int groups = 0;
    for (size_t i = 0; i < segments.size(); ++i)
    {
        // Comparing with every earlier segment lets likeness chain: a third segment may join
        // through the second without resembling the first. With equal chroma, an energy difference
        // of 0.14 still matches ((1.5 * 0.14)^2 = 0.044), while 0.15 does not (0.051).
        for (size_t j = 0; j < i && segments[i].group < 0; ++j)
            if (squaredDistance (segments[i].feature, segments[j].feature) < 0.05f)
                segments[i].group = segments[j].group;
        if (segments[i].group < 0)
            segments[i].group = groups++;
    }

    // The chorus is the loudest group, with a bonus for coming back.
    int chorusGroup = -1;
    float bestValue = -1.0f;
    float meanEnergy = 0.0f;
    for (const auto& s : segments)
        meanEnergy += s.energy / (float) segments.size();
    for (int g = 0; g < groups; ++g)
    {
        float sum = 0.0f;
        int members = 0;
        for (const auto& s : segments)
            if (s.group == g)
            {
                sum += s.energy;
                ++members;
            }
        // Every group has at least the segment that opened it, so members is not zero. A group
        // heard twice at 0.7 scores 0.95 and beats a single one at 0.9; on a tie the earlier group
        // stays.
        const float value = sum / (float) members + (members > 1 ? 0.25f : 0.0f);
        if (value > bestValue)
        {
            bestValue = value;
            chorusGroup = g;
        }
    }

    std::vector<RefSection> sections;
    for (size_t i = 0; i < segments.size(); ++i)
    {
        RefSection section;
        section.name = labelFor (segments, i, chorusGroup, meanEnergy);
        section.startBar = segments[i].startBar;
        section.bars = segments[i].bars;
        section.energy = segments[i].energy;
        // One chord entry per bar, in step with startBar; the outro merge below has to keep that
        // match.
        for (int b = section.startBar; b < section.startBar + section.bars; ++b)
        {
            section.chordRoots.push_back (bars[(size_t) b].chordRoot);
            section.chordMinor.push_back (bars[(size_t) b].chordMinor);
        }
        sections.push_back (std::move (section));
    }

    // A short non-chorus section before the outro belongs to it.
    if (sections.size() >= 2)
    {
        auto& last = sections.back();
        auto& before = sections[sections.size() - 2];
        if (last.name == "outro" && before.bars <= 4 && before.name != "chorus")
        {
            // The last section must be copied over before pop_back, which ends the life of what
            // last refers to. Energy is the plain mean of the two, whatever their lengths.
            before.name = "outro";
            before.bars += last.bars;
            before.energy = (before.energy + last.energy) / 2.0f;
            before.chordRoots.insert (before.chordRoots.end(), last.chordRoots.begin(), last.chordRoots.end());
            before.chordMinor.insert (before.chordMinor.end(), last.chordMinor.begin(), last.chordMinor.end());
            sections.pop_back();
        }
    }
    return sections;
}
} // namespace sv::song::analysis

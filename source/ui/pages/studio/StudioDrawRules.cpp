/*
 * Computes what the studio view draws, as texts, colours, widths, clip spans and waveform columns,
 * from the values passed in. Notes are measured in beats, clips in ticks (256 a beat, 1024 a bar)
 * and the envelope functions in bars. midiClips and audioClips clear the caller's vector and fill
 * it with spans whose end is exclusive. For waveforms, framesPerBar gives the size of a bar, and
 * envelopeIndex turns bars into envelope points for sectionMean and columnRange.
 */
#include "ui/pages/studio/StudioDrawRules.h"
#include "ui/pages/studio/StudioViewRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::studio
{
namespace
{
    constexpr int barTicks = 1024;
    constexpr int beatTicks = 256;
    constexpr double mostBars = 1 << 20; // keeps a bar's ticks inside an int whatever a note says

    /** A count of beats: no decimals when whole, two otherwise. */
    juce::String beatsText (double beats)
    {
        return beats == std::floor (beats) ? juce::String ((int) beats) : juce::String (beats, 2);
    }

    // Four beats make a bar. The clamp comes before the cast, since converting a double that does
    // not fit an int is undefined.
    int barOf (double beats)
    {
        return (int) std::clamp (beats / 4.0, -mostBars, mostBars);
    }
} // namespace

juce::Colour alphaOf (juce::Colour c, float a)
{
    // Limited before the narrowing cast: an alpha of 1.2 would be 306 and wrap to 50.
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (a * 255.0f)));
}

juce::Colour trackColour (std::uint32_t colour, juce::Colour accent)
{
    // 0 means no colour of its own. For other values the stored alpha is ignored and the result is
    // opaque.
    return colour == 0 ? accent.brighter (0.15f) : juce::Colour (0xff000000 | (colour & 0xffffff));
}

int labelStep (double pixelsPerBar)
{
    if (pixelsPerBar >= 44.0)
        return 1;
    // Doubles the step until labels are at least 44 px apart: at 10 px a bar, 4 gives 40 and 8
    // gives 80, so the answer is 8. Narrower bars than the loop can serve get 64.
    for (int step = 2; step < 64; step *= 2)
        if (step * pixelsPerBar >= 44.0)
            return step;
    return 64;
}

juce::String scrollHint (int rowsAbove, int rowsBelow)
{
    if (rowsAbove <= 0 && rowsBelow <= 0)
        return {};
    juce::String text;
    if (rowsAbove > 0)
        text << rowsAbove << " above";
    // The comma appears only after a first part: "2 above, 3 below (scroll)", but "3 below
    // (scroll)" alone.
    if (rowsBelow > 0)
        text << (text.isEmpty() ? "" : ", ") << rowsBelow << " below";
    return text + " (scroll)";
}

juce::String rewriteText (int lockedTracks)
{
    if (lockedTracks < 1)
        return "write the rest again";
    return "rewrite the rest (" + juce::String (lockedTracks) + " locked)";
}

Pill statusPill (const juce::String& statusText, bool editsPending)
{
    Pill pill;
    pill.text = statusText.isNotEmpty() ? statusText : editsPending ? juce::String ("updating...") : juce::String();
    // Failure is read from the wording, so a status that should show as one must contain this
    // phrase.
    pill.failure = pill.text.contains ("didn't work");
    return pill;
}

juce::String panReadout (float pan)
{
    // NaN and infinity read as centre. A pan of 0.5 gives "R 25", and 0.005 rounds to 0 and reads
    // "C".
    const float v = std::isfinite (pan) ? std::clamp (pan, -1.0f, 1.0f) : 0.0f;
    const int n = juce::roundToInt (v * 50.0f);
    if (n < 0)
        return "L " + juce::String (-n);
    if (n > 0)
        return "R " + juce::String (n);
    return "C";
}

juce::String trackTitle (const juce::String& name, bool reversed, int pitchSemis)
{
    auto title = name;
    if (reversed)
        title << " (rev)";
    // Only a raised pitch needs its sign added; a negative number brings its own.
    if (pitchSemis > 0)
        title << " +" << pitchSemis;
    else if (pitchSemis < 0)
        title << " " << pitchSemis;
    return title;
}

juce::String masterText (const juce::StringArray& effectsOn, float gainDb)
{
    auto text = effectsOn.isEmpty() ? juce::String ("no effects yet: click, or drop one here") : effectsOn.joinIntoString (", ");
    // Rounded first, so a hair below zero never reads "-0.0".
    double rounded = std::isfinite (gainDb) ? std::round (gainDb * 10.0) / 10.0 : 0.0;
    // Negative zero equals zero, so this assignment replaces it and drops the sign.
    if (rounded == 0.0)
        rounded = 0.0;
    return text + juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  ")) + juce::String (rounded, 1) + " dB";
}

float volumeWidth (float gainDb)
{
    const float dB = std::isfinite (gainDb) ? gainDb : -30.0f;
    // 36 dB span 54 px: 0 dB gives 45 and +6 dB the full 54. At -30 dB the width would be 0, so 8
    // px is the least; nothing limits it above.
    return std::max (8.0f, 54.0f * (dB + 30.0f) / 36.0f);
}

float clipFraction (float level)
{
    // The level is tested before the logarithm, which has no finite value at 0. A level of 0.1 is
    // -20 dB and fills two thirds; 1.0 fills everything.
    const float dB = level > 0.0f && std::isfinite (level) ? std::max (-60.0f, 20.0f * std::log10 (level)) : -60.0f;
    return std::clamp ((dB + 60.0f) / 60.0f, 0.0f, 1.0f);
}

juce::String lengthText (int ticks)
{
    const int t = std::max (0, ticks);
    juce::String text;
    if (t >= barTicks)
    {
        const int bars = t / barTicks;
        text << bars << (bars == 1 ? " bar" : " bars");
    }
    // What is left after whole bars: 1536 ticks leave 512, so the text is "1 bar 2 beats".
    const double beats = (t % barTicks) / (double) beatTicks;
    if (beats > 0.0)
        text << (text.isEmpty() ? "" : " ") << beatsText (beats) << (beats == 1.0 ? " beat" : " beats");
    return text.isEmpty() ? juce::String ("0") : text;
}

juce::String dragText (int newStart, int newEnd, bool edgeDrag, bool copy)
{
    if (edgeDrag)
        return lengthText (newEnd - newStart);
    // Ticks count from 0 but bars and beats are shown from 1, so 1536 reads "bar 2 beat 3". A
    // start right on a bar line leaves the beat out.
    const int start = std::max (0, newStart);
    auto text = juce::String (copy ? "copy to bar " : "move to bar ") + juce::String (start / barTicks + 1);
    const double beat = (start % barTicks) / (double) beatTicks + 1.0;
    if (beat > 1.0)
        text << " beat " << beatsText (beat);
    return text;
}

FeelMark feelMark (int slider, float stored, juce::Rectangle<float> groove)
{
    static const char* const names[] = { "PUMP", "BRIGHT", "SPARSE", "PUNCH" };
    // An index outside the four names takes the nearest one, which keeps the lookup inside the
    // array.
    const int k = std::clamp (slider, 0, 3);
    const float value = std::isfinite (stored) ? stored : 0.0f;
    // Slider 1 is stored from -1 to 1 with its middle at 0, so it is mapped to 0 to 1 first: 0
    // becomes 0.5. The others are stored from 0 to 1 already.
    const float fv = std::clamp (k == 1 ? value * 0.5f + 0.5f : value, 0.0f, 1.0f);
    FeelMark mark;
    mark.label = names[k];
    if (k == 1)
    {
        mark.neutral = std::abs (fv - 0.5f) <= 0.01f;
        if (!mark.neutral)
            mark.label = fv < 0.5f ? "DARK" : "BRIGHT";
        // Bright fills from the middle towards its value, so neutral shows a 2 px mark.
        const float centre = groove.getCentreX(), to = groove.getX() + fv * groove.getWidth();
        mark.value = { std::min (centre, to), groove.getY(), std::max (2.0f, std::abs (to - centre)), groove.getHeight() };
        return mark;
    }
    // These sliders fill from the left. At neutral the value box stays as FeelMark made it;
    // otherwise it is at least 9 px wide.
    mark.neutral = fv <= 0.001f;
    if (!mark.neutral)
        mark.value = groove.withWidth (std::max (9.0f, fv * groove.getWidth()));
    return mark;
}

void midiClips (const std::vector<sv::song::Note>& notes, std::vector<ClipSpan>& out)
{
    // Runs of bars as intervals, merged when they touch: a long note never walks its bars one by one.
    out.clear();
    for (const auto& note : notes)
    {
        if (!std::isfinite (note.start) || !std::isfinite (note.length))
            continue;
        const int first = barOf (note.start);
        // The end is exclusive, so a hair is taken off: a note from beat 0 to 4 stays in bar 0 and
        // does not claim bar 1.
        const int last = barOf (note.start + note.length - 0.000001);
        if (last >= first) // a note of no length on a bar line holds no bar
            out.push_back ({ -1, first, last + 1 });
    }
    // The merge below compares each span with the last kept one only, which works because the
    // starts are in order.
    std::sort (out.begin(), out.end(), [] (const ClipSpan& a, const ClipSpan& b) { return a.first < b.first; });
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        // Merges in place; kept never passes i, so no unread span is overwritten. Bars 0 to 1 and
        // 1 to 3 become 0 to 3.
        if (kept > 0 && out[i].first <= out[kept - 1].end)
            out[kept - 1].end = std::max (out[kept - 1].end, out[i].end);
        else
            out[kept++] = out[i];
    }
    out.resize (kept);
    for (auto& clip : out)
    {
        clip.first *= barTicks;
        clip.end *= barTicks;
    }
}

std::pair<int, int> pitchSpan (const std::vector<sv::song::Note>& notes)
{
    int lo = 127, hi = 0;
    for (const auto& note : notes)
    {
        lo = std::min (lo, note.pitch);
        hi = std::max (hi, note.pitch);
    }
    // The span covers at least 6 semitones: a single pitch 60 gives 60 and 66. With no notes the
    // result is 127 and 133.
    return { lo, std::max (hi, lo + 6) };
}

void audioClips (const std::vector<sv::song::Section>& sections, const std::vector<float>& means, const sv::song::Spans& silent,
                 const std::set<int>& splits, std::vector<ClipSpan>& out)
{
    out.clear();
    float loudest = 0.0f;
    for (const float mean : means)
        loudest = std::max (loudest, mean);
    for (size_t s = 0; s < sections.size(); ++s)
    {
        const float mean = s < means.size() ? means[s] : 0.0f;
        // The bar is 12 percent of the loudest section: with 0.5 as the loudest, a mean under 0.06
        // is skipped. When all means are 0 nothing is skipped. A section without a mean counts as
        // 0.
        if (mean < 0.12f * loudest)
            continue; // nearly silent here
        const int end = (sections[s].startBar + sections[s].bars) * barTicks;
        int t = sections[s].startBar * barTicks;
        // Each pass either jumps over silence or emits one clip. The loop relies on nextBoundary
        // returning a tick after t; the same tick again would never end it.
        while (t < end)
        {
            if (silent.contains (t))
            {
                t = silent.nextBoundary (t, end);
                continue;
            }
            int e = silent.nextBoundary (t, end);
            // upper_bound looks strictly after t, so a split at t itself cuts no empty clip and t
            // still moves on.
            if (const auto split = splits.upper_bound (t); split != splits.end() && *split < e)
                e = *split;
            out.push_back ({ (int) s, t, e });
            t = e;
        }
    }
}

bool audioClipShown (float x1, float x2, float lanesRight)
{
    // Clips that only touch a lane edge count as shown; those narrower than 1 px do not.
    return x2 >= laneLeft && x1 <= lanesRight && x2 - x1 >= 1.0f;
}

double framesPerBar (double tempo, double sampleRate)
{
    // Four beats of 60 seconds make 240: tempo 120 at 48000 Hz gives 96000 frames. Tempos up to
    // 40, and NaN, count as 40, so the divisor is never 0.
    return 240.0 / (tempo > 40.0 ? tempo : 40.0) * sampleRate;
}

int envelopeIndex (double bar, double framesPerBar, std::int64_t length, int points)
{
    const double q = bar * framesPerBar / (double) std::max<std::int64_t> (1, length) * points;
    // Written as a negation so NaN lands here along with zero and negative positions.
    if (!(q > 0.0))
        return 0;
    // Compared before the cast, so a huge position never overflows the int. The result can equal
    // points, one past the last, and is then good only as an exclusive end.
    return q >= points ? points : (int) q;
}

float sectionMean (const sv::song::WaveEnvelope& env, double framesPerBar, int startBar, int bars)
{
    const int n = (int) env.peak.size();
    const int i0 = envelopeIndex (startBar, framesPerBar, env.length, n);
    const int i1 = envelopeIndex ((double) startBar + bars, framesPerBar, env.length, n);
    // Covers an empty envelope, a section past its end and one shorter than a point, and keeps the
    // division below from dividing by 0.
    if (i1 <= i0)
        return 0.0f;
    double sum = 0.0;
    for (int i = i0; i < i1; ++i)
        sum += env.peak[(size_t) i];
    return (float) (sum / (i1 - i0));
}

std::pair<float, float> columnRange (const sv::song::WaveEnvelope& env, double framesPerBar, double barA, double barB)
{
    const int n = (int) std::min (env.high.size(), env.low.size());
    const int k0 = envelopeIndex (barA, framesPerBar, env.length, n);
    const int k1 = envelopeIndex (barB, framesPerBar, env.length, n);
    if (k0 < k1)
    {
        // Both start at 0, so the column always reaches the centre line, even where the points lie
        // on one side of it.
        float hi = 0.0f, lo = 0.0f;
        for (int k = k0; k < k1; ++k)
        {
            hi = std::max (hi, env.high[(size_t) k]);
            lo = std::min (lo, env.low[(size_t) k]);
        }
        return { hi, lo };
    }
    // Also catches an empty envelope, where n is 0 and the clamp to n - 1 below would have its
    // limits reversed.
    if (k0 >= n)
        return { 0.0f, 0.0f };
    // Zoomed in past one point a column: between this point and the next.
    const double q = barA * framesPerBar / (double) std::max<std::int64_t> (1, env.length) * n;
    const int j = std::clamp ((int) std::clamp (q, 0.0, (double) n), 0, n - 1);
    const int j2 = std::min (j + 1, n - 1);
    // A position of 3.25 draws point 3 plus a quarter of the way to point 4; at the last point j2
    // equals j and the value stays level.
    const float f = (float) std::clamp (q - j, 0.0, 1.0);
    const auto& high = env.high;
    const auto& low = env.low;
    return { high[(size_t) j] + (high[(size_t) j2] - high[(size_t) j]) * f, low[(size_t) j] + (low[(size_t) j2] - low[(size_t) j]) * f };
}
} // namespace sv::ui::studio

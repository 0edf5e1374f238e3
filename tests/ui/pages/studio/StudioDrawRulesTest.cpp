// What the studio draws, as tables over its pure rules: the ruler's label step, the texts of the hint,
// buttons, pill, pan, master row and clip drags, the FEEL marks, MIDI clips, audio clip cuts, which
// audio clips are drawn, and the waveform's envelope columns.

#include "ui/pages/studio/StudioDrawRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace
{
namespace studio = sv::ui::studio;
using studio::ClipSpan;

TEST (StudioDrawRules, LabelStepIsTheFirstPowerOfTwoThatSpans44Pixels)
{
    // The step doubles from 1 until step times bar width reaches 44 pixels. At 310/64, about 4.84
    // pixels a bar, 8 bars give 38.75 and 16 give 77.5, so the answer is 16. The rows at 44.0 and
    // 43.9, and at 22.0 and 21.9, sit on either side of a change. 64 is the ceiling, so a width of
    // 0.01 or 0 still gets an answer although no step would reach 44.
    const struct
    {
        double pixelsPerBar;
        int step;
    } cases[] = { { 310.0 / 64.0, 16 }, { 44.0, 1 }, { 43.9, 2 }, { 22.0, 2 }, { 21.9, 4 }, { 0.7, 64 }, { 0.01, 64 }, { 0.0, 64 } };
    for (const auto& c : cases)
        EXPECT_EQ (studio::labelStep (c.pixelsPerBar), c.step) << c.pixelsPerBar;
}

TEST (StudioDrawRules, TextsOfTheHintButtonsPanAndTitles)
{
    EXPECT_EQ (studio::scrollHint (6, 0), "6 above (scroll)");
    EXPECT_EQ (studio::scrollHint (0, 6), "6 below (scroll)");
    EXPECT_EQ (studio::scrollHint (2, 3), "2 above, 3 below (scroll)");
    EXPECT_EQ (studio::scrollHint (0, 0), "");
    // A negative count has to read like zero, or spare room below the rows would print as "-3
    // below".
    EXPECT_EQ (studio::scrollHint (0, -3), "") << "more room than rows";

    EXPECT_EQ (studio::rewriteText (0), "write the rest again");
    EXPECT_EQ (studio::rewriteText (3), "rewrite the rest (3 locked)");

    // Pan is stored as -1 to 1 and read as 0 to 50 a side, so -0.3 gives L 15. Values outside the
    // range are clamped (2.0 reads R 50), and both a pan that rounds to nothing and one that is
    // not a number read as C.
    const struct
    {
        float pan;
        const char* text;
    } pans[] = { { -1.0f, "L 50" }, { -0.3f, "L 15" }, { 0.005f, "C" },
                 { 0.5f, "R 25" },  { 2.0f, "R 50" },  { std::numeric_limits<float>::quiet_NaN(), "C" } };
    for (const auto& c : pans)
        EXPECT_EQ (studio::panReadout (c.pan), c.text) << c.pan;

    // The transposition carries its own sign, and at zero it is left out altogether, as "Pad"
    // shows.
    EXPECT_EQ (studio::trackTitle ("Keys", true, 2), "Keys (rev) +2");
    EXPECT_EQ (studio::trackTitle ("Bass", false, -3), "Bass -3");
    EXPECT_EQ (studio::trackTitle ("Pad", false, 0), "Pad");
}

// A status text wins over waiting edits, so the result of the last action isn't hidden by
// "updating...". The failure flag has no input of its own: the first and last rows differ in
// nothing but the text, so the wording itself decides it. Rewording a failure message can
// therefore change how the pill looks.
TEST (StudioDrawRules, ThePillShowsTheStatusTextElseUpdatingWhileEditsWait)
{
    const struct
    {
        const char* status;
        bool pending;
        const char* text;
        bool failure;
    } cases[] = {
        { "", false, "", false },
        { "", true, "updating...", false },
        { "swapped Keys", true, "swapped Keys", false },
        { "the swap didn't work", false, "the swap didn't work", true },
    };
    for (const auto& c : cases)
    {
        const auto pill = studio::statusPill (c.status, c.pending);
        EXPECT_EQ (pill.text, c.text) << c.status;
        EXPECT_EQ (pill.failure, c.failure) << c.status;
    }
}

TEST (StudioDrawRules, MasterRowTextVolumeBarsAndTheClipFraction)
{
    EXPECT_EQ (studio::masterText ({}, 0.0f),
               juce::String (juce::CharPointer_UTF8 ("no effects yet: click, or drop one here  \xc2\xb7  0.0 dB")));
    EXPECT_EQ (studio::masterText ({ "EQ", "Limiter" }, -3.26f), juce::String (juce::CharPointer_UTF8 ("EQ, Limiter  \xc2\xb7  -3.3 dB")));
    // -0.04 rounds to zero at one decimal, where plain formatting would keep the minus sign. The
    // leading space in the expected ending is what catches it.
    EXPECT_TRUE (studio::masterText ({}, -0.04f).endsWith (" 0.0 dB")) << "never -0.0";

    // The widths fit 1.5 pixels per dB counted from -30: 30 dB give 45 and 36 dB give 54. At -30
    // that would be 0, so 8 pixels is the least width, and quieter levels stay there.
    EXPECT_FLOAT_EQ (studio::volumeWidth (-30.0f), 8.0f);
    EXPECT_FLOAT_EQ (studio::volumeWidth (-40.0f), 8.0f);
    EXPECT_FLOAT_EQ (studio::volumeWidth (0.0f), 45.0f);
    EXPECT_FLOAT_EQ (studio::volumeWidth (6.0f), 54.0f);

    // The fraction is linear in decibels over a 60 dB range: 0.5 is -6.02 dB, which takes 6.02/60
    // off a full bar, and 0.001 is -60 dB, which is already empty. An infinite level draws nothing
    // instead of a full bar.
    EXPECT_FLOAT_EQ (studio::clipFraction (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (studio::clipFraction (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (studio::clipFraction (0.001f), 0.0f);
    EXPECT_NEAR (studio::clipFraction (0.5f), 1.0f - 6.0206f / 60.0f, 1e-4f);
    EXPECT_FLOAT_EQ (studio::clipFraction (std::numeric_limits<float>::infinity()), 0.0f);
}

TEST (StudioDrawRules, LengthAndDragTexts)
{
    // There are 256 ticks to a beat and 1024 to a bar. 1152 is one bar and 128 ticks, half a beat,
    // so the beats get two decimals; whole beats get none. A part that is zero is dropped, and a
    // negative length reads "0".
    const struct
    {
        int ticks;
        const char* text;
    } lengths[] = { { 0, "0" },         { 256, "1 beat" },     { 1024, "1 bar" }, { 1152, "1 bar 0.50 beats" }, { 2560, "2 bars 2 beats" },
                    { 3072, "3 bars" }, { 128, "0.50 beats" }, { -5, "0" } };
    for (const auto& c : lengths)
        EXPECT_EQ (studio::lengthText (c.ticks), c.text) << c.ticks;

    // Positions count from one while ticks count from zero: 2304 is two whole bars and one beat,
    // so bar 3 beat 2. The beat is left out on a bar line. An edge drag gives the clip's length
    // instead of a position, so the last row reads 1152 ticks just as lengthText does.
    const struct
    {
        int start, end;
        bool edge, copy;
        const char* text;
    } drags[] = {
        { 2048 + 256, 3072 + 256, false, false, "move to bar 3 beat 2" },
        { 4096, 5120, false, true, "copy to bar 5" },
        { 128, 1152, false, false, "move to bar 1 beat 1.50" },
        { 0, 1152, true, false, "1 bar 0.50 beats" },
    };
    for (const auto& c : drags)
        EXPECT_EQ (studio::dragText (c.start, c.end, c.edge, c.copy), c.text) << c.text;
}

TEST (StudioDrawRules, FeelMarksReadDarkOrBrightAndFillFromTheirStart)
{
    // Slider 1 has two sides and fills from the centre, half the groove's width per unit: -0.5
    // covers 150 to 200. The others fill from the left edge, so 0.5 covers 100 of the 200 pixels.
    // Near zero, slider 1 keeps a 2 pixel mark and counts as neutral even at 0.015, while slider 3
    // at 0.01 is already set: its 2 pixels are widened to 9 to stay visible. A value that is not a
    // number is treated as zero.
    const juce::Rectangle<float> groove (100, 50, 200, 9); // centre 200
    const struct
    {
        int slider;
        float stored;
        const char* label;
        bool neutral;
        juce::Rectangle<float> value;
    } cases[] = {
        { 1, 0.0f, "BRIGHT", true, { 200, 50, 2, 9 } },
        { 1, -0.5f, "DARK", false, { 150, 50, 50, 9 } }, // to the quarter mark
        { 1, 0.6f, "BRIGHT", false, { 200, 50, 60, 9 } },
        { 1, 0.015f, "BRIGHT", true, { 200, 50, 2, 9 } },
        { 0, 0.0f, "PUMP", true, {} },
        { 2, 0.5f, "SPARSE", false, { 100, 50, 100, 9 } },
        { 3, 0.01f, "PUNCH", false, { 100, 50, 9, 9 } },
        { 0, std::numeric_limits<float>::quiet_NaN(), "PUMP", true, {} },
    };
    for (const auto& c : cases)
    {
        const auto mark = studio::feelMark (c.slider, c.stored, groove);
        SCOPED_TRACE (juce::String (c.slider) + " " + juce::String (c.stored));
        EXPECT_EQ (mark.label, c.label);
        EXPECT_EQ (mark.neutral, c.neutral);
        EXPECT_NEAR (mark.value.getX(), c.value.getX(), 0.01f);
        EXPECT_NEAR (mark.value.getWidth(), c.value.getWidth(), 0.01f);
        // Neutral one-sided sliders expect an empty rectangle, whose height says nothing, so the
        // height is compared just where something is drawn.
        if (!c.value.isEmpty())
        {
            EXPECT_FLOAT_EQ (mark.value.getHeight(), 9.0f);
        }
    }
}

TEST (StudioDrawRules, MidiClipsAreRunsOfBarsWithNotes)
{
    using Notes = std::vector<sv::song::Note>;
    // Notes hold start and length in beats, then pitch and velocity; spans hold a section index,
    // -1 for MIDI, then start and end ticks. A bar has 4 beats. Notes at beats 0 and 5 touch bars
    // 0 and 1, which join into 0 to 2048, while beat 12.5 opens bar 3 on its own. The huge note is
    // cut off at bar 1 << 20: without the cap, its end in ticks would not fit an int and the walk
    // over its bars would be endless in practice.
    const struct
    {
        const char* what;
        Notes notes;
        std::vector<ClipSpan> clips;
    } cases[] = {
        { "bars 0, 1 and 3",
          { { 0.0, 1.0, 60, 0.8f }, { 5.0, 1.0, 62, 0.8f }, { 12.5, 0.5, 64, 0.8f } },
          { { -1, 0, 2048 }, { -1, 3072, 4096 } } },
        { "a note ending on a bar line stays out of the next", { { 0.0, 4.0, 60, 0.8f } }, { { -1, 0, 1024 } } },
        { "a note over three bars, out of order",
          { { 20.0, 1.0, 60, 0.8f }, { 1.0, 10.0, 60, 0.8f } },
          { { -1, 0, 3072 }, { -1, 5120, 6144 } } },
        { "a note of no length on a bar line holds no bar", { { 4.0, 0.0, 60, 0.8f } }, {} },
        { "a bar's worth of length never walks the bars", { { 0.0, 1.0e12, 60, 0.8f } }, { { -1, 0, (1 << 20) * 1024 + 1024 } } },
        { "no notes", {}, {} },
    };
    // The list starts with a junk span and is reused for each case, so midiClips must empty it
    // before filling it.
    std::vector<ClipSpan> out{ { 9, 9, 9 } };
    for (const auto& c : cases)
    {
        studio::midiClips (c.notes, out);
        EXPECT_EQ (out, c.clips) << c.what;
    }
    Notes broken{ { std::numeric_limits<double>::quiet_NaN(), 1.0, 60, 0.8f }, { 0.0, std::numeric_limits<double>::infinity(), 60, 0.8f } };
    studio::midiClips (broken, out);
    EXPECT_TRUE (out.empty()) << "notes that are not numbers are left out";

    // Both ends are included: 60 to 66 is seven semitones. The floor keeps a part on a single
    // pitch from having a span of zero height.
    EXPECT_EQ (studio::pitchSpan ({ { 0.0, 1.0, 60, 0.8f } }), std::make_pair (60, 66)) << "at least 7 semitones";
    EXPECT_EQ (studio::pitchSpan ({ { 0.0, 1.0, 50, 0.8f }, { 0.0, 1.0, 70, 0.8f } }), std::make_pair (50, 70));
}

TEST (StudioDrawRules, AudioClipsCutAtSilencedSpansAndLaterSplitsAndSkipQuietSections)
{
    // Sections are given in bars, so these cover ticks 0 to 4096, 4096 to 8192 and 8192 to 12288.
    const std::vector<sv::song::Section> sections = { { "intro", 0, 4, 0.5f }, { "verse", 4, 4, 0.5f }, { "chorus", 8, 4, 0.9f } };
    sv::song::Spans silent;
    silent.add (1024, 2048);                        // inside the intro
    silent.add (10240, 13000);                      // from the chorus's middle past its end
    const std::set<int> splits = { 0, 3072, 9000 }; // one at a clip's start cuts nothing
    std::vector<ClipSpan> out;

    // The three means are weighed against the loudest, so the verse at 0.11 falls under 0.12 and
    // goes. The silence cuts the intro into 0 to 1024 and 2048 to 4096, and the split at 3072
    // halves the second piece. The chorus ends at 10240, where its silence begins, and is split at
    // 9000. Its index stays 2 although the verse is gone, because it names the section and not the
    // clip's place in the list.
    studio::audioClips (sections, { 1.0f, 0.11f, 0.5f }, silent, splits, out);
    const std::vector<ClipSpan> expected = { { 0, 0, 1024 }, { 0, 2048, 3072 }, { 0, 3072, 4096 }, { 2, 8192, 9000 }, { 2, 9000, 10240 } };
    EXPECT_EQ (out, expected) << "the verse sits below .12 of the loudest and shows nothing";

    studio::audioClips (sections, { 1.0f, 0.12f, 0.5f }, {}, {}, out);
    EXPECT_EQ (out.size(), 3u) << "at exactly .12 a section shows";
    studio::audioClips (sections, { 1.0f }, {}, {}, out);
    EXPECT_EQ (out, (std::vector<ClipSpan>{ { 0, 0, 4096 } })) << "a section without a mean counts as silent";
}

// Two conditions must both hold: the clip is at least one pixel wide, and it touches the lanes,
// edges included. The left edge isn't passed in, so the rows at 309.9 and 310 pin it inside the
// rule.
TEST (StudioDrawRules, AnAudioClipUnderAPixelOrOffTheLanesIsNotDrawn)
{
    const float right = 1000.0f; // the lanes span 310 .. 1000
    const struct
    {
        float x1, x2;
        bool shown;
    } cases[] = {
        { 400.0f, 401.0f, true },    // exactly one pixel
        { 400.0f, 400.99f, false },  // just under
        { 400.0f, 397.0f, false },   // a one-tick clip: its insets cross
        { 200.0f, 309.9f, false },   // wholly left of the lanes
        { 200.0f, 310.0f, true },    // reaches their left edge
        { 1000.0f, 1100.0f, true },  // starts on their right edge
        { 1000.1f, 1100.0f, false }, // just right of them
        { 100.0f, 2000.0f, true },   // wider than the lanes
    };
    for (const auto& c : cases)
        EXPECT_EQ (studio::audioClipShown (c.x1, c.x2, right), c.shown) << c.x1 << " .. " << c.x2;
}

TEST (StudioDrawRules, EnvelopeIndexMeansAndColumns)
{
    // 8 s at 48 kHz, 400 points a second; at 120 bpm a bar is 2 s, so 4 bars and 800 points a bar.
    sv::song::WaveEnvelope env;
    env.sampleRate = 48000.0;
    env.length = 8 * 48000;
    const int n = 3200;
    // The ramp makes each point's value its own index over n, so an expected value names the exact
    // points a function used. Low falls at half the slope, which shows up a mix-up of the two.
    for (int k = 0; k < n; ++k)
    {
        env.high.push_back ((float) k / n);
        env.low.push_back (-0.5f * (float) k / n);
        env.peak.push_back ((float) k / n);
    }
    const double sb = studio::framesPerBar (120.0, env.sampleRate);
    EXPECT_DOUBLE_EQ (sb, 96000.0);
    EXPECT_DOUBLE_EQ (studio::framesPerBar (10.0, 48000.0), 6.0 * 48000.0) << "tempo at least 40";

    // Point 800 lies at bar 1, and half a point further on still gives 800. Bars outside the file
    // are clamped to 0 and 3200. The latter is one past the last point, so it can serve as the end
    // of a range but not as an index to read from.
    const struct
    {
        double bar;
        int index;
    } indexes[] = { { 0.0, 0 }, { 1.0, 800 }, { 1.0 + 1.0 / 1600.0, 800 }, { 4.0, 3200 }, { 9.0, 3200 }, { -1.0, 0 } };
    for (const auto& c : indexes)
        EXPECT_EQ (studio::envelopeIndex (c.bar, sb, env.length, n), c.index) << c.bar;
    EXPECT_EQ (studio::envelopeIndex (1.0, sb, 0, n), n) << "a zero length counts as one frame";

    // Bar 0 holds points 0 to 799, whose average is 399.5.
    EXPECT_NEAR (studio::sectionMean (env, sb, 0, 1), 399.5f / n, 1e-5f);
    EXPECT_FLOAT_EQ (studio::sectionMean (env, sb, 5, 2), 0.0f) << "past the envelope";

    auto [hi, lo] = studio::columnRange (env, sb, 1.0, 1.0 + 8.5 / 800.0);
    EXPECT_FLOAT_EQ (hi, 807.0f / n) << "the largest high of points 800..807";
    EXPECT_FLOAT_EQ (lo, -0.5f * 807.0f / n);
    // Zoomed in this far, a column contains no whole point, so the value is interpolated at the
    // column's start. The tolerance is tight enough to tell that from point 800 itself and from
    // the column's end at 800.3.
    std::tie (hi, lo) = studio::columnRange (env, sb, 1.0 + 0.25 / 800.0, 1.0 + 0.3 / 800.0);
    EXPECT_NEAR (hi, 800.25f / n, 1e-6f) << "between points 800 and 801";
    EXPECT_NEAR (lo, -0.5f * 800.25f / n, 1e-6f);
    std::tie (hi, lo) = studio::columnRange (env, sb, 5.0, 5.1);
    EXPECT_EQ (hi, 0.0f);
    EXPECT_EQ (lo, 0.0f);

    // Highs below zero and lows above it can't occur in a normal ramp like env's, so the copy is
    // overwritten with both to show that neither moves the starting value of 0.
    sv::song::WaveEnvelope quiet = env;
    std::fill (quiet.high.begin(), quiet.high.end(), -0.2f);
    std::fill (quiet.low.begin(), quiet.low.end(), 0.2f);
    std::tie (hi, lo) = studio::columnRange (quiet, sb, 0.0, 2.0);
    EXPECT_EQ (hi, 0.0f) << "a column's high and low start from 0";
    EXPECT_EQ (lo, 0.0f);
}
} // namespace

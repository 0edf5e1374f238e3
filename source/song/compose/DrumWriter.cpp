/*
 * Writes drum notes one bar at a time, then reworks the bars that lead into choruses. A BarWriter
 * lives for a single bar: it chooses between a sparse intro, the profile's groove and a style
 * pattern, and may add a fill and an open hat on top. Its random choices draw from the
 * composition's shared generator, so adding, dropping or reordering a draw changes what is drawn
 * after it. addChorusBuildUps deletes notes by absolute beat, so it has to run after the bars it
 * replaces are written.
 */
#include "song/compose/DrumWriter.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline compose
{
using namespace drum;

namespace
{
    constexpr double drumLength = 0.1;   // beats
    constexpr double gridEnd = 3.999999; // grids stop just short of the next bar

    // Keeps references to the composition, the part and the bar, so it must not outlive them;
    // style and energy are copied once at the start.
    class BarWriter
    {
    public:
        BarWriter (Composition& comp, Part& part, const DrumBar& b) : c (comp), drums (part), bar (b), style (comp.song.style), e (b.energy)
        {
        }

        void write()
        {
            // A quiet intro skips both the groove and the fill.
            if (bar.planName == "intro" && e < 0.35f)
            {
                quietIntro();
            }
            else
            {
                // Intros and outros take the style bar even when the profile has a pattern.
                const auto& p = c.profile;
                if (p.valid && p.hasPattern && bar.planName != "intro" && bar.planName != "outro")
                    referenceGroove();
                else
                    styleBar();
                fill();
            }
            // Pushed directly instead of through hit, so bar.fade doesn't scale it and it lasts
            // half a beat.
            if (bar.barIndex == 0 && bar.planName == "chorus")
                drums.notes.push_back ({ bar.start, 0.5, openHat, 0.7f });
        }

    private:
        Composition& c;
        Part& drums;
        const DrumBar& bar;
        int style;
        float e;

        void hit (double offset, int pitch, double velocity)
        {
            // The floor means that a fade of 0 still leaves notes at 0.05.
            const auto v = std::clamp ((float) velocity * bar.fade, 0.05f, 1.0f);
            drums.notes.push_back ({ bar.start + offset, drumLength, pitch, v });
        }

        double swing (double x) const
        {
            // Only exact half beats move: 0.5 becomes 0.59 in boomBap and 0.56 in dusty or
            // brushes. Callers pass multiples of 0.5, which a double holds exactly, so the
            // equality test is reliable.
            const auto amount = style == boomBap ? 0.09 : (style == dusty || style == brushes) ? 0.06 : 0.0;
            return std::fmod (x, 1.0) == 0.5 ? x + amount : x;
        }

        static bool wholeBeat (double x) { return std::fmod (x, 1.0) == 0.0; }

        bool chance (float p) { return c.rng.chance (p); }

        void quietIntro()
        {
            // The first half stays silent, rounded down: bars 0 and 1 of five are empty, and a
            // one-bar intro plays.
            if (bar.barIndex < bar.bars / 2)
                return;
            for (int beat = 0; beat < 4; ++beat)
                hit (beat, style == brushes ? openHat : closedHat, 0.3);
        }

        // Closed hats from start for half a beat, rising in velocity.
        void roll (double start, double step)
        {
            for (int i = 0;; ++i)
            {
                const auto t = start + i * step;
                // The small margin keeps rounding from letting in a hit at the very end: a step of
                // 0.125 gives four hits, 1/6 gives three.
                if (t >= start + 0.5 - 0.000001)
                    break;
                hit (t, closedHat, 0.35 + (t - start));
            }
        }

        void hatGrid (double step, double onBeat, double onHalf, double elsewhere)
        {
            for (int i = 0;; ++i)
            {
                // Multiplied rather than summed up, so that whole and half beats stay exact for
                // the velocity choice below.
                const auto x = i * step;
                if (x >= gridEnd)
                    break;
                const auto v = wholeBeat (x) ? onBeat : std::fmod (x, 1.0) == 0.5 ? onHalf : elsewhere;
                hit (x, closedHat, v);
            }
        }

        void referenceGroove()
        {
            const auto& p = c.profile;
            // Lower energy raises the thresholds and thins the groove: the kick needs more than
            // 0.58 instead of 0.5, the snare 0.46 instead of 0.38, the hat 0.34 instead of 0.3.
            const auto t = e > 0.6f ? 0.0f : 0.08f;
            const auto kickAt = t + 0.5f, snareAt = t + 0.38f, hatAt = 0.3f + t / 2.0f;
            bool kickOnOne = false, anySnare = false, anyHat = false;
            for (int m = 0; m < 16; ++m)
            {
                const auto k = p.kickPattern[(size_t) m], s = p.snarePattern[(size_t) m], h = p.hatPattern[(size_t) m];
                const auto at = 0.25 * m;
                // A kick yields to a strong snare that outweighs it on the same sixteenth: kick
                // 0.7 against snare 0.8 is dropped, while kick 0.8 against snare 0.7 stays and
                // both sound.
                if (k > kickAt && !(s > 0.6f && k < s))
                {
                    hit (at, kick, 0.6 + 0.4 * k);
                    kickOnOne = kickOnOne || m == 0;
                }
                // Snares are taken on even sixteenths only, so the backbeat stays on the
                // eighth-note grid.
                if (m % 2 == 0 && s > snareAt && s >= 0.8f * k)
                {
                    hit (at, e > 0.6f ? clap : snare, 0.55 + 0.4 * s);
                    anySnare = true;
                }
                if (h > hatAt && style != trap)
                {
                    hit (at, closedHat, 0.25 + 0.4 * h);
                    anyHat = true;
                }
            }

            // A pattern too weak to pass the thresholds still gets a downbeat here and a backbeat
            // below.
            if (!kickOnOne)
                hit (0.0, kick, 0.9);
            if (!anySnare)
            {
                if (style == trap)
                {
                    hit (2.0, clap, 0.95);
                }
                else
                {
                    hit (1.0, snare, 0.9);
                    hit (3.0, snare, 0.9);
                }
            }

            // Trap hats come from this grid alone, since the loop above skips them; other styles
            // need it only when no hat passed.
            if (style == trap)
                hatGrid ((p.busy > 0.5f || e > 0.6f) ? 0.25 : 0.5, 0.5, 0.38, 0.26);
            else if (!anyHat)
                hatGrid (0.5, 0.5, 0.38, 0.26);

            // The chance is drawn only for energetic trap bars, so other bars leave the generator
            // untouched here.
            if (style == trap && e > 0.6f && chance (0.5f))
                roll (c.rng.below (3) + 1.5, 0.125);
        }

        void styleBar()
        {
            switch (style)
            {
                case boomBap:
                    boomBapBar();
                    break;
                case trap:
                    trapBar();
                    break;
                case house:
                    houseBar();
                    break;
                case brushes:
                    brushesBar();
                    break;
                case electronic:
                    electronicBar();
                    break;
                // Unlisted style values land here too, but swing tests for dusty itself, so they
                // play this bar straight.
                default:
                    dustyBar();
                    break;
            }
        }

        void swungEighths (double onBeat, double offBeat)
        {
            for (int i = 0; i < 8; ++i)
                hit (swing (i * 0.5), closedHat, i % 2 == 0 ? onBeat : offBeat);
        }

        void dustyBar()
        {
            const auto b = c.busy;
            hit (0.0, kick, 0.9);
            if (e > 0.45f)
                hit (b > 0.5f ? 2.5 : 2.0, kick, 0.75);
            if (e > 0.6f && b > 0.45f)
                hit (1.75, kick, 0.55);
            const auto backbeat = e > 0.6f ? clap : snare;
            hit (1.0, backbeat, 0.85);
            hit (3.0, backbeat, 0.85);
            swungEighths (0.5, 0.32);
            if (e > 0.6f)
                hit (2.5, openHat, 0.4);
            // Goes through swing so that it lands together with the last swung hat, at 3.56 in
            // dusty.
            if (e > 0.4f)
                hit (swing (3.5), maracas, 0.3);
        }

        void boomBapBar()
        {
            hit (0.0, kick, 1.0);
            hit (1.75, kick, 0.7);
            hit (2.5, kick, 0.85);
            hit (1.0, snare, 0.95);
            hit (3.0, snare, 0.95);
            swungEighths (0.55, 0.35);
            if (e > 0.6f && chance (0.4f))
                hit (3.75, snare, 0.3);
        }

        void trapBar()
        {
            hit (0.0, kick, 1.0);
            if (chance (0.6f))
                hit (0.75, kick, 0.8);
            hit (2.5, kick, 0.85);
            if (e > 0.6f && chance (0.5f))
                hit (3.25, kick, 0.7);
            hit (2.0, clap, 0.95);
            for (int i = 0; i < 8; ++i)
                hit (i * 0.5, closedHat, i % 2 == 0 ? 0.6 : 0.4);
            // The start is drawn in its own statement because C++ leaves the order of argument
            // evaluation open; with both draws inside the roll call, the same seed could give
            // different bars.
            const auto start = c.rng.below (3) + 1.5;
            roll (start, chance (0.5f) ? 0.125 : 1.0 / 6.0);
            if (e > 0.6f && bar.barIndex % 2 == 1)
                hit (3.5, openHat, 0.5);
        }

        void houseBar()
        {
            for (int beat = 0; beat < 4; ++beat)
                hit (beat, kick, 0.95);
            hit (1.0, clap, 0.8);
            hit (3.0, clap, 0.8);
            for (int beat = 0; beat < 4; ++beat)
                hit (beat + 0.5, openHat, e > 0.6f ? 0.55 : 0.4);
            if (e > 0.6f)
                for (int i = 0; i < 8; ++i)
                    hit (0.25 + 0.5 * i, closedHat, 0.25);
            // The accent sits on the second and fourth sixteenth of each beat, 0.26 against 0.18.
            if (e > 0.45f)
                for (int i = 0; i < 16; ++i)
                    hit (0.25 * i, maracas, (i % 4 == 1 || i % 4 == 3) ? 0.26 : 0.18);
        }

        void brushesBar()
        {
            hit (0.0, kick, 0.55);
            if (chance (0.5f))
                hit (2.5, kick, 0.4);
            hit (1.0, snare, 0.55);
            hit (3.0, snare, 0.55);
            // The offsets at two thirds of a beat already carry the triplet feel, so they don't go
            // through swing.
            for (auto x : { 0.0, 1.0, 1.6666666666666665, 2.0, 3.0, 3.6666666666666665 })
                hit (x, openHat, 0.35);
        }

        void electronicBar()
        {
            hit (0.0, kick, 0.95);
            hit (2.5, kick, 0.8);
            if (e > 0.6f)
                hit (1.75, kick, 0.6);
            hit (1.0, snare, 0.85);
            hit (3.0, snare, 0.85);
            for (int i = 0; i < 16; ++i)
                hit (0.25 * i, closedHat, i % 4 == 0 ? 0.5 : 0.28);
            if (chance (0.4f))
                hit (3.75, sideStick, 0.4);
            if (chance (0.3f))
                hit (1.5, sideStick, 0.35);
        }

        void fill()
        {
            // Only the last bar of a section that leads into a strictly more energetic one gets a
            // fill: 0.4 into 0.7 does, 0.5 into 0.5 doesn't.
            if (bar.barIndex != bar.bars - 1 || bar.lastSection || !(e < bar.nextEnergy))
                return;
            // Added on top of the bar's own hits, rising by 0.08 per sixteenth.
            hit (3.0, snare, 0.6);
            hit (3.25, snare, 0.68);
            hit (3.5, lowTom, 0.76);
            hit (3.75, lowTom, 0.84);
        }
    };
} // namespace

void writeDrumBar (Composition& c, Part& drums, const DrumBar& bar)
{
    BarWriter (c, drums, bar).write();
}

void addChorusBuildUps (const std::vector<Section>& sections, Part& drums)
{
    for (size_t i = 1; i < sections.size(); ++i)
    {
        // Tests for a prefix, case-sensitively, so "chorus 2" counts as well.
        if (sections[i].name.rfind ("chorus", 0) != 0)
            continue;
        const auto cs = 4.0 * sections[i].startBar;
        auto& notes = drums.notes;
        // Half-open range: hits and fills that start in the bar before go, while notes on the
        // chorus's first beat stay.
        notes.erase (std::remove_if (notes.begin(), notes.end(), [cs] (const Note& n) { return n.start >= cs - 4.0 && n.start < cs; }),
                     notes.end());
        const float risers[4] = { 0.4f, 0.44f, 0.48f, 0.52f };
        for (int k = 0; k < 4; ++k)
            notes.push_back ({ cs - 4.0 + 0.5 * k, drumLength, snare, risers[k] });
        // Sixteenths follow the four eighths and end at cs - 0.75 with velocity 0.8625, which
        // leaves the last half beat without a new hit before the chorus lands.
        for (int k = 0; k < 6; ++k)
        {
            const auto offset = 0.25 * k; // from cs - 2
            notes.push_back ({ cs - 2.0 + offset, drumLength, snare, (float) (0.55 + 0.25 * offset) });
        }
        notes.push_back ({ cs, drumLength, kick, 1.0f });
        notes.push_back ({ cs, drumLength, openHat, 0.95f });
    }
}
} // namespace sv::song::compose

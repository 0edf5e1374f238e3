// The studio painted into an image on the processor's harness, over a song of 16 tracks (two groups,
// one folded, a MIDI part, a muted track, a locked one, a stem silent in one section): the clips it
// hits (none for an audio clip off the lanes or under a pixel), colours at named points, the texts it
// inks, and what it keeps between paints.

#include "ui/pages/PageFixture.h"

#include "plugin/ProcessorWorkers.h"
#include "song/files/WavFileWriter.h"
#include "ui/look/LookTestSupport.h"
#include "ui/pages/studio/StudioDrawRules.h"
#include "ui/pages/studio/StudioView.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

namespace
{
namespace studio = sv::ui::studio;

// The song's six bars share the 1266 px, so a bar is 211 px wide and bar 5 starts at 310 + 211 *
// 5. A feel slot is (1590 - 270) / 4 = 330 px, so the second slider starts at 330 + 182 = 512 and
// is 250 px long.
constexpr int width = 1590; // the lanes 1266 px from x 310; the second FEEL slider centred at 637
constexpr int shownRows = 8;
// The rows start at y 30, and 60 px stay free under them for the master row and the feel sliders,
// so 90 plus eight whole lanes shows exactly eight rows.
constexpr int height = 90 + shownRows * 42;

/** A 6 s stereo stem at 48 kHz: a sine, silent from 2 s to 4 s when asked. */
void writeStem (const juce::File& file, bool silentMiddle)
{
    // Six seconds cover the whole song, as a bar lasts one second at 240 bpm.
    const int frames = 6 * 48000;
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        // Seconds 2 and 3 are bars 2 and 3, the verse, so exactly one section of the stem is
        // silent.
        const bool quiet = silentMiddle && i >= 2 * 48000 && i < 4 * 48000;
        left[(size_t) i] = right[(size_t) i] = quiet ? 0.0f : 0.3f * (float) std::sin (0.05 * i);
    }
    sv::song::WavFileWriter writer (file, 48000.0, 2, 24);
    const float* channels[] = { left.data(), right.data() };
    // The && keeps the order: nothing is written to a file that did not open, and it is finished
    // only after a full write. ASSERT_TRUE returns from this helper alone, so a failure is
    // recorded but SetUp carries on.
    ASSERT_TRUE (writer.isOpen() && writer.write (channels, frames) && writer.finish());
}

/** Some pixel of r holds c at least half covering the ground (small glyphs are antialiased: few pixels
    are wholly ink). */
bool inkIn (const svtest::Drawing& d, juce::Rectangle<int> r, juce::Colour c, juce::Colour ground = juce::Colours::black)
{
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
        {
            const auto p = d.at (x, y);
            // The coverage is estimated from green alone, so c has to be greener than the ground;
            // the max keeps equal greens from dividing by zero. On black, ink of green 200 and a
            // pixel of green 100 give 0.5, just enough to count.
            const float t = (float) (p.getGreen() - ground.getGreen()) / (float) std::max (1, c.getGreen() - ground.getGreen());
            // The estimate is then checked on the whole colour: the pixel must match the blend at
            // that coverage within 8, so another colour that merely has a fitting green is
            // refused.
            if (t >= 0.5f && t <= 1.05f && svtest::near (p, ground.interpolatedWith (c, t), 8))
                return true;
        }
    return false;
}

// Returns the first match in the order of d.runs, or null. The pointer leads into d, so the
// Drawing has to outlive its use. Texts are searched without spaces, as in "16TRACKS".
const svtest::TextRun* runStarting (const svtest::Drawing& d, const juce::String& start)
{
    for (const auto& run : d.runs)
        if (run.text.startsWith (start))
            return &run;
    return nullptr;
}

/** Sections of 2 bars at 240 bpm (a bar a second): rows 0 Lead (MIDI), 1 Pad (muted, silent in the
    verse), 2 the Drums header, 3-4 its two tracks, 5 a locked track, 6 the folded Keys header, 7 on. */
struct StudioPaintTest : svtest::PageTest
{
    std::unique_ptr<StudioView> studio;
    // Counts the calls of context.part, so a paint that fetches a MIDI part again shows up.
    int partCopies = 0;

    // The song and its stems are complete before the processor opens them, and the view is made
    // last. A fatal failure in here keeps the test body from running.
    void SetUp() override
    {
        PageTest::SetUp();
        // The view's background work goes through the processor's counted launcher, so TearDown
        // can wait for it on p.jobs.
        context.launcher = [this] (std::function<void()> work) { return sv::plugin::launchCounted (p, std::move (work)); };
        context.part = [this] (int track)
        {
            ++partCopies;
            return p.song.partView (track);
        };

        std::vector<svtest::TrackSpec> specs (16);
        const char* names[] = { "Lead", "Pad", "Kick", "Snare", "Bass", "Piano", "Organ", "t7",
                                "t8",   "t9",  "t10",  "t11",   "t12",  "t13",   "t14",   "t15" };
        for (size_t i = 0; i < specs.size(); ++i)
            specs[i].name = names[i];
        // A section is its name, first bar, length in bars and energy. At 1024 ticks a bar the
        // three start at ticks 0, 2048 and 4096.
        auto s = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("studio-paint"), specs,
                                         { { "intro", 0, 2, 0.5f }, { "verse", 2, 2, 0.6f }, { "chorus", 4, 2, 0.9f } }, 240.0, 0.1);
        // The stems must be on disk before the view asks for their envelopes; Pad, index 1, gets
        // the silent middle.
        for (int i = 0; i < 16; ++i)
            writeStem (juce::File (s.infos[(size_t) i].file), i == 1);
        // The flag stands both in the track's info and in its part, and the two are set to agree.
        s.infos[0].midi = true;
        s.song.parts[0].midi = true;
        // Starts are in beats, four to a bar. The notes in bars 0 and 1 join into one run of ticks
        // 0 to 2048; bar 2 is empty, and the note at 12.5 gives a second run, 3072 to 4096.
        s.song.parts[0].notes = { { 0.0, 1.0, 60, 0.8f }, { 5.0, 1.0, 62, 0.8f }, { 12.5, 0.5, 64, 0.8f } }; // bars 0, 1 and 3
        for (const int i : { 2, 3 })
            s.infos[(size_t) i].group = "Drums";
        for (const int i : { 5, 6 })
            s.infos[(size_t) i].group = "Keys";
        s.infos[4].locked = true;
        svtest::openIn (p, s);
        context.mixes[1].mute = true;

        studio = std::make_unique<StudioView> (context);
        studio->setSize (width, height);
        // Folding hides tracks 5 and 6, which puts track 7 on row 7, the last one shown. 16 tracks
        // less 2 hidden plus 2 headers make 16 rows, and the add row makes 17: the scroll counts
        // below rest on this.
        studio->folded = { "Keys" };
        // Lead is MIDI and has no stem to wait for. Without the wait a paint could come before the
        // waveforms and Pad's silence are known.
        ASSERT_TRUE (waitFor ([this] { return studio->envelopesReady(); })) << "the 15 stems' envelopes";
    }

    // The view goes first so that it asks for no more work; then the jobs already running are
    // waited out while p still exists.
    void TearDown() override
    {
        studio.reset();
        ASSERT_TRUE (waitFor ([this] { return p.jobs.load() == 0; }));
    }

    // The message loop is pumped between checks so that results of background work can be
    // delivered. The last call of done() decides, so a condition met right at the 20 s limit still
    // counts.
    bool waitFor (const std::function<bool()>& done)
    {
        const auto until = juce::Time::getMillisecondCounter() + 20000;
        while (!done() && juce::Time::getMillisecondCounter() < until)
            sv::plugin::HeadlessHost::pumpMessages (10);
        return done();
    }

    // Each call draws the same view again, so whatever it kept from the paint before takes part.
    svtest::Drawing paint() { return svtest::drawComponent (*studio, juce::Colours::black); }

    // A row's box is 40 px high in its 42 px lane, so 20 px down is its middle: row 1 gives 92.
    // This holds for 42 px lanes with firstRow at 0.
    static float rowCentre (int row) { return 30.0f + 42.0f * (float) row + 20.0f; }
};

TEST_F (StudioPaintTest, ClipHitsFollowTheDrawingOrderOfTheShownRows)
{
    // Painting fills clipHits; the picture itself is not needed here.
    paint();
    std::vector<std::tuple<int, int, int, int>> hits;
    for (const auto& hit : studio->clipHits)
        hits.emplace_back (hit.track, hit.section, hit.firstTick, hit.endTick);
    // MIDI runs carry section -1, as their ticks follow the notes and not the sections.
    std::vector<std::tuple<int, int, int, int>> expected = {
        { 0, -1, 0, 2048 }, { 0, -1, 3072, 4096 }, { 1, 0, 0, 2048 }, { 1, 2, 4096, 6144 }
    };
    // Tracks 5 and 6 are folded away and 8 to 15 lie below the window. Four tracks of three
    // sections and the four hits above make 16, in row order.
    for (const int track : { 2, 3, 4, 7 })
        for (int section = 0; section < 3; ++section)
            expected.emplace_back (track, section, section * 2048, section * 2048 + 2048);
    EXPECT_EQ (hits, expected) << "the MIDI runs, Pad without its silent verse, no folded track, nothing past the shown rows";

    const float rowsBottom = 30.0f + 42.0f * shownRows;
    for (const auto& hit : studio->clipHits)
    {
        EXPECT_GE (hit.bounds.getX(), 310.0f) << hit.track;
        EXPECT_LE (hit.bounds.getRight(), (float) width - 14.0f) << hit.track;
        EXPECT_GE (hit.bounds.getY(), 30.0f) << hit.track;
        EXPECT_LE (hit.bounds.getBottom(), rowsBottom) << hit.track;
    }
    // The point is at the start of bar 5, and the chorus covers bars 4 and 5, hence section 2.
    const auto* picked = studio->clipAt (1, { 310.0f + 211.0f * 5, rowCentre (1) });
    ASSERT_NE (picked, nullptr);
    EXPECT_EQ (picked->section, 2);
}

TEST_F (StudioPaintTest, AudioClipsOffTheLanesOrUnderAPixelHaveNoHitAndMidiClipsKeepTheirs)
{
    ArrView window;
    // Two bars over 1266 px are 633 px a bar, about 0.62 px a tick, so a clip of one tick does not
    // fill a pixel.
    window.firstBar = 2.0;
    window.visibleBars = 2.0; // the verse alone
    studio->bars = &window;
    // The two splits cut the verse, 2048 to 4096, into three clips; the middle one runs from 3072
    // to 3073.
    for (const int split : { 3072, 3073 }) // Kick's verse: a clip of one tick in its middle
        p.song.setSplit (2, split, true);
    paint();
    std::vector<std::tuple<int, int, int, int>> hits;
    for (const auto& hit : studio->clipHits)
        hits.emplace_back (hit.track, hit.section, hit.firstTick, hit.endTick);
    // Pad has no entry, as the verse is its silent section. Lead's first run keeps its hit
    // although bars 0 and 1 lie left of the window.
    const std::vector<std::tuple<int, int, int, int>> expected = { { 0, -1, 0, 2048 },   { 0, -1, 3072, 4096 }, { 2, 1, 2048, 3072 },
                                                                   { 2, 1, 3073, 4096 }, { 3, 1, 2048, 4096 },  { 4, 1, 2048, 4096 },
                                                                   { 7, 1, 2048, 4096 } };
    EXPECT_EQ (hits, expected) << "the intro and chorus lie off the lanes, the one-tick clip under a pixel";
}

TEST_F (StudioPaintTest, ColoursAtNamedPoints)
{
    // Set by hand, as no poll tick runs here to move the level.
    studio->masterLevel = 1.0f;
    const auto d = paint();
    // The same colour is expected for Lead, Pad and Kick, so one value serves the stripes and the
    // waveform.
    const auto ct = studio::trackColour (0, theme->accent);
    EXPECT_TRUE (svtest::near (d.at (11, (int) rowCentre (0)), ct, 3)) << "a playing track's stripe";
    // The expected colour is blended in painting order, the lane's ground first and the stripe
    // over it; the other order would give another colour. White at .025 over black is a grey of
    // about 6 in 255.
    const auto mutedStripe =
        juce::Colours::black.overlaidWith (studio::alphaOf (juce::Colours::white, 0.025f)).overlaidWith (studio::alphaOf (ct, 0.35f));
    EXPECT_TRUE (svtest::near (d.at (11, (int) rowCentre (1)), mutedStripe, 3)) << "the muted stripe at .35";
    // The mute chip begins at x 14, so x 18 lies inside it. The same point on row 0 must stay
    // unlit.
    EXPECT_TRUE (svtest::near (d.at (18, (int) rowCentre (1)), juce::Colour (0xfff2a33a), 3)) << "its lit M chip";
    EXPECT_FALSE (svtest::near (d.at (18, (int) rowCentre (0)), juce::Colour (0xfff2a33a), 3));
    EXPECT_TRUE (svtest::near (d.at (61, (int) rowCentre (5)), theme->accent, 3)) << "the locked track's padlock ground";

    // The master row is 26 px high and sits right under the rows: 366 + 13 = 379.
    const int masterCentre = 30 + 42 * shownRows + 13;
    EXPECT_TRUE (svtest::near (d.at (900, masterCentre), juce::Colour (0xffff6b6b), 3)) << "the master clipping at level 1";
    // The slider is 23 px high from height - 27, so this y crosses its middle.
    EXPECT_TRUE (svtest::near (d.at (638, height - 16), theme->accent, 3)) << "BRIGHT's 2 px mark at its neutral middle";
    EXPECT_FALSE (svtest::near (d.at (650, height - 16), theme->accent, 3));

    // Kick's waveform over its clip in the intro; nothing but the lane's ground in Pad's silent verse.
    const auto kick = juce::Colours::black.overlaidWith (studio::alphaOf (juce::Colours::white, 0.012f))
                          .overlaidWith (studio::alphaOf (ct, 0.5f))
                          .overlaidWith (studio::alphaOf (ct.brighter (0.6f), 0.85f));
    // x 400 lies 90 px into the intro. The point is 7 px below the row's centre, so a flat line
    // through the middle would not colour it.
    EXPECT_TRUE (svtest::near (d.at (400, (int) rowCentre (3) + 7), kick, 4));
    const auto ground = juce::Colours::black.overlaidWith (studio::alphaOf (juce::Colours::white, 0.022f));
    EXPECT_TRUE (svtest::near (d.at (310 + 211 * 3 + 50, (int) rowCentre (1) + 7), ground, 2));
}

/** The largest difference in any channel of any pixel between two drawings of the same size. */
int largestDifference (const svtest::Drawing& a, const svtest::Drawing& b)
{
    // Equal drawings give 0, and a channel can differ by 255 at most.
    int most = 0;
    for (int y = 0; y < a.image.getHeight(); ++y)
        for (int x = 0; x < a.image.getWidth(); ++x)
        {
            const auto p = a.at (x, y), q = b.at (x, y);
            most = std::max ({ most, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                               std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
        }
    return most;
}

TEST_F (StudioPaintTest, KeptLaneLayersPaintWhatDrawingTheLanesAnewPaints)
{
    // Declared ahead of the table because the last change captures it by reference and hands its
    // address to the view.
    ArrView window;
    // The changes pile up, none is undone: the zoomed round is still muted, picked, split and 64
    // px tall, where int (336 / 64) = 5 rows show.
    const struct
    {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        { "nothing", [] {} },
        { "a track muted", [this] { context.mixes[3].mute = true; } },
        { "a clip picked",
          [this] {
              studio->pickedClips.insert ({ 2, 2048, 4096 });
          } },
        { "a split", [this] { p.song.setSplit (3, 1024, true); } },
        { "taller lanes", [this] { studio->laneHeight = 64; } },
        { "zoomed into the verse",
          [this, &window]
          {
              window.firstBar = 2.0;
              window.visibleBars = 2.0;
              studio->bars = &window;
          } },
    };
    for (const auto& change : changes)
    {
        change.apply();
        // The first paint with layers on comes right after the change, so a layer left from before
        // it would differ from the lanes drawn anew.
        studio->laneLayers = true;
        const auto kept = paint();
        const auto again = paint();
        studio->laneLayers = false;
        const auto anew = paint();
        // A difference of 2 leaves room for rounding when layers are blended; two paints from the
        // same layers have to agree exactly.
        EXPECT_LE (largestDifference (kept, anew), 2) << change.change;
        EXPECT_EQ (largestDifference (kept, again), 0) << change.change;
    }
}

TEST_F (StudioPaintTest, CountHintAndMasterTextsAreInked)
{
    const auto d = paint();
    ASSERT_NE (d.find ("16TRACKS"), nullptr);
    EXPECT_TRUE (inkIn (d, { 16, 6, 66, 16 }, theme->textDim));
    ASSERT_NE (d.find ("9below(scroll)"), nullptr) << "17 rows with the add row, 8 shown";
    EXPECT_TRUE (inkIn (d, { 112, 6, 110, 16 }, theme->accent));
    ASSERT_NE (d.find ("Master"), nullptr);
    // One run holds the effects text and the level, so its start and its end are checked apart.
    ASSERT_NE (runStarting (d, "noeffectsyet"), nullptr);
    EXPECT_TRUE (runStarting (d, "noeffectsyet")->text.endsWith ("0.0dB"));
    const int masterTop = 30 + 42 * shownRows;
    // The master's texts stand on this grey, so their ink is measured against it instead of black.
    const auto masterGround = juce::Colours::black.overlaidWith (studio::alphaOf (juce::Colours::white, 0.05f));
    EXPECT_TRUE (inkIn (d, { 22, masterTop + 4, 60, 18 }, theme->text, masterGround));
    EXPECT_TRUE (inkIn (d, { 92, masterTop + 4, 200, 18 }, theme->textDim, masterGround));
    EXPECT_EQ (runStarting (d, "+instrument"), nullptr) << "a song of 16 tracks has no add row";
    EXPECT_NE (d.find ("2TRACKS"), nullptr) << "the open group's count";
    EXPECT_NE (d.find ("2TRACKS(FOLDED)"), nullptr) << "the folded group's count";

    // 1000 stands for the master; track 3's effect must stay out of the master's text.
    context.effectsOn = { { 1000, "eq" }, { 1000, "limit" }, { 3, "comp" } };
    context.live.masterGain = -3.26f;
    const auto withEffects = paint();
    ASSERT_NE (runStarting (withEffects, "EQ,Limiter"), nullptr) << "the master's own effects in the chain's order";
    EXPECT_TRUE (runStarting (withEffects, "EQ,Limiter")->text.endsWith ("-3.3dB"));
}

TEST_F (StudioPaintTest, PaintKeepsItsListsTheRowWindowAndItsPartCopies)
{
    paint();
    // A vector that is cleared and refilled to the same size keeps its buffer, so an unchanged
    // address shows that no new list was made.
    const auto* first = studio->clipHits.data();
    const auto count = studio->clipHits.size();
    const int copies = partCopies;
    EXPECT_EQ (copies, 1) << "the MIDI track's part, copied once";
    paint();
    EXPECT_EQ (studio->clipHits.data(), first) << "cleared, not made anew";
    EXPECT_EQ (studio->clipHits.size(), count);
    EXPECT_EQ (partCopies, copies) << "no copy while the song is unchanged";

    // The paint itself pulls a row past the end back to the last valid one, 17 - 8 = 9.
    studio->firstRow = 99;
    const auto d = paint();
    EXPECT_EQ (studio->firstRow, 9) << "17 rows, 8 shown";
    EXPECT_NE (d.find ("9above(scroll)"), nullptr);
}

TEST_F (StudioPaintTest, GhostsScrollIntoViewOnceAndAClipDragShowsWhereItGoes)
{
    // The ghosts are drawn in the add row, row 16, which is out of sight while firstRow is 0.
    context.lanes = { { 1.0, 2.0, "layer on its way" } };
    paint();
    EXPECT_TRUE (studio->ghostScrolled);
    EXPECT_EQ (studio->firstRow, 9) << "the ghosts' row comes into view";
    const auto shown = paint();
    EXPECT_NE (shown.find ("layeronitsway"), nullptr) << "drawn in the add row's lane on the next paint";
    // ghostScrolled stays set while ghosts remain, so the paint leaves firstRow alone; clearing
    // the lanes resets it for the next ghosts.
    studio->firstRow = 0;
    paint();
    EXPECT_EQ (studio->firstRow, 0) << "only once: the user may scroll away";
    context.lanes.clear();
    paint();
    EXPECT_FALSE (studio->ghostScrolled);

    studio->clipDragging = true;
    studio->dragTrack = 0;
    studio->dragStart = 0;
    studio->dragEnd = 2048;
    // 2304 ticks are two bars of 1024 and one beat of 256, which reads as bar 3 beat 2 when
    // counted from one.
    studio->newStart = 2048 + 256;
    studio->newEnd = 4096 + 256;
    EXPECT_NE (paint().find ("movetobar3beat2"), nullptr);
    studio->newStart = 0;
    studio->newEnd = 2048;
    EXPECT_EQ (runStarting (paint(), "moveto"), nullptr) << "back where it started: the faint box alone";
}
} // namespace

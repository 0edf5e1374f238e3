// The grains page painted into an image on the pages' harness, over a made-up sound with known peaks
// and display words stored by hand: the waveform and its trims, the cells in each mode, the grain
// trail, the meter, the page without a sound, the message and the busy note.

#include "ui/pages/PageFixture.h"

#include "support/AllocationCounter.h"
#include "ui/pages/grains/GrainsDrawRules.h"
#include "ui/pages/grains/GrainsPage.h"

#include <algorithm>

namespace
{
namespace rules = sv::ui::grains;
using svtest::PageTest;

// The tests sample fixed pixels, so the page, the geometry and the images all share this size.
constexpr int pageW = 1064, pageH = 644;

// The sum runs from 0 for black to 765 for white and ignores alpha. The thresholds in the tests
// are on this scale.
int brightness (juce::Colour c)
{
    return c.getRed() + c.getGreen() + c.getBlue();
}

// Each channel is compared by itself and alpha is ignored. A wider tolerance loosens an expected
// match but tightens an expected mismatch.
bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 12)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += near (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
    return n;
}

int brighterPixels (const juce::Image& image, juce::Rectangle<int> area, int level)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += brightness (image.getPixelAt (x, y)) > level ? 1 : 0;
    return n;
}

// Tests change the context, or the page's own fields, and then sample pixels from painted(). The
// page gets no notice of a change to the context, so what a test sees is what paint works out from
// the state it finds. Each painted() is also one step of the grain trail's fade, so the number of
// calls matters.
class GrainsPaintTest : public PageTest
{
protected:
    GrainsPage page{ context, theme };
    // Worked out for 8 chops, so the cell positions taken from it hold only while the settings
    // keep that count.
    const rules::Geometry geo = rules::geometry (pageW, pageH, 8);
    // The waveform band starts at y 108 and is r high, with middle as its centre line. Members are
    // initialised in the order they are declared, so these must stay below geo, and r before
    // middle.
    const float r = geo.displayHeight - 78.0f, middle = 108.0f + r / 2.0f;

    void SetUp() override
    {
        PageTest::SetUp();
        page.setSize (pageW, pageH);
    }

    /** Seconds of stereo sound at 44100 Hz whose overview holds level everywhere. */
    void loadSound (float level = 1.0f, size_t peaks = (size_t) sv::grains::numPeaks, int seconds = 1)
    {
        // Each call makes a new source object, which is how a test swaps one sound for another.
        // The samples are silent while the peaks hold the level, so bars in the image can only
        // come from the overview.
        auto source = std::make_shared<sv::grains::Source>();
        source->buffer.setSize (2, 44100 * seconds);
        source->buffer.clear();
        source->name = "Glass Pad";
        // The number of peaks is the caller's choice and need not fit the buffer's length; the
        // out-of-range test passes 3 and 0.
        source->peaks.assign (peaks, level);
        context.grainSource = source;
        context.grainsLoaded = true;
    }

    /** The page alone (no controls) painted over black. */
    juce::Image painted()
    {
        juce::Image image (juce::Image::ARGB, pageW, pageH, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        // Calling paint directly leaves the child components out, so no button or dial can cover a
        // sampled pixel.
        page.paint (g);
        return image;
    }

    /** The column of waveform bar i. */
    int barX (int i) const { return 18 + 2 * i; }
};

TEST_F (GrainsPaintTest, BarsInsideTheTrimsAreBrighterThanOutside)
{
    loadSound (0.6f);
    // Hold mode highlights no chop, so the trims alone decide how bright a bar is.
    context.grains.mode = sv::grains::modeHold;
    context.grains.trimStart = 0.25f;
    context.grains.trimEnd = 0.75f;
    const auto image = painted();

    const int bars = rules::barCount (pageW);
    std::vector<int> inside, outside;
    for (int i = 0; i < bars; ++i)
    {
        // The bars from 0.2 to 0.3 and from 0.7 to 0.8 are counted as inside, although the trims
        // at 0.25 and 0.75 run through them. About a sixth of that group is therefore dim, too
        // little to move its median.
        const float f = (float) i / (float) bars;
        (f > 0.3f && f < 0.7f   ? inside
         : f < 0.2f || f > 0.8f ? outside
                                : inside)
            .push_back (brightness (image.getPixelAt (barX (i), (int) middle)));
    }
    // Medians are compared, so a few odd columns, such as the trim edges, do not decide the
    // result.
    std::sort (inside.begin(), inside.end());
    std::sort (outside.begin(), outside.end());
    EXPECT_GT (inside[inside.size() / 2], outside[outside.size() / 2] + 150);
    // Between the bars the display's background shows: the bars are drawn one every 2 pixels.
    EXPECT_LT (brightness (image.getPixelAt (barX (bars / 2) + 1, (int) (middle - 0.6f * r * 0.46f) - 4)), 80);
}

TEST_F (GrainsPaintTest, HoldModeFadesTheCellsAndHighlightsNoChop)
{
    // Low bars leave clear face below the cell's waveform and clear display above the strip's
    // bars, where the points below are sampled.
    loadSound (0.3f);
    page.selectedCell = 1;
    const auto cell = geo.cell (1).toNearestInt();
    const juce::Point<int> face (cell.getX() + 4, cell.getBottom() - 6); // under the waveform, off the outline
    const juce::Point<int> outline (cell.getCentreX(), cell.getY());
    // Chop 1 of 8 spans 1/8 to 2/8 of the strip, so 1.5/8 is its centre.
    const juce::Point<int> chopFill ((int) geo.stripXOf (1.5f / 8.0f) + 1, 112); // above the low bars

    const auto step = painted();
    EXPECT_TRUE (near (step.getPixelAt (face.x, face.y), theme->raised, 3));
    EXPECT_TRUE (near (step.getPixelAt (outline.x, outline.y), theme->accentLight, 40)) << "the picked cell is outlined";
    const auto stepFill = step.getPixelAt (chopFill.x, chopFill.y);

    context.grains.mode = sv::grains::modeHold;
    const auto hold = painted();
    // A cell's face in hold mode has 35% opacity, and painted() starts from black, so a channel of
    // 100 comes out at 35.
    const auto faded = juce::Colours::black.overlaidWith (theme->raised.withMultipliedAlpha (0.35f));
    EXPECT_TRUE (near (hold.getPixelAt (face.x, face.y), faded, 3)) << hold.getPixelAt (face.x, face.y).toDisplayString (false);
    EXPECT_FALSE (near (hold.getPixelAt (outline.x, outline.y), theme->accentLight, 40)) << "no chop highlighted in hold mode";
    EXPECT_LT (brightness (hold.getPixelAt (chopFill.x, chopFill.y)), brightness (stepFill)) << "nor its part of the waveform";

    // The same goes for no cell at all, and for one the host put beyond the chops.
    context.grains.mode = sv::grains::modeStep;
    // Both must leave the display exactly as hold mode draws it: -1 picks nothing, and 12 lies
    // past the last of the 8 chops.
    for (const int none : { -1, 12 })
    {
        page.selectedCell = none;
        const auto image = painted();
        EXPECT_EQ (image.getPixelAt (chopFill.x, chopFill.y), hold.getPixelAt (chopFill.x, chopFill.y)) << none;
    }
}

TEST_F (GrainsPaintTest, AGrainShowsAtItsPlaceAndItsTrailFadesOnceItEnds)
{
    loadSound (0.05f);
    context.grains.mode = sv::grains::modeHold;
    // The baseline without grains, against which the glow and the end of the trail are measured.
    const auto quiet = painted();
    const int x = (int) geo.stripXOf (0.5f), y = (int) middle;

    context.grainsDisplay.grainPos[7] = 0.5f;
    context.grainsDisplay.grainLevel[7] = 1.0f;
    const auto sounding = painted();
    EXPECT_FLOAT_EQ (page.grainAlpha[7], 1.0f);
    EXPECT_GT (brightness (sounding.getPixelAt (x, y)), 600) << "the white core";
    EXPECT_GT (brightness (sounding.getPixelAt (x + 8, y)), brightness (quiet.getPixelAt (x + 8, y)) + 30) << "the glow around it";

    // A negative position means that the slot has no grain. The page then fades what it last drew
    // there instead of dropping it at once.
    context.grainsDisplay.grainPos[7] = -1.0f;
    painted();
    EXPECT_FLOAT_EQ (page.grainAlpha[7], 0.8f);
    painted();
    // Each paint multiplies the alpha by 0.8: 1, 0.8, 0.64.
    EXPECT_FLOAT_EQ (page.grainAlpha[7], 0.64f);
    // Fourteen more paints make sixteen fades. 0.8 to the 15th is about 0.035 and to the 16th
    // about 0.028, the first value below 0.03, so the paint after the loop must match the quiet
    // image.
    for (int i = 2; i < 16; ++i)
        painted();
    EXPECT_EQ (painted().getPixelAt (x, y), quiet.getPixelAt (x, y)) << "gone once below 0.03";
    for (size_t i = 0; i < page.grainAlpha.size(); ++i)
        if (i != 7)
            EXPECT_EQ (page.grainAlpha[i], 0.0f) << "no other slot drawn: " << i;
}

TEST_F (GrainsPaintTest, OnlyAPaintOfTheDisplayMovesTheTrail)
{
    loadSound();
    context.grainsDisplay.grainPos[3] = 0.25f;
    context.grainsDisplay.grainLevel[3] = 1.0f;
    painted();
    context.grainsDisplay.grainPos[3] = -1.0f;
    juce::Image image (juce::Image::ARGB, pageW, pageH, true);
    {
        juce::Graphics g (image);
        // The clip leaves the display out, and such a paint must not advance the fade. Otherwise a
        // trail would die faster whenever a cell or button repaints.
        g.reduceClipRegion (geo.cellRow().toNearestInt()); // a cell or a button repainted alone
        page.paint (g);
    }
    EXPECT_FLOAT_EQ (page.grainAlpha[3], 1.0f);
    painted();
    // The first fade comes only now, so the clipped paint in between did not count as a step.
    EXPECT_FLOAT_EQ (page.grainAlpha[3], 0.8f);
}

TEST_F (GrainsPaintTest, TheKeptDisplayFollowsTheTrimsTheThemeAndTheSound)
{
    loadSound (0.6f);
    context.grains.mode = sv::grains::modeHold;
    const int bars = rules::barCount (pageW);
    // The early bar sits just past a quarter of the sound, so moving the start trim to 0.3 puts it
    // outside. The tall point is 40 pixels above the centre line, within reach of bars at 0.6 but
    // not at 0.05.
    const juce::Point<int> early (barX (bars / 4 + 3), (int) middle), tall (barX (bars / 2), (int) middle - 40);
    const juce::Point<int> low (310, 303); // the display's face near its bottom, mixed toward the theme
    const auto before = painted();

    // Nothing but the setting changes, and no page method is called, so paint itself has to notice
    // that its kept picture is stale.
    context.grains.trimStart = 0.3f;
    const auto trimmed = painted();
    EXPECT_LT (brightness (trimmed.getPixelAt (early.x, early.y)), brightness (before.getPixelAt (early.x, early.y)) - 100);

    // The page sees the fixture's theme variable, so assigning another theme here reaches it at
    // the next paint.
    theme = sv::ui::theme (0);
    EXPECT_NE (painted().getPixelAt (low.x, low.y), trimmed.getPixelAt (low.x, low.y));

    // Proves that a bar did cover this point before the swap; without it the darkness checked
    // below would say nothing.
    EXPECT_GT (brightness (trimmed.getPixelAt (tall.x, tall.y)), 300);
    loadSound (0.05f);
    EXPECT_LT (brightness (painted().getPixelAt (tall.x, tall.y)), 100) << "another sound's bars";
}

TEST_F (GrainsPaintTest, TheMeterTurnsRedAboveTheTop)
{
    const auto dial = page.outputDial.getBounds();
    // The meter stands to the right of the dial. The point is near its foot, so a half-high fill
    // covers it too, and at 0.99 it shows that the red reaches down the bar.
    const juce::Point<int> low (dial.getRight() + 20, dial.getBottom() - 24);
    const struct
    {
        float peak;
        juce::Colour fill;
    } cases[] = { { 0.99f, juce::Colour (0xffff5a5a) }, { 0.5f, theme->accent } };
    for (const auto& c : cases)
    {
        context.grainsDisplay.peak = c.peak;
        EXPECT_TRUE (near (painted().getPixelAt (low.x, low.y), c.fill, 2)) << c.peak;
    }
    context.grainsDisplay.peak = 0.0f;
    EXPECT_FALSE (near (painted().getPixelAt (low.x, low.y), theme->accent, 40)) << "silence: only the track";
}

TEST_F (GrainsPaintTest, WithoutASoundOnlyTheInvitationAndTheFramesAreDrawn)
{
    // This has to be painted before loadSound, because the fixture has no way to take a sound out
    // again.
    const auto empty = painted();
    loadSound (1.0f);
    const auto loaded = painted();

    // The invitation's dim line sits where the sound's waveform would.
    const auto invitation =
        juce::Rectangle<float> (0.0f, 56.0f + 0.22f * geo.displayHeight, geo.display().getWidth(), 0.78f * geo.displayHeight)
            .withSizeKeepingCentre (geo.display().getWidth(), 20.0f)
            .toNearestInt();
    // Text is drawn with soft edges, so the check counts pixels near the colour and asks for a
    // minimum instead of an exact picture.
    EXPECT_GT (pixelsNear (empty, invitation, theme->textDim, 40), 20);

    // No name, no facts and no bars.
    const juce::Rectangle<int> header (18, 68, 300, 34);
    EXPECT_EQ (pixelsNear (empty, header, theme->text, 60), 0);
    EXPECT_GT (pixelsNear (loaded, header, theme->text, 60), 20);
    int bars = 0;
    // The first 40 bar columns are sampled 20 pixels above the centre line, where a sound with
    // full peaks would light them.
    for (int i = 0; i < 40; ++i)
        bars += brightness (empty.getPixelAt (barX (i), (int) middle - 20)) > 300 ? 1 : 0;
    EXPECT_EQ (bars, 0);

    // The cells keep their faces but show no waveform.
    const auto cell = geo.cell (3).toNearestInt();
    // The inset keeps the cell's outline out of the count, so brighter pixels here must belong to
    // a waveform.
    const juce::Rectangle<int> wave (cell.getX() + 6, cell.getY() + 20, cell.getWidth() - 12, 30);
    const int face = brightness (theme->raised);
    EXPECT_EQ (brighterPixels (empty, wave, face + 60), 0);
    EXPECT_GT (brighterPixels (loaded, wave, face + 60), 20);

    // The panels and the dots stay.
    EXPECT_TRUE (near (empty.getPixelAt (pageW - 150, 70), theme->panel, 2));
    EXPECT_TRUE (near (empty.getPixelAt (pageW - 150, 300), theme->panel, 2));
    // The dots are drawn by the page's own paint and are no child components, so they show up in
    // painted().
    const auto dot = page.knobs[0].dot.getCentre().toInt();
    EXPECT_TRUE (near (empty.getPixelAt (dot.x, dot.y), theme->accent, 8));
}

TEST_F (GrainsPaintTest, TheMessageShowsInTheLightAccentForUnderSevenSeconds)
{
    // The gap between the two buttons, from 16 pixels after the library button to 12 before the
    // hold button.
    const juce::Rectangle<int> area (page.libraryButton.getRight() + 16, 8, page.holdButton.getX() - page.libraryButton.getRight() - 28,
                                     34);
    EXPECT_EQ (pixelsNear (painted(), area, theme->accentLight, 30), 0);

    page.onMessage ("Couldn't read that file");
    EXPECT_GT (pixelsNear (painted(), area, theme->accentLight, 30), 30);
    // Moving the start time back replaces a wait of seven seconds. The message is at least 7000 ms
    // old when paint looks at it, so that age already counts as over.
    page.messageTime = juce::Time::getMillisecondCounter() - 7000;
    EXPECT_EQ (pixelsNear (painted(), area, theme->accentLight, 30), 0) << "gone at 7000 ms, before the tick clears it";
}

TEST_F (GrainsPaintTest, TheBusyNoteShowsUnderTheAddButtonWhileRecording)
{
    const auto add = page.addButton.getBounds();
    const juce::Rectangle<int> area (pageW - 260, add.getY() + 40, 260, add.getHeight());
    // The area must hold none of this colour beforehand, so that the pixels counted below can only
    // be the note's.
    EXPECT_EQ (pixelsNear (painted(), area, theme->accentLight, 30), 0);
    page.busy = true;
    EXPECT_GT (pixelsNear (painted(), area, theme->accentLight, 30), 30);
}

TEST_F (GrainsPaintTest, ValuesOutOfRangeAndAShortOverviewDrawInsideTheirArrays)
{
    // The sanitizers catch any read past the peaks or the cells.
    loadSound (1.0f, 3);
    auto& s = context.grains;
    s.chops = 16;
    s.cellChop[4] = 99;
    s.cellChop[5] = -7;
    // The trims are out of range and also the wrong way round, with the start after the end.
    s.trimStart = 1.5f;
    s.trimEnd = -2.0f;
    s.env = 12;
    s.clock = -4;
    // With the link cleared, the position is taken from a cell's own value, which brings the 40
    // stored in the last cell into play.
    s.link[sv::grains::knobPosition] = false;
    s.chop[15][sv::grains::knobPosition] = 40.0f;
    page.selectedCell = 40;
    context.grainsDisplay.currentStep = 99;
    context.grainsDisplay.grainPos[0] = 4.0f;
    context.grainsDisplay.grainLevel[0] = 1.0f;
    context.grainsDisplay.lastNote = 200;
    context.grainsDisplay.heldNotes = 3;
    // The modes are 0 to 2; 7 stands for a value that none of the page's branches name.
    for (const int mode : { 0, 1, 2, 7 })
    {
        s.mode = mode;
        painted();
    }
    // With no peaks at all, an index limit worked out as size() - 1 would wrap round to a huge
    // number, so the empty overview needs a path of its own.
    loadSound (1.0f, 0);
    EXPECT_NO_FATAL_FAILURE (painted()) << "an overview without peaks draws no bars";
}

TEST_F (GrainsPaintTest, APaintAllocatesNoMoreForALongerSound)
{
    // Every grain slot sounds and notes are held, so the counted paint includes the grains and the
    // note display.
    context.grainsDisplay.grainPos.fill (0.4f);
    context.grainsDisplay.grainLevel.fill (0.5f);
    context.grainsDisplay.heldNotes = 2;
    context.grainsDisplay.lastNote = 62;
    const auto heapCalls = [this] (int seconds)
    {
        // The number of peaks stays the same and only the buffer grows, from 441000 to 3969000
        // samples a channel. A paint that copied or scanned samples into new memory would show up
        // as a higher count.
        loadSound (0.7f, (size_t) sv::grains::numPeaks, seconds);
        painted();
        // The image and its graphics context are made before counting starts, so their own
        // allocations stay out of the result.
        juce::Image image (juce::Image::ARGB, pageW, pageH, true);
        juce::Graphics g (image);
        page.paint (g); // the glyphs of this sound's texts are cached now
        svtest::ScopedAllocationCount count;
        page.paint (g);
        return count.count();
    };
    // Lengths whose facts read alike ("10.0 S", "90.0 S"): only the texts' own glyphs may differ.
    const auto shorter = heapCalls (10);
    EXPECT_EQ (heapCalls (90), shorter);
}
} // namespace

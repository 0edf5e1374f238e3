// The voice page painted into images on the pages' harness from made-up snapshots: the panels'
// headings and badge, the stage steps' dots and the pulsing halo, the state without a helper, the
// recording line, and helper texts kept inside their boxes.

#include "ui/pages/PageFixture.h"

#include "ui/pages/voice/VoicePage.h"
#include "ui/pages/voice/VoicePaint.h"

#include "ui/look/LookTestSupport.h"

#include <cmath>

namespace
{
constexpr int pageW = 1064, pageH = 604; // the editor's size for the page

// Where the status panel puts things on a page of that size.
constexpr float x3 = 0.47f * pageW + 14.0f, x4 = x3 + 18.0f, innerW = pageW - x3 - 36.0f;
constexpr float stepsTop = 370.0f + 54.0f + 8.0f;

class VoicePaintTest : public svtest::PageTest
{
protected:
    std::unique_ptr<VoicePage> page;

    void SetUp() override
    {
        PageTest::SetUp();
        theme = sv::ui::theme (0); // violet: no accent near the fixed amber or reds
        page = std::make_unique<VoicePage> (context, theme);
        page->stopTimer(); // the clock moves only when a test says so
        page->setBounds (0, 0, pageW, pageH);
    }

    juce::Image painted() const
    {
        juce::Image image (juce::Image::ARGB, pageW, pageH, true);
        juce::Graphics g (image);
        page->paint (g);
        return image;
    }

    // Kept in the look gallery, to see the page as a person would.
    static void keep (const juce::Image& image, const juce::String& name)
    {
        const auto folder = svtest::galleryFolder().getChildFile ("voice-page");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    static sv::voice::Snapshot runningInSecondStage (int counter)
    {
        sv::voice::Snapshot s;
        s.connected = true;
        s.counter = counter;
        s.stages = { { "sing", "Singing" }, { "score", "Score" }, { "mix", "Mix" } };
        sv::voice::Job job;
        job.id = "0123456789ab";
        job.state = "running";
        job.stage = "score";
        job.title = "Hold me";
        job.written = true;
        s.jobs.push_back (job);
        return s;
    }
};

float distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getFloatRed() - b.getFloatRed()) + std::abs (a.getFloatGreen() - b.getFloatGreen()) +
           std::abs (a.getFloatBlue() - b.getFloatBlue());
}

// Pixels of area within tolerance of colour: text and marks of that colour drawn there.
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, float tolerance = 0.25f)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += distance (image.getPixelAt (x, y), colour) < tolerance ? 1 : 0;
    return n;
}

// Pixels of area that differ from the panel behind them.
int marked (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            n += c.getBrightness() > 0.3f ? 1 : 0;
        }
    return n;
}

TEST_F (VoicePaintTest, ThePanelsCarryTheirHeadingsAndTheBadge)
{
    const auto image = painted();
    const auto heading = theme->accentLight;
    EXPECT_GT (pixelsNear (image, { 18, 16, 120, 18 }, heading), 10) << "LYRICS";
    EXPECT_GT (pixelsNear (image, { 18, pageH - 168, 160, 18 }, heading), 10) << "VOCAL STYLE";
    EXPECT_GT (pixelsNear (image, { (int) x3 + 18, 16, 260, 18 }, heading), 10) << "THE SONG AND THE VOICE";
    EXPECT_GT (pixelsNear (image, { pageW - 114, 16, 96, 18 }, heading), 10) << "EXPERIMENTAL";
    EXPECT_GT (pixelsNear (image, { (int) x4, 352, 200, 18 }, heading), 10) << "the helper's title";
    // The panels are opaque cards with gaps of the editor's background between them.
    EXPECT_EQ (image.getPixelAt (pageW / 4, pageH / 2).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt ((int) (0.47f * pageW) + 7, 100).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (pageW - 40, 330).getAlpha(), 0);
}

TEST_F (VoicePaintTest, ADoneStepIsGreenAndTheActiveOnesHaloFollowsTheClock)
{
    page->setSnapshot (runningInSecondStage (1));
    const float cw = innerW / 3.0f;
    const int first = (int) (x4 + cw / 2.0f), second = (int) (x4 + cw + cw / 2.0f), dotY = (int) stepsTop + 9;
    const int haloY = (int) stepsTop - 1; // inside the halo, above the dot

    page->clock = juce::MathConstants<float>::pi / 10.0f; // sin (5 clock) = 1: the brightest halo
    const auto bright = painted();
    keep (bright, "running-second-stage");
    EXPECT_LT (distance (bright.getPixelAt (first, dotY), juce::Colour (0xff5fbf8f)), 0.05f) << "the first step is done";
    EXPECT_LT (distance (bright.getPixelAt (second, dotY), theme->accent), 0.05f) << "the second is active";
    EXPECT_GT (pixelsNear (bright, { first + 12, (int) stepsTop + 8, (int) cw - 24, 2 }, juce::Colour (0xff5fbf8f), 0.6f), 20)
        << "with a green connector after the done step";

    page->clock = 3.0f * juce::MathConstants<float>::pi / 10.0f; // sin = -1: no halo at all
    const auto dark = painted();
    auto done = runningInSecondStage (2);
    done.jobs[0].state = "done";
    page->setSnapshot (done);
    page->clock = juce::MathConstants<float>::pi / 10.0f;
    const auto noHalo = painted();
    EXPECT_EQ (dark.getPixelAt (second, haloY), noHalo.getPixelAt (second, haloY)) << "at its low the halo vanishes";
    EXPECT_LT (distance (bright.getPixelAt (second, haloY), theme->accent),
               distance (dark.getPixelAt (second, haloY), theme->accent) - 0.1f)
        << "at its high it glows in the accent";
    EXPECT_LT (distance (noHalo.getPixelAt (second, dotY), juce::Colour (0xff5fbf8f)), 0.05f) << "a finished job: every step done";
}

TEST_F (VoicePaintTest, WithoutTheHelperOnlyTheTitleWaveExplanationAndReasonShow)
{
    context.silicon = false;
    auto s = runningInSecondStage (1);
    s.message = "couldn't reach the helper";
    s.error = true;
    s.jobs.clear();
    page->setSnapshot (s);
    ASSERT_TRUE (page->createHint.isNotEmpty()) << "the button rules give a hint, which this state leaves unpainted";
    const juce::Rectangle<int> statusLine ((int) x4, pageH - 28, (int) innerW, 16);
    const auto& create = page->createButton;
    const juce::Rectangle<int> createHint (create.getX(), create.getBottom() + 2, create.getWidth(), 16);

    const auto connected = painted();
    keep (connected, "connected-no-job");
    EXPECT_GT (pixelsNear (connected, statusLine, juce::Colour (0xffff8f8f)), 10) << "connected: the failed sentence in red";
    EXPECT_GT (pixelsNear (connected, createHint, juce::Colour (0xfff2c14e)), 5) << "and the create hint in amber";
    EXPECT_GT (marked (connected, { (int) x4, 492, (int) innerW, 16 }), 50) << "and the panel hint";

    s.connected = false;
    s.status = "no connection file";
    s.counter = 2;
    page->setSnapshot (s);
    const auto missing = painted();
    keep (missing, "no-helper");
    EXPECT_EQ (pixelsNear (missing, statusLine, juce::Colour (0xffff8f8f)), 0) << "no status line";
    EXPECT_EQ (pixelsNear (missing, createHint, juce::Colour (0xfff2c14e)), 0) << "no create hint";
    EXPECT_EQ (marked (missing, { (int) x4, 490, (int) innerW, 22 }), 0) << "no panel hint under the explanation";
    EXPECT_GT (marked (missing, { (int) x4, (int) stepsTop, (int) innerW, 60 }), 50) << "the explanation";
    EXPECT_GT (marked (missing, { (int) x4, (int) stepsTop + 88, (int) innerW, 16 }), 10) << "and the reason";
    // The steps would put a dot here; the explanation's first line starts at the left instead.
    const float cw = innerW / 3.0f;
    EXPECT_GT (distance (missing.getPixelAt ((int) (x4 + cw / 2.0f), (int) stepsTop + 9), juce::Colour (0xff5fbf8f)), 0.2f);
}

TEST_F (VoicePaintTest, TheRecordingLineIsRed)
{
    page->mode = 1;
    page->recording = true;
    page->bpm = 120.0;
    page->recordFrom = 0.0;
    page->recordUntil = 20.0;
    context.playhead.position = 10.0 * 48000.0;
    const juce::Rectangle<int> takeLine ((int) x3 + 18, 148, (int) (innerW / 2.0f - 76.0f), 30);
    const auto image = painted();
    keep (image, "recording");
    EXPECT_GT (pixelsNear (image, takeLine, juce::Colour (0xffff5a6e)), 20);

    page->recording = false;
    EXPECT_EQ (pixelsNear (painted(), takeLine, juce::Colour (0xffff5a6e)), 0) << "the idle line is dim";
}

TEST_F (VoicePaintTest, TheHelpersLongTextsStayInsideTheirBoxes)
{
    const auto longest = [] (sv::voice::Snapshot s, const char* state)
    {
        auto& job = s.jobs[0];
        job.state = state;
        job.title = juce::String::repeatedString ("W", 60);
        job.error = juce::String::repeatedString ("everything failed badly ", 16);
        job.note = juce::String::repeatedString ("N", 80);
        return s;
    };
    const float cw = innerW / 3.0f;

    // Running: the note stays in its step's cell, the rest of its row empty.
    page->setSnapshot (longest (runningInSecondStage (1), "running"));
    auto image = painted();
    const int noteTop = (int) stepsTop + 34;
    EXPECT_GT (marked (image, { (int) (x4 + cw), noteTop, (int) cw, 12 }), 20) << "the active step's note";
    EXPECT_EQ (marked (image, { (int) (x4 + 2.0f * cw) + 1, noteTop, (int) cw - 1, 12 }), 0) << "nothing past its cell";

    // Done: the title ends 70 before the panel's inner edge (no timer for a finished job).
    page->setSnapshot (longest (runningInSecondStage (2), "done"));
    image = painted();
    EXPECT_GT (pixelsNear (image, { (int) x4, 352, (int) innerW - 70, 18 }, theme->accentLight), 50);
    EXPECT_EQ (pixelsNear (image, { (int) (x4 + innerW - 68.0f), 352, 68, 18 }, theme->accentLight), 0);

    // Failed: three lines of error under the steps, nothing below them.
    page->setSnapshot (longest (runningInSecondStage (3), "error"));
    image = painted();
    keep (image, "long-error");
    const int errorTop = (int) stepsTop + 46;
    EXPECT_GT (pixelsNear (image, { (int) x4, errorTop, (int) innerW, 48 }, juce::Colour (0xffff8f8f)), 50);
    EXPECT_EQ (pixelsNear (image, { (int) x4, errorTop + 49, (int) innerW, pageH - errorTop - 49 }, juce::Colour (0xffff8f8f)), 0);
}

TEST (VoicePaintPieces, ACardFallsFromItsTopShadeToItsBottomShadeWithoutSeams)
{
    const auto* theme = sv::ui::theme (0);
    const juce::Colour top (0xff16161c), bottom (0xff0d0d12);
    for (const float scale : { 1.0f, 1.3158f, 2.0f })
    {
        const int w = (int) std::ceil (300 * scale), h = (int) std::ceil (400 * scale);
        juce::Image image (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            sv::ui::voicepage::card (g, { 0.0f, 0.0f, 300.0f, 400.0f }, *theme, false);
        }
        // Inside the outline and away from the corners every pixel is opaque and within two steps
        // of the gradient's shade for its row.
        for (int y = (int) (20 * scale); y < h - (int) (20 * scale); ++y)
        {
            const auto expected = top.interpolatedWith (bottom, ((float) y + 0.5f) / (float) h);
            for (int x = (int) (4 * scale); x < w - (int) (4 * scale); x += 7)
            {
                const auto c = image.getPixelAt (x, y);
                ASSERT_EQ (c.getAlpha(), 255) << "a seam at " << x << ", " << y << ", scale " << scale;
                ASSERT_LE (std::abs (c.getRed() - expected.getRed()) + std::abs (c.getBlue() - expected.getBlue()), 4)
                    << "at " << x << ", " << y << ", scale " << scale;
            }
        }
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "the corner is rounded off";
    }
}

TEST (VoicePaintPieces, TheMeterFillsItsBarToThePercentClamped)
{
    const auto* theme = sv::ui::theme (0);
    const auto barAt = [&] (int percent)
    {
        juce::Image image (juce::Image::ARGB, 300, 20, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff0d0d12)); // a row's dark panel
        sv::ui::voicepage::meter (g, { 0.0f, 0.0f, 300.0f, 20.0f }, "WORDS", percent, *theme);
        return image;
    };
    // The bar runs between the label and the last 34 pixels; its middle row is y = 10.
    const auto lit = [] (const juce::Image& image, int x) { return image.getPixelAt (x, 10).getBrightness() > 0.3f; };
    const auto half = barAt (50), full = barAt (100), over = barAt (250), none = barAt (-5);
    EXPECT_TRUE (lit (half, 100));
    EXPECT_FALSE (lit (half, 250));
    EXPECT_TRUE (lit (full, 250));
    for (int x = 60; x < 260; x += 10)
    {
        EXPECT_EQ (over.getPixelAt (x, 10), full.getPixelAt (x, 10)) << "over 100 draws as 100, at " << x;
        EXPECT_FALSE (lit (none, x)) << "below 0 nothing is filled, at " << x;
    }
}
} // namespace

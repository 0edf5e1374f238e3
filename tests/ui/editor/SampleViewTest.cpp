// The sample view on the processor's harness: presses, drags and releases through synthesised mouse
// events, the parameter values and change gestures the host sees, and its painting at named points.

#include "plugin/PluginTestEnvironment.h"
#include "plugin/ProcessorPeers.h"
#include "ui/EditorControls.h"
#include "ui/look/LookTestSupport.h"

#include "plugin/SkyvendaleProcessor.h"
#include "ui/widgets/processor/SampleView.h"

#include <cmath>
#include <vector>

namespace
{
using sv::plugin::HeadlessHost;

/** What the host hears of the three sample parameters: values set and gestures begun and ended. */
struct HostEar : juce::AudioProcessorListener
{
    explicit HostEar (SkyvendaleProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostEar() override { processor.removeListener (this); }

    juce::String nameOf (int index) const { return processor.getParameters()[index]->getName (64); }
    bool watched (int index) const { return nameOf (index).startsWith ("Sample "); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (!watched (index))
            return;
        ++sets;
        allFinite = allFinite && std::isfinite (value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (watched (index))
            gestures.add ("begin " + nameOf (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (watched (index))
            gestures.add ("end " + nameOf (index));
    }

    SkyvendaleProcessor& processor;
    juce::StringArray gestures;
    int sets = 0;
    bool allFinite = true;
};

class SampleViewTest : public ::testing::Test
{
protected:
    HeadlessHost host;
    EditorControls viewControls{ host.processor() };
    SampleView view{ viewControls };
    HostEar ear{ host.processor() };

    void SetUp() override { view.setSize (900, 180); }

    float raw (const char* id) { return host.processor().parameters.getRawParameterValue (id)->load(); }

    void setRaw (const char* id, float value)
    {
        auto* p = host.processor().parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void setPart (float start, float end)
    {
        setRaw ("smpStart", start);
        setRaw ("smpEnd", end);
        ear.sets = 0;
    }

    juce::MouseEvent event (float x, float y, juce::Point<float> downAt, bool dragged)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &view, &view,
                                 juce::Time::getCurrentTime(), downAt, juce::Time::getCurrentTime(), 1, dragged);
    }

    /** Presses at (x, y), drags through each x in turn, and releases at the last point. */
    void press (float x, float y, const std::vector<float>& dragTo = {}, bool release = true)
    {
        view.mouseDown (event (x, y, { x, y }, false));
        for (const auto to : dragTo)
            view.mouseDrag (event (to, y, { x, y }, true));
        if (release)
            view.mouseUp (event (dragTo.empty() ? x : dragTo.back(), y, { x, y }, !dragTo.empty()));
    }

    // 900 x 180: the waveform is 752 wide from x 14; the buttons sit on rows 84 to 109.
    static constexpr float ww = 752.0f;
    static float xAt (float p) { return 14.0f + p * ww; }
};

TEST_F (SampleViewTest, TuningButtonsStepByWholeSemitonesWithinTwelveAndOpenNoGesture)
{
    const struct
    {
        float tune;
        bool plus;
        float after;
    } cases[] = {
        { 12.0f, true, 12.0f }, { -12.0f, false, -12.0f }, { 11.6f, true, 12.0f }, { 2.6f, true, 4.0f },
        { 0.0f, false, -1.0f }, { -3.4f, false, -4.0f },   { 0.04f, true, 1.0f },
    };
    for (const auto& c : cases)
    {
        setRaw ("smpTune", c.tune);
        ear.sets = 0;
        press (c.plus ? 870.0f : 790.0f, 90.0f);
        EXPECT_NEAR (raw ("smpTune"), c.after, 1e-4f) << c.tune << (c.plus ? " +" : " -");
        EXPECT_EQ (ear.sets, 1);
    }
    EXPECT_TRUE (ear.gestures.isEmpty()) << ear.gestures.joinIntoString (", "); // no begin, so no unmatched end
    EXPECT_EQ (view.dragMode, -1);

    // Just outside a button's rows or columns is the waveform's side, not a button.
    setRaw ("smpTune", 0.0f);
    for (const auto& p : { juce::Point<float> (790.0f, 83.0f), juce::Point<float> (790.0f, 110.0f), juce::Point<float> (886.0f, 90.0f) })
        press (p.x, p.y);
    EXPECT_NEAR (raw ("smpTune"), 0.0f, 1e-5f);
}

TEST_F (SampleViewTest, APressPicksAnEdgeThePartOrNothingAndAlwaysPairsBothGestures)
{
    const struct
    {
        float start, end, x;
        int mode;
    } cases[] = {
        { 0.2f, 0.6f, xAt (0.2f) - 9.0f, 0 },   // within 10 px of the start
        { 0.2f, 0.6f, xAt (0.6f) + 9.5f, 1 },   // of the end
        { 0.2f, 0.6f, 300.0f, 2 },              // between them
        { 0.2f, 0.6f, xAt (0.2f) - 10.5f, -1 }, // before the part
        { 0.2f, 0.6f, 600.0f, -1 },             // after it
        { 0.5f, 0.505f, xAt (0.5f) + 2.0f, 0 }, // both near: the start wins
    };
    for (const auto& c : cases)
    {
        setPart (c.start, c.end);
        ear.gestures.clear();
        press (c.x, 60.0f, {}, false);
        EXPECT_EQ (view.dragMode, c.mode) << c.x;
        if (c.mode == 2)
            EXPECT_NEAR (view.grabOffset, (c.x - 14.0f) / ww - c.start, 1e-5f);
        view.mouseUp (event (c.x, 60.0f, { c.x, 60.0f }, false));
        EXPECT_EQ (view.dragMode, -1);
        EXPECT_EQ (ear.gestures.joinIntoString (", "), "begin Sample Start, begin Sample End, end Sample Start, end Sample End") << c.x;
    }
}

TEST_F (SampleViewTest, DragsKeepTheShortestPartAndTheMovedPartsLength)
{
    // The start dragged past the end stops 0.02 before it.
    setPart (0.2f, 0.6f);
    press (xAt (0.2f), 60.0f, { xAt (0.4f), xAt (0.9f) });
    EXPECT_NEAR (raw ("smpStart"), 0.58f, 1e-5f);
    EXPECT_NEAR (raw ("smpEnd"), 0.6f, 1e-6f);

    // The end dragged before the start stops 0.02 after it, and past the view's left edge too.
    setPart (0.2f, 0.6f);
    press (xAt (0.6f), 60.0f, { xAt (0.1f), -50.0f });
    EXPECT_NEAR (raw ("smpEnd"), 0.22f, 1e-5f);
    EXPECT_NEAR (raw ("smpStart"), 0.2f, 1e-6f);

    // The part dragged far right ends at exactly 1 with its length kept; far left starts at 0.
    setPart (0.2f, 0.5f);
    press (xAt (0.3f), 60.0f, { xAt (0.5f), 5000.0f });
    EXPECT_EQ (raw ("smpEnd"), 1.0f);
    EXPECT_NEAR (raw ("smpStart"), 0.7f, 1e-5f);
    press (xAt (0.8f), 60.0f, { -5000.0f });
    EXPECT_EQ (raw ("smpStart"), 0.0f);
    EXPECT_NEAR (raw ("smpEnd"), 0.3f, 1e-5f);

    // A moved part follows the pointer by where it was grabbed.
    setPart (0.2f, 0.5f);
    press (xAt (0.3f), 60.0f, { xAt (0.4f) });
    EXPECT_NEAR (raw ("smpStart"), 0.3f, 1e-4f);
    EXPECT_NEAR (raw ("smpEnd"), 0.6f, 1e-4f);

    // A press outside the edges and the part drags nothing.
    setPart (0.2f, 0.5f);
    press (xAt (0.8f), 60.0f, { xAt (0.1f), xAt (0.9f) });
    EXPECT_EQ (ear.sets, 0);
    EXPECT_TRUE (ear.allFinite);
}

TEST_F (SampleViewTest, AViewTooNarrowForAWaveformWritesNothing)
{
    for (const auto width : { 148, 100, 0 })
    {
        view.setSize (width, 180);
        setPart (0.0f, 1.0f);
        ear.gestures.clear();
        press (14.0f, 60.0f, { 20.0f, 200.0f });
        EXPECT_EQ (ear.sets, 0) << width;
        EXPECT_TRUE (ear.allFinite);
        EXPECT_EQ (ear.gestures.size(), 4) << width; // still opened and closed
        EXPECT_EQ (raw ("smpStart"), 0.0f);
        EXPECT_EQ (raw ("smpEnd"), 1.0f);
    }
}

TEST (SampleViewText, TuningShownRoundedWithAPlusAboveFiveHundredths)
{
    const struct
    {
        float tune;
        const char* text;
    } cases[] = { { 3.0f, "+3 st" },   { 0.04f, "0 st" }, { 0.06f, "+0 st" }, { -5.0f, "-5 st" },
                  { 12.0f, "+12 st" }, { -0.4f, "0 st" }, { 2.6f, "+3 st" },  { 0.0f, "0 st" } };
    for (const auto& c : cases)
        EXPECT_EQ (SampleView::tuneText (c.tune), c.text) << c.tune;
}

TEST_F (SampleViewTest, PaintsThePartItsEdgesTheBarsAndTheTexts)
{
    setPart (0.2f, 0.6f);
    setRaw ("smpTune", 3.0f);
    const juce::Colour face (0xF0060609);
    const auto part = face.overlaidWith (juce::Colour (0x1F9FCB55));
    const juce::Colour edge (0xFFB6E06A);

    // No sample: the hint and the shading, no bars.
    {
        const auto d = svtest::drawComponent (view);
        EXPECT_NE (d.find ("dropanaudiofileontheplugintoloadyourownsound"), nullptr);
        EXPECT_TRUE (svtest::near (d.at (300, 60), part)) << d.at (300, 60).toDisplayString (true);
        EXPECT_TRUE (svtest::near (d.at (100, 60), face));
        EXPECT_TRUE (svtest::near (d.at (300, 150), part)); // hh = 140: the shading reaches row 159
        EXPECT_TRUE (svtest::near (d.at ((int) xAt (0.2f), 60), edge));
        EXPECT_TRUE (svtest::near (d.at ((int) xAt (0.6f), 60), edge));
        EXPECT_NE (d.find ("+3st"), nullptr);
        EXPECT_NE (d.find ("tune"), nullptr);
    }

    // A loaded sample: 400 bars of half height around row 90, bright inside the part, faint outside.
    {
        const juce::SpinLock::ScopedLockType lock (svtest::soundsOf (host.processor()).samplePeaksLock);
        svtest::soundsOf (host.processor()).samplePeaks.assign (400, 0.5f);
        svtest::soundsOf (host.processor()).sampleInfo = "A3 (220 Hz)";
    }
    const auto d = svtest::drawComponent (view);
    EXPECT_EQ (d.find ("dropanaudiofileontheplugintoloadyourownsound"), nullptr);
    const auto inside = part.overlaidWith (juce::Colour (0xD9E9F5D6));
    const auto outside = face.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x2E));
    EXPECT_TRUE (svtest::near (d.at (202, 90), inside)) << d.at (202, 90).toDisplayString (true);   // bar 100 at x 202
    EXPECT_TRUE (svtest::near (d.at (33, 90), outside, 4)) << d.at (33, 90).toDisplayString (true); // bar 10 at x 32.8
    EXPECT_TRUE (svtest::near (d.at (202, 50), part));                                              // above the bar
    EXPECT_NE (d.find ("A3(220Hz)"), nullptr);
}
} // namespace

// Help dots on a real display (run under Xvfb): a click opens a call-out box on the desktop holding
// the bubble; a release outside the dot opens nothing. The look tests' support starts the GUI side.

#include "../../support/OnScreen.h"
#include "ui/look/SkyvendaleLookAndFeel.h"
#include "ui/widgets/Help.h"

#include <gtest/gtest.h>

namespace
{
using svtest::onscreen::pump;

juce::CallOutBox* openCallOut()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            return box;
    return nullptr;
}

// Pumps until the call-out is there (or gone), for at most 5 s: a loaded machine shows it late.
juce::CallOutBox* waitForCallOut (bool shown)
{
    for (int waited = 0; waited < 5000 && (openCallOut() != nullptr) != shown; waited += 20)
        pump (20);
    return openCallOut();
}

juce::MouseEvent releaseAt (juce::Component& c, float x, float y)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c,
                             juce::Time::getCurrentTime(), { 8.0f, 8.0f }, juce::Time::getCurrentTime(), 1, false);
}

TEST (HelpOnScreen, AClickOpensACallOutWithTheBubbleAndAReleaseOutsideNothing)
{
    SkyvendaleLookAndFeel look;
    juce::Component window;
    look.install (window);
    window.setBounds (300, 300, 400, 300);
    HelpDot dot ("Tempo", "How fast the song goes, in beats per minute. The host's tempo wins while it plays, "
                          "and the song follows it from the next bar on, so nothing jumps mid-bar.");
    dot.setTopLeftPosition (50, 60);
    window.addAndMakeVisible (dot);
    window.addToDesktop (0);
    window.setVisible (true);
    pump (100);

    dot.mouseUp (releaseAt (dot, 20.0f, 8.0f)); // outside
    pump (100);
    EXPECT_EQ (openCallOut(), nullptr);

    dot.mouseUp (releaseAt (dot, 8.0f, 8.0f));
    auto* box = waitForCallOut (true);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), nullptr); // on the desktop, no parent
    ASSERT_EQ (box->getNumChildComponents(), 1);
    const auto* bubble = box->getChildComponent (0);
    EXPECT_LE (bubble->getWidth(), 308);
    EXPECT_GT (bubble->getWidth(), 100);
    EXPECT_GT (bubble->getHeight(), 30);
    // It points at the dot: the box's arrow side is next to the dot's screen bounds.
    EXPECT_LT (box->getScreenBounds().getCentre().getDistanceFrom (dot.getScreenBounds().getCentre()), 250);

    box->dismiss();
    EXPECT_EQ (waitForCallOut (false), nullptr);
    window.removeFromDesktop();
    look.uninstall (window);
}
} // namespace

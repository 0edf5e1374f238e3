#pragma once

// What the tests that open real windows (under Xvfb) share: the framework treating the process as an
// application, and a message pump that runs without modal loops.

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// The Linux message loop's one-message step; the public loop runners need modal loops, which the
// build leaves off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace svtest::onscreen
{
// The framework installs its X error handlers only in an application; without them an X error ends
// the process (bare Xvfb has no window manager, so atoms such as WM_STATE don't exist). Tell it it
// is one; nothing ever calls the function.
[[maybe_unused]] inline const bool actsAsApplication = []
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    return true;
}();

/** Delivers every waiting message for the given time. */
inline void pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounterHiRes() < end);
}

/** Writes c's snapshot as NAME.png into folder (made when missing); false when it can't. */
inline bool snapToFile (juce::Component& c, const juce::File& folder, const juce::String& name)
{
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), out);
}
} // namespace svtest::onscreen

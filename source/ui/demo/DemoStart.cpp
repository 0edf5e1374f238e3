/*
 * Brings a scripted demo up from environment variables: scheduleDemo arms a one-shot delay, and
 * startDemo then reads the script, settles the capture folder and leaves a running Director in the
 * caller's pointer. That pointer is held by reference across the delay, whereas root is watched
 * through a safe pointer and arrives as null once it is deleted.
 */
#include "ui/demo/DemoStart.h"

#include "song/files/AppFolder.h"
#include "ui/demo/CaptureFolder.h"
#include "ui/demo/DemoScript.h"

#include <cstdio>
#include <cstdlib>

namespace sv::demo
{
namespace
{
    constexpr int startDelayMs = 2500;
    constexpr int tickMs = 16;
} // namespace

void startDemo (juce::Component* root, std::unique_ptr<Director>& director)
{
    std::fprintf (stderr, "demo: start (%s)\n", root != nullptr ? "window" : "no window");
    if (root == nullptr)
        return;
    // Held keys and the audio tap are process-wide, so two directors would disturb each other.
    if (Director::liveCount() > 0)
    {
        std::fputs ("demo: a scripted demo is already running in this process, starting none\n", stderr);
        return;
    }

    const char* scriptPath = std::getenv ("SV_DEMO_SCRIPT");
    auto script = readScript (scriptPath != nullptr ? juce::String (scriptPath) : juce::String());

    const auto capture = prepareCaptureFolder (juce::String (std::getenv ("SV_CAPTURE_DIR")), juce::File::getCurrentWorkingDirectory(),
                                               { juce::File::getSpecialLocation (juce::File::userHomeDirectory), sv::song::appFolder() });
    if (capture.reason.isNotEmpty())
        std::fprintf (stderr, "%s\n", capture.reason.toRawUTF8());

    director.reset();
    director = std::make_unique<Director> (*root, std::move (script), capture.folder, captureWidthFrom (std::getenv ("SV_CAPTURE_WIDTH")));
    director->startAudio();
    // The timer starts last, because its first tick may already run script lines.
    director->startTimer (tickMs);
}

void scheduleDemo (juce::Component& root, std::unique_ptr<Director>& director)
{
    if (std::getenv ("SV_DEMO_SCRIPT") == nullptr)
        return;
    std::fputs ("demo: script set, starting in 2.5 s\n", stderr);
    juce::Component::SafePointer<juce::Component> window (&root);
    juce::Timer::callAfterDelay (startDelayMs, [window, &director] { startDemo (window.getComponent(), director); });
}
} // namespace sv::demo

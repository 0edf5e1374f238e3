#pragma once

// The scripted demo driver: plays a text script against a live component tree with a virtual pointer.
// Every event is built here and handed straight to the handler of the component concerned, so the real
// mouse and keyboard stay free. Message thread only.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace sv::demo
{
/** The live-note slot "midi" calls with (note, true) and later (note, false); created empty. */
std::function<void (int, bool)>& midiHook();

/** Whether the script holds key code down ("press KEY down" until "press KEY up", or during a plain
    "press"): the editor's key state asks this beside the real keyboard. Message thread. */
bool keyHeld (int keyCode);

class Director : public juce::Timer
{
public:
    /** What the director reads from outside; tests replace the clock, the quit and the delayed call. */
    struct Seams
    {
        std::function<double()> clock;                          // milliseconds, high resolution
        std::function<void()> quit;                             // what "end" does after stopping
        std::function<void (int, std::function<void()>)> later; // a one-shot call after ms
    };

    /** Seams with the framework's clock, one-shot timer and, in the standalone application only, its
        quit (in a plug-in "end" stops the director and the host keeps running). */
    static Seams liveSeams();

    /** A director on root with the script lines; captureFolder may be none. It doesn't start its timer. */
    Director (juce::Component& root, juce::StringArray script, juce::File captureFolder, int captureWidth, Seams seams = liveSeams());
    ~Director() override;

    /** How many directors exist in this process. */
    static int liveCount();

    void timerCallback() override;

    /** Runs one line; returns whether the next line may run in the same tick. */
    bool step (const juce::String& line);

    /** The component under the pointer (never null while root exists); local gets the pointer in its
        coordinates. Desktop windows over the root are searched first, front-most first. */
    juce::Component* targetAt (juce::Point<float>& local);

    /** The root and the desktop windows showing over it, painted at width pixels wide. An invalid
        image when the pixels can't be had. */
    juce::Image render (int width);

    /** Writes "snap-" + name + ".png" into the capture folder at SV_SNAP_WIDTH. */
    void snap (const juce::String& name);

    /** Ends the capture (a last frame, the frame writes waited for, the audio closed, "capture.json")
        and quits through the quit seam. */
    void finish();

    /** Renders one frame at the capture width and queues its JPEG write. */
    void capture();

    /** Opens "audio.wav" in the capture folder and arms the demo audio tap when it opened (the demo
        start's audio step). */
    void startAudio();

    /** The description "capture.json" holds, keys in order (audio keys only with audio). */
    juce::var captureDescription() const;

    void note (const juce::String& event);
    void dragEnd();
    void dropHere (const juce::String& path);

    /** The key press of a name ("space", "delete", "escape", a character...) with the script's mods;
        an invalid press for an empty name. */
    juce::KeyPress keyNamed (const juce::String& name) const;

    /** Key down on the component under the pointer (its parents after it until one takes it); up sends
        the key's release the same way. */
    void pressHere (const juce::String& key, bool down = true);

    /** A key to the component with the keyboard focus (a modal one, a popup menu, when the focused one
        is blocked by it; the text box clicked last when nothing holds the focus), then its parents. */
    void keyToFocus (const juce::KeyPress& key);

    /** Picks the item of the open popup menus whose text is text, through the item's own accessibility
        action (the menu's handler runs as after a click). Returns why not, or empty. */
    juce::String chooseMenuItem (const juce::String& text);

    /** Stops the script with a "demo: failed" line naming the line and why, then ends as "end" does. */
    void fail (const juce::String& why);

    bool hasFailed() const { return failed; }

    juce::Point<float> getPointer() const { return pointer; }
    const juce::StringArray& getLines() const { return lines; }
    int getNextLine() const { return nextLine; }
    double getReadyAt() const { return readyAt; }
    bool isMoving() const { return moving; }
    int getMods() const { return mods; }
    juce::TextEditor* getTextTarget() const { return textTarget.getComponent(); }
    const juce::Array<juce::var>& getLog() const { return log; }
    const juce::Array<juce::var>& getFrames() const { return frames; }
    bool isCapturingAudio() const { return audioWriter != nullptr; }

private:
    double now() const;
    juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> local, int modifiers, juce::Point<float> downAt,
                                 juce::Time downTime, int clicks, bool dragged) const;
    void click();
    void doubleClick();
    void startDrag (float x, float y, double ms);
    void wheel (float dx, float dy);
    void glideTo (juce::Point<float> to, double ms);
    void glideStep (double at);

    juce::Component& editor;
    juce::StringArray lines;
    int nextLine = 0;
    juce::File captureFolder;
    int captureWidth = 2240;
    Seams seams;
    double startMs = 0.0;
    double readyAt = 0.0;
    double lastFrameAt = -1000.0;
    juce::Point<float> pointer;
    juce::Point<float> moveFrom, moveTo;
    double moveStart = 0.0, moveLength = 0.0;
    bool moving = false;
    bool cutting = false;
    juce::Array<juce::var> log;
    juce::Array<juce::var> frames; // each frame's time, ms since the start
    int frameCount = 0;
    std::unique_ptr<juce::ThreadPool> pool; // encodes and writes the frames
    std::unique_ptr<juce::AudioFormatWriter> audioWriter;
    double audioStart = 0.0;
    juce::Component::SafePointer<juce::TextEditor> textTarget;
    juce::Component::SafePointer<juce::Component> dragSource;
    juce::Point<float> dragFrom;
    juce::Time dragDownTime;
    int mods = 0;
    bool debug = false;
    bool failed = false;
    juce::String waitingFor; // the condition "wait NAME" waits for, while it does
    double waitUntil = 0.0;
    juce::String currentLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Director)
};
} // namespace sv::demo

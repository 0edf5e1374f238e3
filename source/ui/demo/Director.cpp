#include "ui/demo/Director.h"

#include "audio/engine/DemoTap.h"
#include "ui/demo/DemoScript.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <typeinfo>

namespace sv::demo
{
std::function<void (const juce::String&)>& doHook()
{
    static std::function<void (const juce::String&)> hook;
    return hook;
}

std::function<void (int, bool)>& midiHook()
{
    static std::function<void (int, bool)> hook;
    return hook;
}

namespace
{
    std::atomic<int> directors{ 0 };

    // The run-time type name, readable ("juce::TextButton" rather than its mangled form).
    std::string typeName (const juce::Component& component)
    {
        const char* mangled = typeid (component).name();
        int status = 0;
        std::unique_ptr<char, void (*) (void*)> readable (abi::__cxa_demangle (mangled, nullptr, nullptr, &status), std::free);
        return status == 0 && readable != nullptr ? std::string (readable.get()) : std::string (mangled);
    }

    // "cmd" is the framework's command modifier: Ctrl on Linux and Windows, where 8 would match nothing.
    int modifierNamed (const juce::String& name)
    {
        if (name == "shift")
            return juce::ModifierKeys::shiftModifier;
        if (name == "alt")
            return juce::ModifierKeys::altModifier;
        if (name == "cmd")
            return juce::ModifierKeys::commandModifier;
        return 0;
    }
} // namespace

Director::Seams Director::liveSeams()
{
    Seams seams;
    seams.clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    seams.quit = []
    {
        if (juce::JUCEApplicationBase::isStandaloneApp())
            juce::JUCEApplicationBase::quit();
    };
    seams.later = [] (int ms, std::function<void()> call) { juce::Timer::callAfterDelay (ms, std::move (call)); };
    return seams;
}

Director::Director (juce::Component& root, juce::StringArray script, juce::File folder, int width, Seams s)
    : editor (root), lines (std::move (script)), captureFolder (std::move (folder)), captureWidth (width), seams (std::move (s))
{
    startMs = seams.clock();
    pointer = { 0.5f * (float) editor.getWidth(), 0.55f * (float) editor.getHeight() };
    debug = std::getenv ("SV_DEMO_DEBUG") != nullptr;
    if (captureFolder != juce::File())
        pool = std::make_unique<juce::ThreadPool> (3);
    ++directors;
}

Director::~Director()
{
    // Closed before "end": the writes not started are dropped, the running ones finish, the audio
    // file is closed readable, and no description is written.
    stopTimer();
    if (pool != nullptr)
        pool->removeAllJobs (false, 10000);
    if (audioWriter != nullptr)
    {
        sv::demo::tap().on = false;
        audioWriter.reset();
    }
    --directors;
}

int Director::liveCount()
{
    return directors.load();
}

double Director::now() const
{
    return seams.clock() - startMs;
}

void Director::timerCallback()
{
    // Nothing may escape into a host's message loop: a failure stops the demo with a line instead.
    try
    {
        if (audioWriter != nullptr)
            sv::demo::tap().drainInto (*audioWriter);
        const double at = now();
        if (moving)
            glideStep (at);
        if (captureFolder != juce::File() && at - lastFrameAt >= (cutting ? 1000.0 : 33.0))
        {
            lastFrameAt = at;
            capture();
        }
        while (!moving && readyAt <= at && nextLine < lines.size())
        {
            const auto line = lines[nextLine++];
            if (!step (line))
                break;
        }
    }
    catch (const std::exception& failure)
    {
        stopTimer();
        std::fprintf (stderr, "demo: stopped: %s\n", failure.what());
    }
    catch (...)
    {
        stopTimer();
        std::fprintf (stderr, "demo: stopped by an unknown failure\n");
    }
}

void Director::glideStep (double at)
{
    const double t = juce::jlimit (0.0, 1.0, (at - moveStart) / juce::jmax (moveLength, 1.0));
    const auto e = (float) ease (t);
    pointer = moveFrom + (moveTo - moveFrom) * e;

    if (auto* source = dragSource.getComponent())
    {
        const auto local = source->getLocalPoint (&editor, pointer);
        source->mouseDrag (mouseEvent (*source, local, mods | juce::ModifierKeys::leftButtonModifier, dragFrom, dragDownTime, 1, true));
    }
    else
    {
        juce::Point<float> local;
        auto* target = targetAt (local);
        target->mouseMove (mouseEvent (*target, local, 0, local, juce::Time::getCurrentTime(), 0, false));
    }
    note ({});
    if (t >= 1.0)
        moving = false;
}

void Director::glideTo (juce::Point<float> to, double ms)
{
    moveFrom = pointer;
    moveTo = to;
    moveLength = ms;
    moveStart = now();
    moving = true;
}

bool Director::step (const juce::String& rawLine)
{
    const auto line = rawLine.trim();
    if (line.isEmpty() || line.startsWithChar ('#'))
        return true;
    if (debug)
        std::fprintf (stderr, "demo: line %d: %s\n", nextLine, line.toRawUTF8());

    const auto words = wordsOf (line);
    const auto& command = words[0];
    const auto waitFor = [this] (double ms)
    {
        readyAt = now() + ms;
        return false;
    };

    if (command == "wait")
        return waitFor (numberAt (words, 1));
    if (command == "move")
    {
        glideTo ({ (float) numberAt (words, 1), (float) numberAt (words, 2) }, words.size() > 3 ? numberAt (words, 3) : 800.0);
        return false;
    }
    if (command == "click")
    {
        click();
        return waitFor (120);
    }
    if (command == "type")
    {
        const auto typed = typedLines (restOf (line, command));
        for (int i = typed.size(); --i >= 0;)
            lines.insert (nextLine, typed[i]);
        return true;
    }
    if (command == "paste")
    {
        if (auto* text = textTarget.getComponent())
            text->insertTextAtCaret (restOf (line, command));
        return true;
    }
    if (command == "char")
    {
        const auto rest = restOf (line, command);
        if (auto* text = textTarget.getComponent(); text != nullptr && rest.isNotEmpty())
            text->insertTextAtCaret (rest == "<space>" ? juce::String (" ") : juce::String::charToString (rest[0]));
        return true;
    }
    if (command == "key")
    {
        if (auto* text = textTarget.getComponent())
        {
            const auto& name = words[1];
            const int code = name == "return" ? juce::KeyPress::returnKey
                             : name == "tab"  ? juce::KeyPress::tabKey
                                              : juce::KeyPress::escapeKey;
            text->keyPressed (juce::KeyPress (code));
        }
        return true;
    }
    if (command == "mark")
    {
        note ("mark " + words[1]);
        if (words[1] == "cutstart")
            cutting = true;
        else if (words[1] == "cutend")
            cutting = false;
        return true;
    }
    if (command == "drag")
    {
        startDrag ((float) numberAt (words, 1), (float) numberAt (words, 2), words.size() > 3 ? numberAt (words, 3) : 900.0);
        return false;
    }
    if (command == "release")
    {
        dragEnd();
        return true;
    }
    if (command == "fakeclick")
    {
        note ("click");
        return waitFor (120);
    }
    if (command == "drop")
    {
        note ("click");
        dropHere (restOf (line, command).trim());
        return waitFor (120);
    }
    if (command == "press")
    {
        pressHere (words[1]);
        return true;
    }
    if (command == "dclick")
    {
        note ("click");
        doubleClick();
        return waitFor (120);
    }
    if (command == "mods")
    {
        mods = 0;
        for (int i = 1; i < words.size(); ++i)
            mods |= modifierNamed (words[i]);
        return true;
    }
    if (command == "do")
    {
        if (auto& hook = doHook())
            hook (words[1]);
        return true;
    }
    if (command == "midi")
    {
        if (auto& hook = midiHook())
        {
            const int noteNumber = integerAt (words, 1);
            const int holdMs = words.size() > 2 ? integerAt (words, 2) : 500;
            hook (noteNumber, true);
            // The slot may have been emptied by the time the note ends (the editor gone).
            seams.later (holdMs,
                         [noteNumber]
                         {
                             if (auto& off = midiHook())
                                 off (noteNumber, false);
                         });
        }
        return true;
    }
    if (command == "wheel")
    {
        wheel ((float) numberAt (words, 1), (float) numberAt (words, 2));
        return waitFor (30);
    }
    if (command == "snap")
    {
        snap (words[1]);
        return waitFor (50);
    }
    if (command == "end")
    {
        finish();
        return false;
    }
    return true;
}

juce::MouseEvent Director::mouseEvent (juce::Component& target, juce::Point<float> local, int modifiers, juce::Point<float> downAt,
                                       juce::Time downTime, int clicks, bool dragged) const
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local, juce::ModifierKeys (modifiers), 1.0f,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target, &target,
                             juce::Time::getCurrentTime(), downAt, downTime, clicks, dragged);
}

juce::Component* Director::targetAt (juce::Point<float>& local)
{
    auto& desktop = juce::Desktop::getInstance();
    auto* ownWindow = editor.getTopLevelComponent();
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* window = desktop.getComponent (i);
        // The root's own window holds nothing the root's own lookup below doesn't find.
        if (window == nullptr || window == &editor || window == ownWindow || !window->isVisible())
            continue;
        const auto area = editor.getLocalArea (nullptr, window->getScreenBounds()).toFloat();
        if (!area.contains (pointer) || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
            continue;
        const juce::Point<float> inWindow ((float) window->getWidth() * (pointer.x - area.getX()) / area.getWidth(),
                                           (float) window->getHeight() * (pointer.y - area.getY()) / area.getHeight());
        auto* target = window->getComponentAt (inWindow.roundToInt());
        if (target == nullptr)
            target = window;
        local = target->getLocalPoint (window, inWindow);
        return target;
    }
    auto* target = editor.getComponentAt (pointer.roundToInt());
    if (target == nullptr)
        target = &editor;
    local = target->getLocalPoint (&editor, pointer);
    return target;
}

void Director::click()
{
    note ("click");
    juce::Point<float> local;
    auto* target = targetAt (local);
    if (debug)
        std::fprintf (stderr, "demo: click %.0f,%.0f on %s '%s'\n", pointer.x, pointer.y, typeName (*target).c_str(),
                      target->getName().toRawUTF8());

    if (auto* button = dynamic_cast<juce::Button*> (target))
    {
        button->triggerClick();
        return;
    }
    if (auto* text = dynamic_cast<juce::TextEditor*> (target))
    {
        textTarget = text;
        text->grabKeyboardFocus();
        return;
    }
    juce::Component::SafePointer<juce::Component> alive (target);
    const auto downTime = juce::Time::getCurrentTime();
    target->mouseDown (mouseEvent (*target, local, mods | juce::ModifierKeys::leftButtonModifier, local, downTime, 1, false));
    if (auto* still = alive.getComponent())
        still->mouseUp (mouseEvent (*still, local, mods, local, downTime, 1, false));
}

void Director::doubleClick()
{
    juce::Point<float> local;
    auto* target = targetAt (local);
    const auto at = juce::Time::getCurrentTime();
    target->mouseDoubleClick (mouseEvent (*target, local, juce::ModifierKeys::leftButtonModifier, local, at, 2, false));
}

void Director::startDrag (float x, float y, double ms)
{
    note ("click");
    juce::Point<float> local;
    auto* target = targetAt (local);
    if (debug)
        std::fprintf (stderr, "demo: drag from %.0f,%.0f on %s\n", pointer.x, pointer.y, typeName (*target).c_str());
    dragSource = target;
    dragFrom = local;
    dragDownTime = juce::Time::getCurrentTime();
    target->mouseDown (mouseEvent (*target, local, mods | juce::ModifierKeys::leftButtonModifier, dragFrom, dragDownTime, 1, false));
    glideTo ({ x, y }, ms);
    lines.insert (nextLine, "release");
}

void Director::dragEnd()
{
    if (auto* source = dragSource.getComponent())
    {
        const auto local = source->getLocalPoint (&editor, pointer);
        source->mouseUp (mouseEvent (*source, local, mods, dragFrom, dragDownTime, 1, true));
    }
    dragSource = nullptr;
    note ({});
}

void Director::dropHere (const juce::String& path)
{
    const juce::StringArray files (juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName());
    juce::Point<float> local;
    juce::Component::SafePointer<juce::Component> component (targetAt (local));
    while (component != nullptr)
    {
        if (auto* target = dynamic_cast<juce::FileDragAndDropTarget*> (component.getComponent());
            target != nullptr && target->isInterestedInFileDrag (files))
        {
            const auto at = component->getLocalPoint (&editor, pointer).roundToInt();
            target->filesDropped (files, at.x, at.y);
            return;
        }
        component = component->getParentComponent();
    }
}

void Director::pressHere (const juce::String& key)
{
    juce::KeyPress press;
    if (key == "space")
        press = juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys(), ' ');
    else if (key == "delete")
        press = juce::KeyPress (juce::KeyPress::backspaceKey);
    else if (key.isNotEmpty())
        press = juce::KeyPress ((int) key[0], juce::ModifierKeys (mods), key[0]);
    else
        return;

    juce::Point<float> local;
    juce::Component::SafePointer<juce::Component> component (targetAt (local));
    while (auto* current = component.getComponent())
    {
        juce::Component::SafePointer<juce::Component> parent (current->getParentComponent());
        if (current->keyPressed (press))
            return;
        component = parent;
    }
}

void Director::wheel (float dx, float dy)
{
    juce::Point<float> local;
    auto* target = targetAt (local);
    if (debug)
        std::fprintf (stderr, "demo: wheel on %s\n", typeName (*target).c_str());
    juce::MouseWheelDetails details;
    details.deltaX = dx;
    details.deltaY = dy;
    details.isReversed = false;
    details.isSmooth = true;
    details.isInertial = false;
    const auto at = juce::Time::getCurrentTime();
    target->mouseWheelMove (mouseEvent (*target, local, 0, local, at, 0, false), details);
}

void Director::note (const juce::String& event)
{
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("t", (int) now());
    entry->setProperty ("x", (double) pointer.x);
    entry->setProperty ("y", (double) pointer.y);
    if (event.isNotEmpty())
    {
        const auto key = event.upToFirstOccurrenceOf (" ", false, false);
        if (event.containsChar (' '))
            entry->setProperty (key, event.fromFirstOccurrenceOf (" ", false, false));
        else
            entry->setProperty (key, true);
    }
    log.add (juce::var (entry));
}

juce::Image Director::render (int width)
{
    if (editor.getWidth() <= 0 || editor.getHeight() <= 0 || width <= 0)
        return {};
    const float scale = (float) width / (float) editor.getWidth();
    const int height = juce::jmax (1, juce::roundToInt ((float) editor.getHeight() * scale));

    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        // The framework's pixel store reports a failed allocation as missing pixels, not an exception.
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        if (pixels.data == nullptr)
            return {};
    }
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    editor.paintEntireComponent (g, true);

    auto& desktop = juce::Desktop::getInstance();
    auto* ownWindow = editor.getTopLevelComponent();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr || window == ownWindow || window == &editor || !window->isShowing() || window->getWidth() <= 0)
            continue;
        const auto area = editor.getLocalArea (nullptr, window->getScreenBounds()).toFloat();
        if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || area.getRight() <= 0.0f || area.getBottom() <= 0.0f ||
            area.getX() >= (float) editor.getWidth() || area.getY() >= (float) editor.getHeight())
            continue;
        const float k = area.getWidth() / (float) window->getWidth();
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::scale (k).translated (area.getX(), area.getY()));
        window->paintEntireComponent (g, true);
    }
    return image;
}

void Director::snap (const juce::String& name)
{
    if (captureFolder == juce::File())
        return;
    const int width = snapWidthFrom (std::getenv ("SV_SNAP_WIDTH"));
    juce::Image image;
    try
    {
        image = render (width);
    }
    catch (const std::bad_alloc&)
    {
        image = {};
    }
    const auto file = captureFolder.getChildFile (snapFileName (name));
    if (!image.isValid())
    {
        std::fprintf (stderr, "demo: not enough memory for a %d px snapshot, %s skipped\n", width, file.getFileName().toRawUTF8());
        return;
    }
    file.deleteFile();
    juce::FileOutputStream out (file, 16384);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace sv::demo

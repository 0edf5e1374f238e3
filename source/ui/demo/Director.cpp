/*
 * Plays a demo script inside a live JUCE component: a timer tick drains captured audio, advances a
 * pointer glide, grabs a frame when one is due, checks a pending condition and then runs script
 * lines until one has to wait. A step either lets the next line follow at once or holds the script
 * through readyAt, waitingFor or moving. Pointer and key lines become direct calls on components
 * found from a virtual pointer or the focus, not system input. Steps queue follow-up lines by
 * inserting them at nextLine, and note logs time, pointer and event.
 */
#include "ui/demo/Director.h"

#include "audio/engine/DemoTap.h"
#include "ui/demo/DemoScript.h"
#include "ui/demo/DemoWords.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <set>
#include <typeinfo>
#include <vector>

namespace sv::demo
{
// The slot a "midi" line plays through, called with the note number and whether the note starts.
// While it is empty, "midi" lines do nothing.
std::function<void (int, bool)>& midiHook()
{
    static std::function<void (int, bool)> hook;
    return hook;
}

namespace
{
    // Directors alive in this process: raised at the end of the constructor, lowered at the end of
    // the destructor. startDemo starts none while this is above 0.
    std::atomic<int> directors{ 0 };

    constexpr double keyHoldMs = 80.0;        // how long a plain "press" holds its key
    constexpr double conditionWaitMs = 30000; // how long "wait NAME" waits unless told

    // Codes of the keys the script holds down. They are kept outside the director so that keyHeld
    // can be asked without one.
    std::set<int>& heldKeys()
    {
        static std::set<int> held;
        return held;
    }

    // The components a popup menu's items may live in: the other desktop windows front-most first, then
    // root (a menu shown inside it).
    std::vector<juce::Component*> menuRoots (juce::Component& root)
    {
        std::vector<juce::Component*> roots;
        auto& desktop = juce::Desktop::getInstance();
        auto* ownWindow = root.getTopLevelComponent();
        // Desktop indices run from back to front, so counting down gives the front-most window
        // first. The window that contains root is skipped, since root itself is added at the end.
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* window = desktop.getComponent (i); window != nullptr && window != ownWindow && window != &root && window->isVisible())
                roots.push_back (window);
        roots.push_back (&root);
        return roots;
    }

    // Visits every menu item under component, depth first, until visit returns true. Inside a menu's own
    // window an item that is off counts too (its role is "ignored", its title still the item's text).
    bool forEachMenuItem (juce::Component& component, bool inMenuWindow, const std::function<bool (juce::AccessibilityHandler&)>& visit)
    {
        for (auto* child : component.getChildren())
        {
            // A hidden child is passed over together with everything inside it.
            if (!child->isVisible())
                continue;
            if (auto* handler = child->getAccessibilityHandler(); handler != nullptr)
            {
                const auto role = handler->getRole();
                // Under root an "ignored" role may belong to any component, so only true menu
                // items count there.
                const bool item = role == juce::AccessibilityRole::menuItem ||
                                  (inMenuWindow && role == juce::AccessibilityRole::ignored && handler->getTitle().isNotEmpty());
                if (item && visit (*handler))
                    return true;
            }
            if (forEachMenuItem (*child, inMenuWindow, visit))
                return true;
        }
        return false;
    }

    // The run-time type name, readable ("juce::TextButton" rather than its mangled form).
    std::string typeName (const juce::Component& component)
    {
        const char* mangled = typeid (component).name();
        int status = 0;
        // The demangler allocates its result with malloc, hence free as the deleter. On failure
        // the mangled name serves instead.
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
        if (name == "right")
            return juce::ModifierKeys::rightButtonModifier; // a click with the right button instead of the left
        // An unknown name adds no bit, so a "mods" line passes over it.
        return 0;
    }
} // namespace

Director::Seams Director::liveSeams()
{
    Seams seams;
    seams.clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    seams.quit = []
    {
        // In a plug-in the process belongs to the host, so only a standalone app is quit.
        if (juce::JUCEApplicationBase::isStandaloneApp())
            juce::JUCEApplicationBase::quit();
    };
    seams.later = [] (int ms, std::function<void()> call) { juce::Timer::callAfterDelay (ms, std::move (call)); };
    return seams;
}

Director::Director (juce::Component& root, juce::StringArray script, juce::File folder, int width, Seams s)
    : editor (root), lines (std::move (script)), captureFolder (std::move (folder)), captureWidth (width), seams (std::move (s))
{
    // now() counts from here, so waits, glides, frames and log entries share one zero.
    startMs = seams.clock();
    // The pointer starts centred across and a little below the middle: at 500, 330 in a root of
    // 1000 x 600.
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
    // The wait for running writes ends after 10 s at the latest.
    if (pool != nullptr)
        pool->removeAllJobs (false, 10000);
    if (audioWriter != nullptr)
    {
        sv::demo::tap().on = false;
        audioWriter.reset();
    }
    // The set outlives the director, so a "press KEY down" without its "up" would otherwise still
    // be held in the next demo.
    heldKeys().clear();
    --directors;
}

// Answers from the codes that "press" lines put in and take out; the real keyboard plays no part.
bool keyHeld (int keyCode)
{
    return heldKeys().count (keyCode) > 0;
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
        // Frames are at least 33 ms apart, or 1000 ms while cutting. With ticks exactly 16 ms
        // apart, a frame at 0 is followed by one at 48, as 32 is still too early.
        if (captureFolder != juce::File() && at - lastFrameAt >= (cutting ? 1000.0 : 33.0))
        {
            lastFrameAt = at;
            capture();
        }
        if (waitingFor.isNotEmpty())
        {
            // A word dropped during the wait counts as not holding, so the script runs into the
            // time limit. Once the condition holds, the lines after it go on in this same tick.
            if (conditionHolds (waitingFor).value_or (false))
                waitingFor.clear();
            else if (at >= waitUntil)
                fail ("\"" + waitingFor + "\" did not hold within " + juce::String (juce::roundToInt (waitUntil - readyAt)) + " ms");
        }
        // Lines run back to back until a step returns false. The size is read anew each round,
        // because a step may insert lines.
        while (!moving && !failed && waitingFor.isEmpty() && readyAt <= at && nextLine < lines.size())
        {
            // The index moves on before the line runs: lines a step inserts at nextLine then come
            // right after this one, and nextLine serves as the 1-based number in messages,
            // inserted lines included. The line is copied because an insertion may move the stored
            // strings.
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
    // A length below 1 ms counts as 1, which avoids a division by zero. At 200 ms of an 800 ms
    // glide t is 0.25 and the eased value 4 * 0.25^3 = 0.0625, so a move from x 100 to 500 stands
    // at 125.
    const double t = juce::jlimit (0.0, 1.0, (at - moveStart) / juce::jmax (moveLength, 1.0));
    const auto e = (float) ease (t);
    pointer = moveFrom + (moveTo - moveFrom) * e;

    // During a drag the pressed component gets the events even when the pointer has left it. If it
    // is deleted on the way, the rest of the glide sends plain moves to whatever lies under the
    // pointer.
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
    // An empty event logs the bare position, which records the glide's path.
    note ({});
    if (t >= 1.0)
        moving = false;
}

// Starts from wherever the pointer stands. While moving is set, the tick runs no script line, so a
// glide needs no readyAt.
void Director::glideTo (juce::Point<float> to, double ms)
{
    moveFrom = pointer;
    moveTo = to;
    moveLength = ms;
    moveStart = now();
    moving = true;
}

// Runs one line. True lets the next line run in the same tick; false ends this tick's run, because
// the line set something to wait for, failed or ended the demo. A line with an unknown command is
// passed over like a comment.
bool Director::step (const juce::String& rawLine)
{
    const auto line = rawLine.trim();
    if (line.isEmpty() || line.startsWithChar ('#'))
        return true;
    currentLine = line;
    if (debug)
        std::fprintf (stderr, "demo: line %d: %s\n", nextLine, line.toRawUTF8());

    // StringArray gives an empty string for an index past its end, so the words below need no size
    // check before they are read.
    const auto words = wordsOf (line);
    const auto& command = words[0];
    const auto waitFor = [this] (double ms)
    {
        readyAt = now() + ms;
        return false;
    };

    if (command == "wait")
    {
        // "wait NAME [MS]" waits for a page's condition; "wait MS" for time.
        const auto& name = words[1];
        // A first word that begins with a digit, a point or a minus is a time, so no condition may
        // be named that way. A bare "wait" counts as 0 ms; like a negative time, it only puts the
        // next line off to the next tick.
        if (name.isEmpty() || juce::CharacterFunctions::isDigit (name[0]) || name[0] == '.' || name[0] == '-')
            return waitFor (numberAt (words, 1));
        // The condition is asked once before any waiting, so one that already holds doesn't cost a
        // tick.
        const auto holds = conditionHolds (name);
        if (!holds.has_value())
        {
            fail ("no wait word \"" + name + "\" (known: " + knownWords (true).joinIntoString (", ") + ")");
            return false;
        }
        if (*holds)
            return true;
        // readyAt records when the wait began, which lets the timeout message give waitUntil -
        // readyAt as the limit.
        waitingFor = name;
        readyAt = now();
        waitUntil = readyAt + (words.size() > 2 ? numberAt (words, 2) : conditionWaitMs);
        return false;
    }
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
        // Inserting from the last to the first at one index leaves them in reading order: "type
        // hi" is followed by "char h", "wait 35", "char i", "wait 35". The typing rhythm thus
        // comes from ordinary wait lines.
        for (int i = typed.size(); --i >= 0;)
            lines.insert (nextLine, typed[i]);
        return true;
    }
    if (command == "paste")
    {
        // The text goes to the text editor last clicked, whatever has the keyboard focus. Without
        // one, or once it is deleted, the line does nothing.
        if (auto* text = textTarget.getComponent())
            text->insertTextAtCaret (restOf (line, command));
        return true;
    }
    if (command == "char")
    {
        const auto rest = restOf (line, command);
        // A trimmed line can't end in a blank, so a space has to be spelled out. Of any other text
        // only the first character is inserted.
        if (auto* text = textTarget.getComponent(); text != nullptr && rest.isNotEmpty())
            text->insertTextAtCaret (rest == "<space>" ? juce::String (" ") : juce::String::charToString (rest[0]));
        return true;
    }
    if (command == "key")
    {
        // Return and tab by name; any other name is the escape key.
        const auto& name = words[1];
        const int code = name == "return" ? juce::KeyPress::returnKey : name == "tab" ? juce::KeyPress::tabKey : juce::KeyPress::escapeKey;
        keyToFocus (juce::KeyPress (code));
        return true;
    }
    if (command == "menu")
    {
        const auto why = chooseMenuItem (restOf (line, command).trim());
        if (why.isNotEmpty())
        {
            fail (why);
            return false;
        }
        note ("click");
        return waitFor (120);
    }
    if (command == "mark")
    {
        // Every name goes into the log; only these two also change how often frames are taken.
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
    // startDrag inserts this line itself. With no drag under way it only logs the position.
    if (command == "release")
    {
        dragEnd();
        return true;
    }
    if (command == "fakeclick")
    {
        // Only the log hears of this click; no component gets it.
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
        // "press KEY" holds the key briefly; "press KEY down" until "press KEY up".
        const auto& how = words[2];
        const auto key = keyNamed (words[1]);
        // Only a line without a key name ends here.
        if (!key.isValid())
            return true;
        if (how == "up")
        {
            // The set changes before the component is called, here and for a press below, so a
            // handler that asks keyHeld already finds the new state.
            heldKeys().erase (key.getKeyCode());
            pressHere (words[1], false);
            return true;
        }
        heldKeys().insert (key.getKeyCode());
        pressHere (words[1], true);
        if (how != "down")
        {
            // A plain press is split in two: its "up" line comes next and runs once the 80 ms are
            // over, while ticks go on in between.
            lines.insert (nextLine, "press " + words[1] + " up");
            return waitFor (keyHoldMs);
        }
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
        // Each "mods" line replaces the modifiers before it, and a bare one clears them. They stay
        // in force for later click, drag, press and wheel lines.
        mods = 0;
        for (int i = 1; i < words.size(); ++i)
            mods |= modifierNamed (words[i]);
        return true;
    }
    if (command == "do")
    {
        const auto& name = words[1];
        WordCall call;
        // rest keeps the blanks between arguments, while args drops the empty words that double
        // spaces make: "do x a  b" gives the rest "a  b" and the arguments "a" and "b".
        call.rest = restOf (line, command + " " + name).trim();
        for (int i = 2; i < words.size(); ++i)
            if (words[i].isNotEmpty())
                call.args.add (words[i]);
        const auto outcome = runWord (name, call);
        if (!outcome.has_value())
            fail ("no do word \"" + name + "\" (known: " + knownWords (false).joinIntoString (", ") + ")");
        else if (outcome->isNotEmpty())
            fail ("do " + name + ": " + *outcome);
        return !failed;
    }
    if (command == "midi")
    {
        if (auto& hook = midiHook())
        {
            const int noteNumber = integerAt (words, 1);
            // The script doesn't wait for the note to end: following lines run while it sounds.
            // The delayed call captures nothing but the number, so it doesn't depend on this
            // director still being there.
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

// Builds an event by hand, with the main mouse as its source. local and downAt are both in
// target's coordinates, and target is event component and originator at once, because the calls
// bypass the framework's own routing.
juce::MouseEvent Director::mouseEvent (juce::Component& target, juce::Point<float> local, int modifiers, juce::Point<float> downAt,
                                       juce::Time downTime, int clicks, bool dragged) const
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local, juce::ModifierKeys (modifiers), 1.0f,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target, &target,
                             juce::Time::getCurrentTime(), downAt, downTime, clicks, dragged);
}

// Finds the component under the pointer and sets local to the pointer in that component's
// coordinates. Other desktop windows, such as open menus, are tried front-most first, then root's
// own tree. The result is never null: the window, or root, stands in when no child is hit.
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
        // Window bounds are brought from the screen into root's coordinates, the ones pointer is
        // kept in.
        const auto area = editor.getLocalArea (nullptr, window->getScreenBounds()).toFloat();
        if (!area.contains (pointer) || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
            continue;
        // The window may be scaled against root, so the hit is carried over as a share of its
        // area. For a window 200 wide that covers x 300 to 400, a pointer at 325 gives 200 * 25 /
        // 100 = 50.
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
        // This only posts the click to the message loop, so the button acts after this method has
        // returned; the pause after a "click" line leaves it time. The script's modifiers aren't
        // passed on.
        button->triggerClick();
        return;
    }
    // A combo box hears the clicks on its label through a mouse listener, which a direct call never
    // reaches: the box gets them itself, as its listener would.
    if (auto* box = target->findParentComponentOfClass<juce::ComboBox>())
    {
        local = box->getLocalPoint (target, local);
        target = box;
    }
    if (auto* text = dynamic_cast<juce::TextEditor*> (target))
    {
        // Remembered for later "char" and "paste" lines, and for "key" lines when no visible
        // component has the focus.
        textTarget = text;
        text->grabKeyboardFocus();
        return;
    }
    // The press may delete the component, so the release is sent only if it still exists.
    juce::Component::SafePointer<juce::Component> alive (target);
    const auto downTime = juce::Time::getCurrentTime();
    const int right = juce::ModifierKeys::rightButtonModifier;
    // With "mods right" the right button takes the place of the left. The release drops the button
    // and keeps the other modifiers.
    const int pressed = (mods & right) != 0 ? mods : mods | juce::ModifierKeys::leftButtonModifier;
    target->mouseDown (mouseEvent (*target, local, pressed, local, downTime, 1, false));
    if (auto* still = alive.getComponent())
        still->mouseUp (mouseEvent (*still, local, mods & ~right, local, downTime, 1, false));
}

void Director::doubleClick()
{
    // As the framework sends one: a press and release, a second press and release counted twice, then
    // the double click itself; the left button only.
    juce::Point<float> local;
    juce::Component::SafePointer<juce::Component> target (targetAt (local));
    const auto at = juce::Time::getCurrentTime();
    const int left = juce::ModifierKeys::leftButtonModifier;
    // A handler may delete the component at any of these calls, so the safe pointer is asked again
    // before each one.
    for (int clicks = 1; clicks <= 2; ++clicks)
    {
        if (auto* down = target.getComponent())
            down->mouseDown (mouseEvent (*down, local, left, local, at, clicks, false));
        if (auto* up = target.getComponent())
            up->mouseUp (mouseEvent (*up, local, 0, local, at, clicks, false));
    }
    if (auto* still = target.getComponent())
        still->mouseDoubleClick (mouseEvent (*still, local, left, local, at, 2, false));
}

void Director::startDrag (float x, float y, double ms)
{
    note ("click");
    juce::Point<float> local;
    auto* target = targetAt (local);
    if (debug)
        std::fprintf (stderr, "demo: drag from %.0f,%.0f on %s\n", pointer.x, pointer.y, typeName (*target).c_str());
    // Kept for glideStep and dragEnd, whose events must name the same press point and time as this
    // one.
    dragSource = target;
    dragFrom = local;
    dragDownTime = juce::Time::getCurrentTime();
    target->mouseDown (mouseEvent (*target, local, mods | juce::ModifierKeys::leftButtonModifier, dragFrom, dragDownTime, 1, false));
    glideTo ({ x, y }, ms);
    // Queued as the very next line, the release waits until the glide has cleared moving, and so
    // comes before whatever the script says next.
    lines.insert (nextLine, "release");
}

void Director::dragEnd()
{
    if (auto* source = dragSource.getComponent())
    {
        const auto local = source->getLocalPoint (&editor, pointer);
        // The left button is absent from the modifiers, as a release reports it already up.
        source->mouseUp (mouseEvent (*source, local, mods, dragFrom, dragDownTime, 1, true));
    }
    dragSource = nullptr;
    note ({});
}

// Walks up from the component under the pointer to the first one that accepts file drops and wants
// this file. If there is none, nothing happens.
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
            // The target gets filesDropped alone, with no enter or move call before it, at the
            // pointer's place in its own coordinates.
            const auto at = component->getLocalPoint (&editor, pointer).roundToInt();
            target->filesDropped (files, at.x, at.y);
            return;
        }
        component = component->getParentComponent();
    }
}

juce::KeyPress Director::keyNamed (const juce::String& key) const
{
    const juce::ModifierKeys modifiers (mods);
    if (key == "space")
        return juce::KeyPress (juce::KeyPress::spaceKey, modifiers, ' ');
    // "delete" means the backspace key here, not forward delete.
    if (key == "delete")
        return juce::KeyPress (juce::KeyPress::backspaceKey, modifiers, 0);
    if (key == "escape")
        return juce::KeyPress (juce::KeyPress::escapeKey, modifiers, 0);
    if (key == "return")
        return juce::KeyPress (juce::KeyPress::returnKey, modifiers, 0);
    if (key == "tab")
        return juce::KeyPress (juce::KeyPress::tabKey, modifiers, 0);
    if (key == "left" || key == "right" || key == "up" || key == "down")
        return juce::KeyPress (key == "left"    ? juce::KeyPress::leftKey
                               : key == "right" ? juce::KeyPress::rightKey
                               : key == "up"    ? juce::KeyPress::upKey
                                                : juce::KeyPress::downKey,
                               modifiers, 0);
    // Any other name stands for its first character: "a" is the key a, and a longer name such as
    // "enter" would be the key e.
    if (key.isNotEmpty())
        return juce::KeyPress ((int) key[0], modifiers, key[0]);
    return {};
}

// Offers the key to the component under the pointer and then to its parents until one returns
// true. Keyboard focus plays no part, unlike in keyToFocus.
void Director::pressHere (const juce::String& key, bool down)
{
    const auto press = keyNamed (key);
    if (!press.isValid())
        return;

    juce::Point<float> local;
    juce::Component::SafePointer<juce::Component> component (targetAt (local));
    while (auto* current = component.getComponent())
    {
        // The parent is fetched before the call and watched, since the handler may delete its own
        // component or the parent. In the latter case the walk ends.
        juce::Component::SafePointer<juce::Component> parent (current->getParentComponent());
        // keyStateChanged doesn't say which key went up; keyHeld tells which ones are still down.
        if (down ? current->keyPressed (press) : current->keyStateChanged (false))
            return;
        component = parent;
    }
}

void Director::keyToFocus (const juce::KeyPress& key)
{
    // As the window system delivers keys: to the focused component, or to the modal component (an open
    // popup menu) that blocks it.
    juce::Component* target = juce::Component::getCurrentlyFocusedComponent();
    // Without a visible focus the key falls to the text editor last clicked, and failing that to
    // root, so target is not null from here on.
    if (target == nullptr || !target->isShowing())
        target = textTarget.getComponent();
    if (target == nullptr || !target->isShowing())
        target = &editor;
    if (target->isCurrentlyBlockedByAnotherModalComponent())
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            target = modal;
    if (debug)
        std::fprintf (stderr, "demo: key %s to %s\n", key.getTextDescription().toRawUTF8(), typeName (*target).c_str());

    juce::Component::SafePointer<juce::Component> component (target);
    while (auto* current = component.getComponent())
    {
        // As in pressHere, the parent is fetched first because the handler may delete its
        // component.
        juce::Component::SafePointer<juce::Component> parent (current->getParentComponent());
        if (current->keyPressed (key))
            return;
        component = parent;
    }
}

// Presses the menu item whose title is exactly text, through its accessibility handler and not the
// pointer. Returns empty when done, else the reason, for which the titles met on the way are
// gathered.
juce::String Director::chooseMenuItem (const juce::String& text)
{
    juce::StringArray seen;
    juce::AccessibilityHandler* chosen = nullptr;
    for (auto* root : menuRoots (editor))
    {
        // In a window other than root's, items that are off are found as well, so naming one is
        // reported as "it is off" and not as an unknown item.
        const bool found = forEachMenuItem (*root, root != &editor,
                                            [&] (juce::AccessibilityHandler& handler)
                                            {
                                                const auto title = handler.getTitle();
                                                seen.addIfNotAlreadyThere (title);
                                                if (title != text)
                                                    return false;
                                                chosen = &handler;
                                                return true;
                                            });
        if (found)
            break;
    }
    if (chosen == nullptr)
        return seen.isEmpty() ? "no popup menu is open to choose \"" + text + "\" from"
                              : "no menu item \"" + text + "\"; the open menus hold: " + seen.joinIntoString (", ");
    if (debug)
        std::fprintf (stderr, "demo: menu item \"%s\"\n", text.toRawUTF8());
    // The role is tested first, so an item that is off is never invoked. invoke returns false when
    // the item offers no press action.
    if (chosen->getRole() != juce::AccessibilityRole::menuItem || !chosen->getActions().invoke (juce::AccessibilityActionType::press))
        return "the menu item \"" + text + "\" can't be chosen (it is off)";
    return {};
}

void Director::fail (const juce::String& why)
{
    // Only the first failure is reported and leads to finish. From then on the flag keeps
    // timerCallback from running further lines.
    if (failed)
        return;
    failed = true;
    std::fprintf (stderr, "demo: failed at line %d (%s): %s\n", nextLine, currentLine.toRawUTF8(), why.toRawUTF8());
    finish();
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
    // One call is enough: a component that doesn't override mouseWheelMove hands the event on to
    // its parent.
    target->mouseWheelMove (mouseEvent (*target, local, mods, local, at, 0, false), details);
}

void Director::note (const juce::String& event)
{
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("t", (int) now());
    entry->setProperty ("x", (double) pointer.x);
    entry->setProperty ("y", (double) pointer.y);
    if (event.isNotEmpty())
    {
        // The event's first word becomes the property and the remainder its value: "mark cutstart"
        // is stored as mark with "cutstart", a plain "click" as click with true.
        const auto key = event.upToFirstOccurrenceOf (" ", false, false);
        if (event.containsChar (' '))
            entry->setProperty (key, event.fromFirstOccurrenceOf (" ", false, false));
        else
            entry->setProperty (key, true);
    }
    // The var shares ownership of the reference-counted object, so nothing deletes it here.
    log.add (juce::var (entry));
}

// Draws root, with the other desktop windows on top, into a new image of the given width. The
// image is invalid when root is empty, the width is not positive or the pixels could not be
// allocated; callers must also expect std::bad_alloc, as snap does.
juce::Image Director::render (int width)
{
    if (editor.getWidth() <= 0 || editor.getHeight() <= 0 || width <= 0)
        return {};
    // The height follows root's proportions: a root of 1318 x 800 at width 5272 has scale 4 and
    // gives 3200 rows.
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
    // From here on drawing is in root's coordinates, so the windows below need no knowledge of the
    // scale.
    g.addTransform (juce::AffineTransform::scale (scale));
    editor.paintEntireComponent (g, true);

    auto& desktop = juce::Desktop::getInstance();
    auto* ownWindow = editor.getTopLevelComponent();
    // Back to front, the reverse of targetAt, so the front-most window is painted last and covers
    // the others.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr || window == ownWindow || window == &editor || !window->isShowing() || window->getWidth() <= 0)
            continue;
        const auto area = editor.getLocalArea (nullptr, window->getScreenBounds()).toFloat();
        // A window wholly outside root is left out; one that overlaps is cut off at the image's
        // edge.
        if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || area.getRight() <= 0.0f || area.getBottom() <= 0.0f ||
            area.getX() >= (float) editor.getWidth() || area.getY() >= (float) editor.getHeight())
            continue;
        // Fits the window to the area it covers, with one factor for both axes: a window 200 wide
        // that covers 100 of root's units is drawn at 0.5. The saved state undoes the transform
        // before the next window.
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
    // A snapshot too large for memory is skipped with a line and the script goes on. Uncaught, the
    // exception would reach timerCallback and stop the demo.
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
    // FileOutputStream writes at the end of an existing file, so an earlier snapshot of the same
    // name has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file, 16384);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace sv::demo

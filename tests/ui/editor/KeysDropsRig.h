#pragma once

// An editor built headless over the processor's harness for the key and drop tests: the poll's
// status copy set by hand, the keyboard's state and the drop menu put in by the test, the processor's
// messages and the key ring read back.

#include "plugin/PluginSong.h"

#include "song/files/AppFolder.h"
#include "ui/SkyvendaleEditor.h"

#include <set>
#include <vector>

namespace svtest
{
struct KeysDropsRig
{
    KeysDropsRig()
    {
        svtest::skipTheTour();
        editor = std::make_unique<SkyvendaleEditor> (p);
        editor->piano.keyIsDown = [this] (int code) { return down.count (code) > 0; };
        editor->showDropMenu = [this] (const juce::PopupMenu& m, const juce::PopupMenu::Options&, std::function<void (int)> chosen)
        {
            menu = m;
            ++menusShown;
            choose = std::move (chosen);
        };
        p.onMessage = [this] (const juce::String& text) { messages.add (text); };
        drain();
    }

    ~KeysDropsRig()
    {
        editor.reset();
        host.destroy();
        folder.deleteRecursively();
    }

    void openSong (const std::vector<TrackSpec>& tracks = { { "vocal (lead)" }, { "keys" } })
    {
        song = makePluginSong (folder.getChildFile ("song"), tracks, { { "verse", 0, 8, 0.8f } });
        openIn (p, song);
        poll();
    }

    /** The poll's copy, as a tick takes it. */
    void poll() { editor->polled = p.song.getStatus(); }

    /** Every note event waiting in the key ring, oldest first. */
    std::vector<std::pair<int, bool>> drain()
    {
        std::vector<std::pair<int, bool>> events;
        SkyvendaleProcessor::KeyPress e;
        while (p.pads.popKey (e))
            events.push_back ({ e.note, e.on });
        return events;
    }

    /** Turns the message loop until no worker runs and pred holds, or timeoutMs passed. */
    template <typename Pred> bool waitFor (Pred pred, int timeoutMs = 60000)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < until)
        {
            sv::plugin::HeadlessHost::pumpMessages (5);
            if (p.jobs.load() == 0 && pred())
            {
                sv::plugin::HeadlessHost::pumpMessages (20); // a step posted last
                return true;
            }
        }
        return false;
    }

    float keyMode() const { return p.parameters.getRawParameterValue ("keymode")->load(); }

    juce::File folder = pluginTestFolder().getChildFile ("keys-drops").getChildFile (juce::Uuid().toString());
    sv::plugin::HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    std::unique_ptr<SkyvendaleEditor> editor;
    PluginSong song;
    std::set<int> down; // key codes held
    juce::StringArray messages;
    juce::PopupMenu menu;
    int menusShown = 0;
    std::function<void (int)> choose;
};
} // namespace svtest

#pragma once

// Draw & sing's page on the pages' harness, for what its tick and its sending do: the fixture's song
// ("verse 1", "chorus", "verse 2", four bars each at 120 BPM, so the chorus the page opens on starts at
// 8 s), a helper that answers with one voice, ticks at chosen times and a sung take made by hand.

#include "ui/pages/PageFixture.h"

#include "ui/pages/drawsing/DrawSing.h"
#include "ui/pages/drawsing/DrawSingVoiced.h"
#include "ui/pages/drawsing/NoteMaker.h"

namespace svtest
{
class DrawSingTick : public PageTest
{
protected:
    std::unique_ptr<DrawSing> page;
    juce::File song;

    /** Opens the song afresh (no state file), builds the page shown at 1120 by 700 and ticks once. */
    void open (const char* name)
    {
        song = pluginTestFolder().getChildFile ("pages").getChildFile (name);
        song.getChildFile ("voice").deleteRecursively();
        openSong (name);
        context.folderOf = [this] { return p.song.getStatus().songOpen ? p.song.songFolder() : juce::File(); };
        page = std::make_unique<DrawSing> (context, theme);
        page->setBounds (0, 0, 1120, 700);
        page->setVisible (true);
        tickAt (1000);
    }

    /** A poll tick whose millisecond counter reads ms. */
    void tickAt (juce::uint32 ms) { page->refresh ({ context.status(), ms }); }

    /** The helper answers, with the voice "Ada", and the user has ticked the permission box. */
    void helperReady()
    {
        context.helper.connected = true;
        context.helper.voices = { "Ada" };
        ++context.helper.counter;
        page->consentToggle.setToggleState (true, juce::dontSendNotification);
    }

    /** The helper's job list: one job in state, made by the request tagged tag (none: untagged). */
    void helperJob (const juce::String& id, const juce::String& state, const juce::String& tag)
    {
        sv::voice::Job job;
        job.id = id;
        job.state = state;
        context.helper.jobs = { job };
        if (tag.isNotEmpty())
            context.helper.tags[id] = tag;
        ++context.helper.counter;
    }

    static DrawSing::Note note (double start, int pitch, const char* word, int id, double length = 1.0)
    {
        return svtest::note (start, length, pitch, word, id);
    }

    /** A sung take of the page's notes as they stand, with audio when withAudio. */
    void holdTake (bool withAudio)
    {
        page->voiced = std::make_shared<DrawSing::Voiced>();
        page->voiced->heardNotes = page->notes;
        if (withAudio)
            page->voiced->takeAudio = std::make_shared<juce::AudioBuffer<float>> (2, 48000);
    }
};
} // namespace svtest

#include "ui/SkyvendaleEditor.h"

#include "song/files/AppFolder.h"
#include "ui/EditorSettings.h"
#include "ui/Guarded.h"
#include "ui/WindowScale.h"
#include "ui/demo/Director.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace
{
constexpr int pollMs = 33;

// The editor whose functions sit in the demo driver's hook slots, so only it empties them.
SkyvendaleEditor* demoHookOwner = nullptr;

std::atomic<int> updateChecks{ 0 };

int settingInt (const char* key, int fallback)
{
    return (int) sv::ui::window::storedNumber (sv::ui::settings::get (key, {})).value_or (fallback);
}
} // namespace

SkyvendaleEditor::SkyvendaleEditor (SkyvendaleProcessor& owner)
    : processor (owner), soundPage (pageContext, lookAndFeel.theme,
                                    { [this] { return keyModeIndex(); }, sv::ui::guard ("keyMode", [this] (int i) { setKeyMode (i); }) }),
      playButton ([this] { return playsSong(); }, controls),
      recordButton (sv::ui::guard ("recordButton", [this] (const juce::String& text) { showRecordMessage (text); }), controls),
      write (pageContext, lookAndFeel.theme), studio (pageContext), voicePage (pageContext, lookAndFeel.theme),
      grainsPage (pageContext, lookAndFeel.theme), vocals (pageContext, lookAndFeel.theme), drawSing (pageContext, lookAndFeel.theme),
      studioHeader (pageContext, lookAndFeel.theme), grainView (pageContext), handOff (pageContext),
      themeDots (controls, sv::ui::guard ("themeDots", [this] { themeChanged(); })), dock (pageContext, lookAndFeel.theme)
{
    // 2. The look and feel, for this editor and as the framework's default.
    lookAndFeel.install (*this);
    setOpaque (true);

    // 3-4. The pages, hidden until setPage shows them.
    addAndMakeVisible (playButton);
    addChildComponent (recordButton);
    for (auto* c : std::initializer_list<juce::Component*>{ &write, &studio, &voicePage, &vocals, &grainsPage, &drawSing })
        addChildComponent (c);
    write.setVisible (true); // the page components span the editor; their pieces show by page
    vocals.setVisible (true);

    // 5. The demo driver's slots, only for a scripted demo.
    if (std::getenv ("SV_DEMO_SCRIPT") != nullptr)
    {
        // Through a safe pointer: with two editors in one process a closed one is never called.
        juce::Component::SafePointer<SkyvendaleEditor> self (this);
        sv::demo::midiHook() = sv::ui::guard ("the demo's midi",
                                              [self] (int note, bool on)
                                              {
                                                  if (self != nullptr)
                                                      self->demoMidi (note, on);
                                              });
        demoHookOwner = this;
        for (const auto* name : { "grainsTrack", "notesLast", "freezeGrains1", "armLast", "grainsDump" })
            demoWords.push_back (sv::demo::Word::action (name, sv::ui::guard ("the demo's do",
                                                                              [self, word = juce::String (name)] (const sv::demo::WordCall&)
                                                                              {
                                                                                  if (self != nullptr)
                                                                                      self->demoCommand (word);
                                                                                  return juce::String();
                                                                              })));
        // "wait song": a song is open and handed to the stem player (Play plays it); "wait playing": the
        // transport runs (its position moved since the last look).
        demoWords.push_back (sv::demo::Word::condition (
            "song",
            [self] { return self != nullptr && self->processor.songTransport.length() > 0 && self->processor.song.getStatus().songOpen; }));
        demoWords.push_back (sv::demo::Word::condition ("playing",
                                                        [self, last = -1.0]() mutable
                                                        {
                                                            if (self == nullptr || !self->processor.songTransport.isPlaying())
                                                                return false;
                                                            const double at = self->processor.songTransport.playPosition();
                                                            const bool moved = last >= 0.0 && at != last;
                                                            last = at;
                                                            return moved;
                                                        }));
        // "wait writing": the write the song panel sent is under way and its progress shows on the track.
        demoWords.push_back (sv::demo::Word::condition ("writing",
                                                        [self]
                                                        {
                                                            if (self == nullptr || self->write.songPanel.writesAsked == 0)
                                                                return false;
                                                            const auto status = self->processor.song.getStatus();
                                                            return status.stage >= sv::song::job::analysing &&
                                                                   status.stage <= sv::song::job::rendering && status.progress >= 0.05f;
                                                        }));
        // "wait written": the last write the song panel sent has ended, in a new song or a failure.
        demoWords.push_back (sv::demo::Word::condition ("written",
                                                        [self]
                                                        {
                                                            if (self == nullptr || self->write.songPanel.writesAsked == 0)
                                                                return false;
                                                            const auto status = self->processor.song.getStatus();
                                                            if (status.stage == sv::song::job::failed)
                                                                return true;
                                                            return status.stage == sv::song::job::done && status.songOpen &&
                                                                   status.rendered.folder != self->write.songPanel.folderAtWrite;
                                                        }));
        // A key the script holds counts as held beside the real keyboard.
        piano.keyIsDown = [] (int code) { return sv::demo::keyHeld (code) || juce::KeyPress::isKeyCurrentlyDown (code); };
    }

    // 6. The studio's status and the processor's messages.
    processor.onMessage = sv::ui::guard ("processor.onMessage", [this] (const juce::String& text) { flashStudioMessage (text); });

    // 7-11. The studio header.
    buildStudioHeader();

    // 12. The song panel, the studio's split and lanes.
    splitter.studioSplit = std::clamp (settingInt ("studioSplit", 358), 200, 4000);
    studio.bars = &write.arrView;
    write.arrView.onChange = sv::ui::guard ("arrView.onChange", [this] { repaintSong(); });
    studio.laneHeight = std::clamp (settingInt ("laneHeight", 42), 22, 72);

    // 13. The dock, over the whole editor like the header (its controls keep the editor's coordinates),
    // its controls' actions behind the editor's guards.
    dock.dockTabs.onPick = sv::ui::guard ("dockTabs", dock.dockTabs.onPick);
    dock.effectsButton.onClick = sv::ui::guard ("Effects", dock.effectsButton.onClick);
    dock.exportButton.onClick = sv::ui::guard ("Export", dock.exportButton.onClick);
    addAndMakeVisible (dock);

    // 14. Play, the pills and the theme dots.
    playButton.playsSong = sv::ui::guard ("playButton.playsSong", [this] { return playsSong(); });
    addAndMakeVisible (handOff);
    addAndMakeVisible (themeDots);

    // 15. The sound page, spanning the editor; its controls show by page.
    addAndMakeVisible (soundPage);

    // 16-17. The design size, and the developer's global scale.
    setSize (sv::ui::window::designWidth, sv::ui::window::designHeight);
    if (const auto scale = sv::ui::window::uiScaleOverride (std::getenv ("SV_UI_SCALE")))
        juce::Desktop::getInstance().setGlobalScaleFactor ((float) *scale);

    startUp();
}

void SkyvendaleEditor::buildStudioHeader()
{
    // The header lies over the whole editor, in the place its controls took among the children.
    auto& header = studioHeader;
    setUpKeyBoxes (pageContext, header.keyBox, header.scaleBox, header.keyBoxAttachment, header.scaleBoxAttachment);
    addAndMakeVisible (header);
    // The sources panel covers the pages: the editor holds it among its own children.
    for (auto* c : std::initializer_list<juce::Component*>{ &grainView, &dock.sourcesPanel })
        addChildComponent (c);
}

void SkyvendaleEditor::startUp()
{
    // 18.
    applyTheme();
    setPage (sv::ui::Page::write);

    // 19. The voice page's demonstration.
    juce::Component::SafePointer<SkyvendaleEditor> self (this);
    if (std::getenv ("SV_VOICE_DEMO") != nullptr)
        juce::MessageManager::callAsync (
            [self]
            {
                sv::ui::guarded ("the voice demo",
                                 [&]
                                 {
                                     if (self != nullptr)
                                         self->voiceDemo();
                                 });
            });

    // 20. Only text fields inside the pages take the keyboard focus; every click reaches the editor.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    auto children = getChildren();
    children.addArray (write.getChildren());
    children.addArray (vocals.getChildren());
    children.addArray (soundPage.getChildren());
    children.addArray (dock.getChildren());
    for (auto& pill : handOff.pills)
        children.add (&pill);
    for (auto* child : children)
    {
        child->setWantsKeyboardFocus (false);
        child->setMouseClickGrabsKeyboardFocus (false);
    }
    addMouseListener (this, true);

    // 21. The help dots.
    tourDot.onClick = [this] { sv::ui::guarded ("the tour's help dot", [this] { takeTourAgain(); }); };
    tourDot.setTooltip ("Take the tour again");
    addAndMakeVisible (tourDot);

    // 22. The tour at the first launches.
    if (!static_cast<bool> (sv::ui::settings::get ("tourDone", false)))
        juce::MessageManager::callAsync (
            [self]
            {
                sv::ui::guarded ("the tour's start",
                                 [&]
                                 {
                                     if (self != nullptr)
                                         self->startTourAtLaunch();
                                 });
            });

    // 23. The poll.
    timerCallback();
    startTimer (pollMs);

    // 24.
    checkForUpdate();
}

void SkyvendaleEditor::checkForUpdate()
{
    if (sv::ui::checkForUpdate (*this, updateNotice, lookAndFeel.theme))
        ++updateChecks;
}

int SkyvendaleEditor::updateChecksLaunched()
{
    return updateChecks.load();
}

SkyvendaleEditor::~SkyvendaleEditor()
{
    // No poll may run while the pages go.
    stopTimer();
    // Nothing may call back into a dead editor: a take finishing after a plug-in window closed.
    processor.onMessage = nullptr;
    if (demoHookOwner == this)
    {
        sv::demo::midiHook() = nullptr;
        demoHookOwner = nullptr;
    }
    removeMouseListener (this);
    // The overlays go before the pages they cover.
    dock.vocalPanel.reset();
    handOff.sectionsPanel.reset();
    tour.reset();
    handOff.exportPanel.reset();
    write.layerPopup.reset();
    updateNotice.reset();
    lookAndFeel.uninstall (*this);
}

#include "ui/SkyvendaleEditor.h"

#include "song/files/AppFolder.h"
#include "ui/EditorSettings.h"
#include "ui/Guarded.h"
#include "ui/HostTexts.h"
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
    : processor (owner), keyMode (
                             { "Play", "Chord" }, [this] { return keyModeIndex(); },
                             sv::ui::guard ("keyMode", [this] (int i) { setKeyMode (i); }), lookAndFeel.theme),
      soundKeys (controls, lookAndFeel.theme), playButton ([this] { return playsSong(); }, controls),
      recordButton (sv::ui::guard ("recordButton", [this] (const juce::String& text) { showRecordMessage (text); }), controls),
      presetBrowser (owner, lookAndFeel.theme), sampleView (controls), dragNotes (controls), songPanel (pageContext, lookAndFeel.theme),
      songView (pageContext), studio (pageContext), trackEditor (pageContext, lookAndFeel.theme),
      voicePage (pageContext, lookAndFeel.theme), grainsPage (pageContext, lookAndFeel.theme), vocalsHub (pageContext, lookAndFeel.theme),
      drawSing (pageContext, lookAndFeel.theme),
      vocalTabs (
          { "Your vocals", "Draw & sing", "Create with AI" }, [this] { return sv::ui::tabNumber (vocalTab); },
          sv::ui::guard ("vocalTabs", [this] (int t) { showVocalTab (static_cast<sv::ui::VocalTab> (t)); }), lookAndFeel.theme),
      studioHeader (pageContext, lookAndFeel.theme), grainView (pageContext), sourcesPanel (pageContext, lookAndFeel.theme),
      pills{ { FilePill ("drag midi", [this] { return midiFiles(); }), FilePill ("drag stems", [this] { return stemFiles(); }),
               FilePill ("drag mix", [this] { return mixFiles(); }), FilePill ("locators", [this] { return locatorFiles(); }),
               FilePill ("folder", [this] { return songFolderFiles(); }), FilePill ("export", [this] { return exportPillFiles(); }) } },
      helpDots{ { HelpDot ({}, {}),
                  HelpDot ("Drag MIDI",
                           "Every MIDI part of the song in one drag: the drums, the 808, the hook, every played part, and the chords and "
                           "bass your loops play (read from them). Drop it in your DAW and each part lands on its own MIDI track, with the "
                           "song's sections as markers."),
                  HelpDot ("Drag stems or the mix",
                           "Stems: every track as its own audio file, at bar 1, as you hear it (a track's effects are recorded in when it "
                           "has any). Mix: the whole song in one file; with a master picked, it's the mastered version."),
                  HelpDot ("Locators",
                           "DAWs can't take locators from a dropped file, so this is a small helper device for Ableton Live Suite. Drag it "
                           "onto any track once and press 'place song locators': your sections appear as named locators, and they follow "
                           "when you change sections here. 'build song tracks' brings every track into Live.") } },
      themeDots (controls, sv::ui::guard ("themeDots", [this] { themeChanged(); })),
      dockTabs (
          { "Sample", "Effects", "Grains" }, [this] { return currentDockTab(); },
          sv::ui::guard ("dockTabs", [this] (int t) { showDockTab (t); }), lookAndFeel.theme),
      browser (pageContext, lookAndFeel.theme), rack (pageContext, lookAndFeel.theme)
{
    // 2. The look and feel, for this editor and as the framework's default.
    lookAndFeel.install (*this);
    setOpaque (true);

    // 3-4. The pages, hidden until setPage shows them.
    addChildComponent (keyMode);
    addChildComponent (soundKeys);
    addAndMakeVisible (playButton);
    addChildComponent (recordButton);
    for (auto* c : std::initializer_list<juce::Component*>{ &presetBrowser, &sampleView, &dragNotes, &songPanel, &songView, &studio,
                                                            &trackEditor, &voicePage, &vocalsHub, &grainsPage, &drawSing })
        addChildComponent (c);
    drawSing.autoAdd = &autoAdd;
    addChildComponent (vocalTabs);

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
        for (const auto* name : { "grainsTrack", "notesLast", "freezeGrains1", "armLast" })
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
        // A key the script holds counts as held beside the real keyboard.
        keyIsDown = [] (int code) { return sv::demo::keyHeld (code) || juce::KeyPress::isKeyCurrentlyDown (code); };
    }

    // 6. The studio's status and the processor's messages.
    processor.onMessage = sv::ui::guard ("processor.onMessage", [this] (const juce::String& text) { flashStudioMessage (text); });

    // 7-11. The studio header.
    buildStudioHeader();

    // 12. The song panel, the studio's split and lanes.
    studioSplit = std::clamp (settingInt ("studioSplit", 358), 200, 4000);
    songView.barWindow = &arrView;
    studio.bars = &arrView;
    arrView.onChange = sv::ui::guard ("arrView.onChange", [this] { repaintSong(); });
    studio.laneHeight = std::clamp (settingInt ("laneHeight", 42), 22, 72);

    // 13. The dock.
    buildDock();

    // 14. Play, the pills and the theme dots.
    playButton.playsSong = sv::ui::guard ("playButton.playsSong", [this] { return playsSong(); });
    buildPills();
    addAndMakeVisible (themeDots);

    // 15. The sound page's steppers, buttons, meter and knobs (EditorKnobs.cpp).
    buildSoundPage();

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
    for (auto* c : std::initializer_list<juce::Component*>{ &grainView, &sourcesPanel })
        addChildComponent (c);
}

void SkyvendaleEditor::buildDock()
{
    dockTabs.setTooltip ("Sample: the track's sample, its drum grid or its notes. Sound: its volume and effects. Effects: its devices "
                         "(drag more in from the browser). Grains: re-plays it in tiny slices, in time.");
    addChildComponent (browser);
    addChildComponent (rack);
    addChildComponent (effectsButton);
    effectsButton.getProperties().set ("glass", true);
    effectsButton.setTooltip ("Audio effects: drag one onto a track (or double-click it for the open track)");
    addChildComponent (exportButton);
    exportButton.getProperties().set ("glass", true);
    exportButton.setTooltip ("Save the mix, the stems or the MIDI as WAV, AIFF, FLAC or M4A (Cmd + E)");
    exportButton.onClick = [this] { sv::ui::guarded ("Export", [this] { openExport(); }); };
    effectsButton.onClick = [this] { sv::ui::guarded ("Effects", [this] { toggleEffectsBrowser(); }); };
    addChildComponent (dockTabs);
    trackEditor.dockTab = sv::ui::tabNumber (sv::ui::DockTab::sample); // its first view, the sample
    trackEditor.resized();
}

void SkyvendaleEditor::buildPills()
{
    pills[dragStemsPill].dragFiles = sv::ui::guard ("pills[dragStemsPill].dragFiles", [this] { return stemFilesForDrag(); });
    pills[dragMixPill].dragFiles = sv::ui::guard ("pills[dragMixPill].dragFiles", [this] { return mixFileForDrag(); });
    pills[dragMidiPill].dragFiles = sv::ui::guard ("pills[dragMidiPill].dragFiles", [this] { return writeAllMidi(); });
    pills[dragMidiPill].setTooltip (
        "Every MIDI part in one drag: drums, 808, hook, bass lines, and the chords + bass your loops play. Each "
        "lands on its own MIDI track, sections as markers.");
    pills[exportPill].setTooltip ("Save the mix, the stems or the MIDI as WAV, AIFF, FLAC or M4A, in a folder you choose");
    pills[exportPill].onClick = [this] { sv::ui::guarded ("the export pill", [this] { openExport(); }); };

    const auto host = sv::ui::hostOf (processor.loadedAs, juce::PluginHostType());
    pills[locatorsPill].setTooltip (sv::ui::locatorsTooltip (host));
    if (sv::ui::locatorsClickShowsSections (host))
        pills[locatorsPill].onClick = [this] { sv::ui::guarded ("the locators pill", [this] { showSectionBars(); }); };
    for (auto& pill : pills)
        addChildComponent (pill);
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
    for (auto* child : getChildren())
    {
        child->setWantsKeyboardFocus (false);
        child->setMouseClickGrabsKeyboardFocus (false);
    }
    addMouseListener (this, true);

    // 21. The help dots.
    helpDots[0].onClick = [this] { sv::ui::guarded ("the tour's help dot", [this] { takeTourAgain(); }); };
    helpDots[0].setTooltip ("Take the tour again");
    for (auto& dot : helpDots)
        addAndMakeVisible (dot);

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
    vocalPanel.reset();
    sectionsPanel.reset();
    tour.reset();
    exportPanel.reset();
    layerPopup.reset();
    updateNotice.reset();
    lookAndFeel.uninstall (*this);
}

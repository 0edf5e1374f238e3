// The Draw & sing page's controls over the processor's song job: what it shows and paints from the
// start, where the first tick opens it, the section switch, play section, the voices the tick offers,
// the view and octave buttons, the flag buttons, Clear and the buttons other actions fill.

#include "ui/pages/PageFixture.h"

#include "ui/look/LookTestSupport.h"
#include "ui/pages/drawsing/DrawSing.h"
#include "ui/pages/drawsing/DrawSingRules.h"

namespace
{
namespace ds = sv::ui::drawsing;

// Shared setup for the page tests. A test calls either open(), for a page over a real song, or
// build(), for a page without one; then it sets members directly, runs a tick through refresh() or
// clicks, and reads back the page's members and the calls recorded by the context or the page.
class DrawSingPage : public svtest::PageTest
{
protected:
    // Null until build() runs, so each test must call open() or build() before it touches the
    // page.
    std::unique_ptr<DrawSing> page;
    // The opened song's folder, where writeState() puts its file. Set by open() alone.
    juce::File song;

    /** Opens the fixture's song ("verse 1", "chorus", "verse 2", four bars each, 120 BPM) and builds
        the page at 1120 by 700. */
    void open (const char* name)
    {
        // The name picks the folder on disk, so tests use different names to keep out of each
        // other's state.
        song = svtest::pluginTestFolder().getChildFile ("pages").getChildFile (name);
        // Removes what an earlier run saved in the same folder. Otherwise the first tick could
        // load old notes into a test that expects none.
        song.getChildFile ("voice").deleteRecursively();
        openSong (name);
        // Asks the processor at each call instead of keeping the folder, and gives an empty File
        // while no song is open.
        context.folderOf = [this] { return p.song.getStatus().songOpen ? p.song.songFolder() : juce::File(); };
        build();
    }

    // Enough by itself for tests that need no song. A second call would replace the page with a
    // new one.
    void build()
    {
        page = std::make_unique<DrawSing> (context, theme);
        page->setBounds (0, 0, 1120, 700);
    }

    // Saves the page's state as the song folder would hold it, keyed by section name. It must come
    // after open(), which sets the folder and clears it, and before the tick or switch that loads
    // the section. A failed assertion leaves only this helper, not the test that called it.
    void writeState (const juce::String& json) const
    {
        ASSERT_TRUE (song.getChildFile ("voice").createDirectory().wasOk());
        ASSERT_TRUE (song.getChildFile ("voice").getChildFile ("draw-sing.json").replaceWithText (json));
    }

    // triggerClick() only posts the click, so the messages have to be pumped before its effect can
    // be checked. A disabled button ignores the click, which is why some tests call showTools() or
    // refresh() first.
    void click (juce::Button& button)
    {
        button.triggerClick();
        host.pumpMessages (5);
    }

    // A note one beat long; the id and everything else stay at their defaults.
    static DrawSing::Note noteAt (double start, int pitch, const char* word)
    {
        DrawSing::Note n;
        n.start = start;
        n.length = 1.0;
        n.pitch = pitch;
        n.word = word;
        return n;
    }
};

// Checked before any tick, so these are the constructor's own values. The keys belong to the page:
// it takes keyboard focus itself and its children refuse it, apart from the lyrics box, which
// needs typing.
TEST_F (DrawSingPage, TheControlsStartAsTheyShouldAndLeaveTheKeysToThePage)
{
    build();
    EXPECT_TRUE (page->getWantsKeyboardFocus());
    EXPECT_TRUE (page->singAsDrawToggle.getToggleState());
    EXPECT_TRUE (page->guideToneToggle.getToggleState());
    EXPECT_FALSE (page->consentToggle.getToggleState());
    // The property that marks a button as lit; the flag buttons are read through it too.
    EXPECT_TRUE ((bool) page->singButton.getProperties()["primary"]);
    EXPECT_EQ (page->topPitch, 79);
    EXPECT_EQ (page->viewBeats, 16.0);
    EXPECT_TRUE (page->lyricsBox.isMultiLine());
    EXPECT_TRUE (page->lyricsBox.getReturnKeyStartsNewLine());
    EXPECT_EQ (page->lyricsBox.getTextToShowWhenEmpty(), "your words, one line per phrase");

    int buttons = 0;
    for (auto* child : page->getChildren())
        if (child != &page->lyricsBox)
        {
            // Holds for the combo boxes and the other children as well, not only for the buttons.
            EXPECT_FALSE (child->getWantsKeyboardFocus()) << child->getName() << " " << child->getTitle();
            if (auto* b = dynamic_cast<juce::Button*> (child))
            {
                ++buttons;
                // A separate setting in JUCE from wanting focus: it says whether a mouse click on
                // the button moves the focus.
                EXPECT_FALSE (b->getMouseClickGrabsKeyboardFocus()) << b->getButtonText();
                EXPECT_TRUE (b->isVisible()) << b->getButtonText();
            }
        }
    // A count of direct children, so a button added to the page, or one put inside another
    // component, has to be reflected here.
    EXPECT_EQ (buttons, 22) << "the toolbar's 11, the action row's 7, two switches, the permission box and Sing";

    // The structs hold references to the page's buttons, so the table is valid only while this
    // page exists. The empty tip checks that the permission box has none.
    const struct
    {
        juce::Button& button;
        const char *text, *tip;
    } tips[] = {
        { page->holdButton, "hold word",
          "Hold word (H): this note keeps singing the word before it, on its own pitch (\"you\": \"yu\" on one note, \"oo\" on the next)" },
        { page->zoomInButton, "+", "Zoom in, for timing (or Cmd/Ctrl + scroll). Notes snap to 32nds when zoomed in." },
        { page->recordButton, "record melody",
          "Sing or hum your melody while the section plays (a bar to count in): it becomes the notes, and your words go on them. Click "
          "again to stop early." },
        { page->playSectionButton, "play section", "Your notes as plain tones, with the song, from this section" },
        { page->consentToggle, "this is my voice, or I have the singer's permission", "" },
        { page->singButton, "Sing it in my voice",
          "The voice helper sings your notes and words in the chosen voice: it lands as a new vocal track" },
    };
    for (const auto& t : tips)
    {
        EXPECT_EQ (t.button.getButtonText(), t.text);
        EXPECT_EQ (t.button.getTooltip(), t.tip) << t.text;
    }
}

// Lays the page out in a narrow size and then paints it. Some bounds are compared with ds::layout,
// which shows that the page applies the layout; others are written as numbers, which also catches
// a change in the layout itself.
TEST_F (DrawSingPage, ItLaysItselfOutAndPaintsItsControlsWithSingLit)
{
    build();
    page->setBounds (0, 0, 900, 760);
    // The layout takes this text width as an input, so it is measured here in the font and weight
    // the button is expected to use.
    const auto playWidth = sv::ui::font (14.0f, sv::ui::light, 0.0f).getStringWidthFloat ("play section");
    const auto l = ds::layout (900, 760, playWidth);
    EXPECT_EQ (page->startMelodyButton.getBounds(), juce::Rectangle<int> (18, 712, 107, 32)) << "the row is squeezed";
    EXPECT_EQ (page->playSectionButton.getBounds(), l.actions[ds::Layout::play]);
    EXPECT_EQ (page->playSectionButton.getRight(), 542) << "against the canvas area's right edge";
    // 508 plus 34 is 542, the same right edge as the play button in the row below.
    EXPECT_EQ (page->nextButton.getBounds(), juce::Rectangle<int> (508, 16, 34, 28));
    EXPECT_EQ (page->voiceChip.getBounds(), juce::Rectangle<int> (594, 48, 286, 58));
    // The chip and the box share one rectangle, and only the box is hidden.
    EXPECT_EQ (page->voiceBox.getBounds(), page->voiceChip.getBounds());
    EXPECT_FALSE (page->voiceBox.isVisible());
    EXPECT_EQ (page->lyricsBox.getBounds(), l.lyricsBox);
    EXPECT_EQ (page->statusArea, l.statusArea);
    EXPECT_EQ (page->wordsLabelY, 158);
    // A tool that no longer fits is given no width instead of overlapping its neighbours.
    EXPECT_EQ (page->straightenButton.getWidth(), 0) << "the toolbar runs out on the left";
    EXPECT_FALSE (page->holdButton.isEnabled()) << "no current note";
    EXPECT_FALSE (page->splitButton.isEnabled()) << "no notes";

    SkyvendaleLookAndFeel look;
    look.applyTheme (2);
    // The look lives in this test's body but the page in the fixture, so it has to be taken off
    // again before the test ends, or the page would point at a destroyed object.
    page->setLookAndFeel (&look);
    const auto d = svtest::drawComponent (*page);
    page->setLookAndFeel (nullptr);
    // The drawn text is searched without spaces, so "play section" is looked for as "playsection".
    for (const char* text : { "Singitinmyvoice", "playsection", "split", "slidein", "oct+", "Startfromamelody", "Clear", "singasIdraw" })
        EXPECT_NE (d.find (text), nullptr) << text;
    const auto sing = page->singButton.getBounds();
    // Sampled a few pixels in from the left edge, to read the button's fill and not its label. The
    // tolerance is tight for the lit button and wide for the unlit one, so a faint tint of the
    // accent on Clear would fail as well.
    EXPECT_TRUE (svtest::near (d.at (sing.getX() + 8, sing.getCentreY()), theme->accent, 6)) << "Sing is lit";
    const auto clear = page->clearButton.getBounds();
    EXPECT_FALSE (svtest::near (d.at (clear.getX() + 6, clear.getCentreY()), theme->accent, 40)) << "Clear is not";
}

// The first tick that sees a song fills the section list, picks a section and loads its notes and
// lyrics from the file. Here that is index 1, the only chorus.
TEST_F (DrawSingPage, TheFirstTickListsTheSectionsAndOpensOnTheChorusWithItsNotes)
{
    open ("drawsing first tick");
    // Written before the first tick, because that tick is what reads it.
    writeState (R"({"chorus": {"notes": [{"b": 1, "l": 1, "p": 64, "w": "oh", "id": 3}], "lyrics": "oh my"}})");
    page->refresh (tick());

    ASSERT_EQ (page->sectionBox.getNumItems(), 3);
    // Bars are shown counting from 1 and names with a capital, while the saved state is keyed by
    // the plain name "chorus".
    EXPECT_EQ (page->sectionBox.getItemText (0), "Verse 1   (bars 1 to 4)");
    EXPECT_EQ (page->sectionBox.getItemText (1), "Chorus   (bars 5 to 8)");
    // Item ids are the index plus one, since a JUCE combo box keeps id 0 for "nothing selected".
    EXPECT_EQ (page->sectionBox.getItemId (2), 3);
    EXPECT_EQ (page->sectionBox.getSelectedItemIndex(), 1) << "the first chorus after the first section";
    ASSERT_EQ (page->notes.size(), 1u);
    EXPECT_EQ (page->notes[0].word, "oh");
    EXPECT_EQ (page->lyricsBox.getText(), "oh my");
    EXPECT_EQ (context.calls.count ("dropSectionPreview"), 0) << "the tick chooses without the switch";

    // The user's choice survives a song edit that keeps the sections.
    page->sectionBox.setSelectedItemIndex (2, juce::dontSendNotification);
    page->notes.clear();
    ASSERT_TRUE (p.song.renameTrack (0, "Keys 2")); // an edit: the song's version moves
    page->refresh (tick());
    EXPECT_EQ (page->sectionBox.getSelectedItemIndex(), 2);
    EXPECT_EQ (page->sectionBox.getNumItems(), 3);
}

// Uses a status written by hand instead of an opened song, so the order of sections can be chosen
// freely.
TEST_F (DrawSingPage, ASongWhoseFourthSectionIsTheFirstChorusAfterTheFirstOpensOnIt)
{
    build();
    // Without this hook the status set below is what the tick shows.
    context.follow = nullptr;
    auto& s = context.shownStatus;
    s.songOpen = true;
    s.songVersion = 4;
    // Each entry is a name, a first bar counted from 0 and a number of bars. The "Chorus" at index
    // 0 is passed over because it is the first section, and "chorus 2" still counts as a chorus.
    // Its bar 10 for 4 bars is shown as 11 to 14.
    s.song.sections = { { "Chorus", 0, 4 }, { "verse", 4, 4 }, { "bridge", 8, 2 }, { "chorus 2", 10, 4 } };
    page->refresh (tick());
    EXPECT_EQ (page->sectionBox.getSelectedItemIndex(), 3);
    EXPECT_EQ (page->sectionBox.getText(), "Chorus 2   (bars 11 to 14)");

    // A shorter list after an edit falls back to the default; the notes shown stay.
    page->notes = { noteAt (0, 60, "la") };
    // The version moves along with the list, as it does for a real edit.
    s.songVersion = 5;
    // Index 3 no longer exists, and with no chorus in the list the choice goes to the first
    // section.
    s.song.sections = { { "intro", 0, 4 }, { "verse", 4, 4 } };
    page->refresh (tick());
    EXPECT_EQ (page->sectionBox.getSelectedItemIndex(), 0);
    EXPECT_EQ (page->notes.size(), 1u);

    s.songOpen = false;
    s.songVersion = 6;
    page->refresh (tick());
    EXPECT_EQ (page->sectionBox.getNumItems(), 0) << "no song, no sections";
}

// Fills the page's state with values that would be wrong in another section, switches, and checks
// that each one was either loaded from the file or reset.
TEST_F (DrawSingPage, SwitchingTheSectionLoadsItsStateAndDropsWhatTheLastOnePlayed)
{
    open ("drawsing switch");
    writeState (R"({"verse 2": {"notes": [{"b": 0, "l": 2, "p": 70, "w": "far", "id": 9}], "ref": 66, "refVoice": "anna"}})");
    page->refresh (tick());
    // None of these equals what is expected after the switch, so a member that is left alone fails
    // its check.
    page->notes = { noteAt (0, 60, "a"), noteAt (1, 62, "b") };
    page->selected = 1;
    page->picked = { 1, 2 };
    page->viewStart = 8.0;
    page->markerBeat = 3.0;
    page->jobToken = "abc";
    page->loadedToken = "abc";
    page->ref = 61;
    page->renderKey = "key";
    // Drops what the tick recorded, so the list compared below holds the switch's calls alone.
    context.calls.clear();

    // The synchronous notification runs the page's handler before this line returns, so no
    // messages need pumping.
    page->sectionBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    ASSERT_EQ (page->notes.size(), 1u);
    EXPECT_EQ (page->notes[0].word, "far");
    EXPECT_EQ (page->ref, 66);
    EXPECT_EQ (page->viewStart, 0.0);
    EXPECT_EQ (page->markerBeat, 0.0);
    EXPECT_TRUE (page->jobToken.isEmpty());
    EXPECT_TRUE (page->loadedToken.isEmpty());
    EXPECT_EQ (page->selected, -1);
    EXPECT_TRUE (page->picked.empty());
    EXPECT_TRUE (page->renderKey.isEmpty());
    EXPECT_EQ (page->voiced, nullptr);
    // The whole list in order: the preview is dropped first, then the silenced track is released
    // and the guide tone turned off.
    EXPECT_EQ (context.calls.lines(), (juce::StringArray{ "dropSectionPreview ()", "releaseSilencedTrack ()", "setGuideTone (false)" }));

    // A section without saved state comes up empty and does not keep the last one's notes. A ref
    // of -1 means there is none.
    page->sectionBox.setSelectedItemIndex (0, juce::sendNotificationSync); // no entry for "verse 1"
    EXPECT_TRUE (page->notes.empty());
    EXPECT_EQ (page->ref, -1);
}

// One button both starts and stops. At 120 BPM a beat lasts 0.5 s, so the chorus begins at beat
// 16, or 8 s, and the marker's 6 beats add 3 s: playback starts at 11 s, which is sample 528000.
TEST_F (DrawSingPage, PlaySectionPlaysFromTheMarkerAndStops)
{
    open ("drawsing play");
    page->refresh (tick()); // on the chorus, bars 5 to 8 at 120 BPM
    // Counted in beats from the start of the section, not of the song.
    page->markerBeat = 6.0;
    context.calls.clear();

    click (page->playSectionButton);
    // The preview is dropped before the song starts, so the two do not sound together.
    EXPECT_EQ (context.calls.lines(),
               (juce::StringArray{ "dropSectionPreview ()", "playSongFrom (" + juce::String (11.0 * 48000.0) + ")" }));
    EXPECT_EQ (context.playhead.position, 11.0 * 48000.0) << "8 s to bar 5, 3 s to the marker";
    // The click changes the text at once, without waiting for a tick.
    EXPECT_EQ (page->playSectionButton.getButtonText(), "stop");

    // The tick sets the text again from the playhead, so it must agree with what the click showed.
    page->refresh (tick());
    EXPECT_EQ (page->playSectionButton.getButtonText(), "stop") << "still playing";
    click (page->playSectionButton);
    // The recorded arguments of the last call; an empty text means it had none.
    EXPECT_EQ (context.calls.last ("stopSong"), "");
    EXPECT_EQ (context.calls.count ("stopSong"), 1);
    EXPECT_EQ (page->playSectionButton.getButtonText(), "play section");
    EXPECT_EQ (context.calls.count ("dropSectionPreview"), 1) << "stop touches nothing else";

    click (page->playSectionButton);
    // Nothing is clicked when the song ends by itself, so the tick alone has to put the text back.
    context.playhead.playing = false; // the song ran out
    page->refresh (tick());
    EXPECT_EQ (page->playSectionButton.getButtonText(), "play section");
}

// The page must give up before it drops the preview, so a click without a song has no side effect.
TEST_F (DrawSingPage, PlaySectionDoesNothingWithoutASong)
{
    build();
    click (page->playSectionButton);
    EXPECT_EQ (context.calls.count ("playSongFrom"), 0);
    EXPECT_EQ (context.calls.count ("dropSectionPreview"), 0);
    EXPECT_EQ (page->playSectionButton.getButtonText(), "play section");
}

// The list comes from the helper and the choice from the settings. The prompt entry is left out
// although its ending is in capitals, so the match ignores case.
TEST_F (DrawSingPage, TheTickOffersTheHelpersVoicesAndAChoiceIsKept)
{
    build();
    // Set before the tick, which is when the saved voice is looked up in the list.
    context.settings["voice"] = "bo";
    context.helper.voices = { "anna", "anna.PROMPT", "bo" };
    // Goes up with each new list, as a sign to the tick that the voices have changed.
    context.helper.counter = 1;
    page->refresh (tick());
    EXPECT_EQ (page->voiceBox.getNumItems(), 2) << "no prompt files";
    EXPECT_EQ (page->shownVoices, (juce::StringArray{ "anna", "bo" }));
    EXPECT_EQ (page->voiceBox.getText(), "bo") << "the saved voice";

    // Id 1 is the first voice shown, "anna", and the choice is stored straight away.
    page->voiceBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (context.settings["voice"].toString(), "anna");
    page->voiceBox.setText ("", juce::sendNotificationSync);
    EXPECT_EQ (context.settings["voice"].toString(), "anna") << "an empty choice never overwrites it";

    // The stored "anna" is missing from this list, so the box falls back to the voice that is
    // there.
    context.helper.voices = { "cy" };
    context.helper.counter = 2;
    page->refresh (tick());
    EXPECT_EQ (page->voiceBox.getText(), "cy");
    EXPECT_EQ (page->voiceBox.getItemId (0), 1);
}

// The view can scroll by the section's beats minus the beats shown. With 16 of 16 shown there is
// nowhere to go, so both scroll buttons are off while zooming still works.
TEST_F (DrawSingPage, TheViewAndOctaveButtonsMoveWithinTheirRanges)
{
    open ("drawsing view");
    page->refresh (tick()); // the chorus: 16 beats, all of them shown
    EXPECT_FALSE (page->backButton.isEnabled());
    EXPECT_FALSE (page->nextButton.isEnabled());
    EXPECT_TRUE (page->zoomInButton.isEnabled());
    EXPECT_TRUE (page->zoomOutButton.isEnabled());
    // Calls the handler directly, since a disabled button would swallow a click. The range has to
    // hold in the handler too, not only through the enabled state.
    page->nextButton.onClick();
    EXPECT_EQ (page->viewStart, 0.0) << "a 4-bar section stays at 0";

    // Half the section is shown now, leaving 8 beats of room: one step reaches 8 and is already at
    // the end.
    page->viewBeats = 8.0;
    page->refresh (tick());
    ASSERT_TRUE (page->nextButton.isEnabled());
    click (page->nextButton);
    EXPECT_EQ (page->viewStart, 8.0);
    // The buttons are enabled or disabled by the tick, so one is needed after each move before
    // they are read.
    page->refresh (tick());
    EXPECT_FALSE (page->nextButton.isEnabled());
    EXPECT_TRUE (page->backButton.isEnabled());
    click (page->backButton);
    EXPECT_EQ (page->viewStart, 0.0);

    // The widest view, where zooming out must be off.
    page->viewBeats = 64.0;
    page->refresh (tick());
    EXPECT_FALSE (page->zoomOutButton.isEnabled());

    // The steps build on each other, so their order matters. An octave is 12: from the limit 88
    // down to 76, then 64 would be too low and is held at 67, and a further step stays there.
    const struct
    {
        juce::Button& button;
        int expected;
    } steps[] = { { page->octUpButton, 88 }, { page->octDownButton, 76 }, { page->octDownButton, 67 }, { page->octDownButton, 67 } };
    for (const auto& step : steps)
    {
        click (step.button);
        EXPECT_EQ (page->topPitch, step.expected);
    }
}

// The flags act on the selected note. Turning hold on also gives it the word of the note before,
// here "you", which the second note did not have.
TEST_F (DrawSingPage, TheFlagButtonsChangeTheCurrentNoteAndLightUp)
{
    build();
    page->notes = { noteAt (0, 60, "you"), noteAt (1, 62, "") };
    page->selected = 1;
    // The notes were set directly and no tick has run, so the buttons have to be brought up to
    // date by hand before they accept a click.
    page->showTools();
    ASSERT_TRUE (page->holdButton.isEnabled());

    click (page->holdButton);
    EXPECT_TRUE (page->notes[1].slur);
    EXPECT_EQ (page->notes[1].word, "you");
    EXPECT_TRUE ((bool) page->holdButton.getProperties()["primary"]);
    click (page->vibratoButton);
    // Vibrato is an amount, where 1 is fully on, while hold and slide are booleans.
    EXPECT_EQ (page->notes[1].v, 1.0f);
    EXPECT_TRUE ((bool) page->vibratoButton.getProperties()["primary"]);
    click (page->slideButton);
    EXPECT_TRUE (page->notes[1].sl);
    // The second click turns hold off again, and the button's light must follow.
    click (page->holdButton);
    EXPECT_FALSE ((bool) page->holdButton.getProperties()["primary"]);
    EXPECT_FALSE (page->untouched) << "the flags leave it alone";

    // Set so that Clear has something to reset: it empties the notes and also forgets the
    // selection, the picked notes and the ref.
    page->ref = 64;
    page->picked = { 4 };
    click (page->clearButton);
    EXPECT_TRUE (page->notes.empty());
    EXPECT_EQ (page->selected, -1);
    EXPECT_TRUE (page->picked.empty());
    EXPECT_EQ (page->ref, -1);
}

// Checks only the wiring from button to member and the arguments passed; what those members do is
// not looked at.
TEST_F (DrawSingPage, TheButtonsOfTheOtherActionsCallTheirMembers)
{
    build();
    page->notes = { noteAt (0, 60, "a") };
    page->selected = 0;
    page->showTools();
    // Undo and redo share one member and differ by the flag. Zooming out passes 2 and zooming in
    // 0.5, factors on the number of beats shown.
    const struct
    {
        juce::Button& button;
        const char* call;
    } cases[] = {
        { page->straightenButton, "toggle (3)" },
        { page->splitButton, "splitNote ()" },
        { page->zoomOutButton, "zoom (2, -1)" },
        { page->zoomInButton, "zoom (0.5, -1)" },
        { page->startMelodyButton, "writeFromLyrics ()" },
        { page->recordButton, "toggleRecord ()" },
        { page->fillWordsButton, "fillFromLyrics ()" },
        { page->undoButton, "undo (true)" },
        { page->redoButton, "undo (false)" },
        { page->singButton, "singIt ()" },
    };
    for (const auto& c : cases)
    {
        // Emptied before each click, so the comparison also shows that a button calls its member
        // once and nothing else.
        page->calls.clear();
        click (c.button);
        EXPECT_EQ (page->calls.lines(), juce::StringArray (c.call)) << c.call;
    }
}
} // namespace

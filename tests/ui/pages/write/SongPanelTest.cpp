// The song panel: the key boxes with the key change they queue on the song job, the children and
// their layout, the write request the button and Return send, and the drawing of the job's status.

#include "support/TempDir.h"
#include "ui/look/LookTestSupport.h"
#include "ui/pages/PageFixture.h"

#include "ui/pages/write/CardBackdrop.h"
#include "ui/pages/write/SongPanel.h"

namespace
{
using sv::song::EditOp;
using svtest::PageTest;

void setChoice (SkyvendaleProcessor& p, const char* id, int index)
{
    // A parameter takes a value from 0 to 1, so the choice's index is converted first. The id has
    // to exist, since the pointer is used unchecked.
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 ((float) index));
}

TEST_F (PageTest, KeyBoxesListTheChoicesAndFollowTheirParameters)
{
    juce::ComboBox keyBox, modeBox;
    // Declared after the boxes and so destroyed before them, because an attachment still refers to
    // its box when it is taken down.
    std::unique_ptr<ComboAttachment> keyAttachment, modeAttachment;
    setUpKeyBoxes (context, keyBox, modeBox, keyAttachment, modeAttachment);

    // "Auto key" comes first and the twelve notes follow, so a note's index in the box is one more
    // than its semitone above C: item 12 is B, semitone 11.
    ASSERT_EQ (keyBox.getNumItems(), 13);
    EXPECT_EQ (keyBox.getItemText (0), "Auto key");
    EXPECT_EQ (keyBox.getItemText (12), "B");
    EXPECT_EQ (modeBox.getItemText (2), "Minor");
    // Using the boxes leaves the keyboard focus where it was.
    EXPECT_FALSE (keyBox.getWantsKeyboardFocus());
    EXPECT_FALSE (modeBox.getMouseClickGrabsKeyboardFocus());

    setChoice (p, "songkey", 4);
    setChoice (p, "songmode", 2);
    // Gives any posted parameter update its turn before the boxes are read.
    host.pumpMessages (5);
    EXPECT_EQ (keyBox.getSelectedItemIndex(), 4) << "a preset or the host moves the box";
    EXPECT_EQ (modeBox.getText(), "Minor");

    // The synchronous notification runs the box's handlers before the call returns, so the
    // parameter can be read at once without pumping. Its raw value is the index of the choice.
    keyBox.setSelectedItemIndex (7, juce::sendNotificationSync);
    EXPECT_EQ ((int) p.parameters.getRawParameterValue ("songkey")->load(), 7);
}

TEST_F (PageTest, AKeyBoxChangeRekeysTheOpenSongAndKeepsTheBoxsOwnHandler)
{
    juce::ComboBox keyBox, modeBox;
    std::unique_ptr<ComboAttachment> keyAttachment, modeAttachment;
    int ownHandler = 0;
    // Set before setUpKeyBoxes, which installs a handler of its own; the counts below show that it
    // calls this one as well instead of replacing it.
    keyBox.onChange = [&] { ++ownHandler; };
    setUpKeyBoxes (context, keyBox, modeBox, keyAttachment, modeAttachment);
    ownHandler = 0; // the attachment's first update may have run it

    // Without a song nothing is queued.
    keyBox.setSelectedItemIndex (3, juce::sendNotificationSync);
    // Pumped so that a second, delayed call of the handler would be counted too.
    host.pumpMessages (10);
    EXPECT_EQ (ownHandler, 1);

    // Drums alone: the key change moves no notes, so the job applies it at once.
    auto s = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("key-change"),
                                     { { "Drums", 4, false, sv::song::PartKind::drums } });
    // Key 2 is D, so the song starts in D minor, and each change below alters one half of the key.
    s.song.key = 2;
    s.song.minor = true;
    svtest::openIn (p, s);
    // The job applies an edit in its own time, so its status is polled with messages pumped in
    // between. After 400 rounds without the wanted key it gives up, and the test fails instead of
    // hanging.
    const auto songReaches = [&] (int key, bool minor)
    {
        for (int i = 0; i < 400; ++i)
        {
            const auto status = p.song.getStatus();
            if (status.song.key == key && status.song.minor == minor)
                return true;
            host.pumpMessages (25);
        }
        return false;
    };
    modeBox.setSelectedItemIndex (1, juce::sendNotificationSync); // Major, the key on Auto: the song's D
    EXPECT_TRUE (songReaches (2, false));
    // Index 5 in the box is semitone 4 in the song, because "Auto key" takes index 0.
    keyBox.setSelectedItemIndex (5, juce::sendNotificationSync); // E
    EXPECT_TRUE (songReaches (4, false));
    // One call for each of the key box's two changes. The change of mode belongs to the other box
    // and does not count here.
    EXPECT_EQ (ownHandler, 2);
}

TEST_F (PageTest, TheSourcesLinkOpensTheSourcesPanel)
{
    SongPanel panel (context, theme);
    panel.setSize (1120, 342);
    panel.runChooser = [] (auto&&...) {}; // left of SOURCES lies ADD FOLDER, whose chooser needs a display
    // Calls mouseUp directly with a made-up event, one click without a drag, so neither a real
    // mouse nor a window is needed.
    auto release = [&] (juce::Point<float> at)
    {
        panel.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0, 0, 0, 0, &panel, &panel,
                                         juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
    };
    // With the links still empty, a click in the row they will later fill must do nothing.
    release ({ 900.0f, 300.0f });
    EXPECT_EQ (context.calls.count ("openSources"), 0) << "nothing is hit before the first paint lays the links out";

    // Painting is what fills sourcesArea and the other link rectangles, so it has to come before
    // any click that should hit.
    svtest::drawComponent (panel);
    // An empty area would still have a centre, and the click after it would then test nothing
    // useful.
    ASSERT_FALSE (panel.sourcesArea.isEmpty());
    release (panel.sourcesArea.getCentre());
    EXPECT_EQ (context.calls.count ("openSources"), 1);
    release (panel.sourcesArea.getBottomRight()); // half-open: the far edges are outside
    release ({ panel.sourcesArea.getX() - 1.0f, panel.sourcesArea.getCentreY() });
    EXPECT_EQ (context.calls.count ("openSources"), 1);
}

TEST_F (PageTest, TheChildrenCarryTheirNamesTextsAndTips)
{
    SongPanel panel (context, theme);
    EXPECT_EQ (panel.newKeyToggle.getName(), "new key");
    EXPECT_EQ (panel.playAlongToggle.getName(), "play it with my song");
    EXPECT_EQ (panel.dawTempoToggle.getName(), "daw tempo");
    EXPECT_EQ (panel.newKeyToggle.getButtonText(), "New key (move away from the reference)");
    EXPECT_EQ (panel.dawTempoToggle.getButtonText(), "Follow my DAW's tempo");
    EXPECT_EQ (panel.playAlongToggle.getButtonText(), "Play along with my DAW");
    EXPECT_EQ (panel.dawTempoToggle.getTooltip(), "write the song at your project's tempo so every loop lines up");
    EXPECT_FALSE (panel.dawTempoToggle.getWantsKeyboardFocus());
    EXPECT_TRUE (panel.soundsSwitch.getTooltip().startsWith ("Where the song's sounds come from. My samples:"));
    EXPECT_EQ (panel.lengthSwitch.labels, juce::StringArray ({ "Full song", "Sketch", "3 takes" }));
    EXPECT_EQ (panel.soundsSwitch.labels, juce::StringArray ({ "My samples", "Mine + built-in", "Built-in" }));
    EXPECT_EQ (panel.writeButton.getButtonText(), "write a song");
    // A property that was not set reads as false, so this also fails if the button was not marked
    // at all.
    EXPECT_TRUE ((bool) panel.writeButton.getProperties()["primary"]);
    // Asserted because the next line goes through the pointer.
    ASSERT_NE (panel.styleChips, nullptr);
    // Compares addresses: the chips must work on the processor's own parameter, not on another
    // with the same choices.
    EXPECT_EQ (panel.styleChips->param, p.parameters.getParameter ("songstyle"));

    // Each dot is paired with the title of its help text. The loop also checks that the panel
    // itself is the parent, as the layout test compares their bounds in the panel's coordinates.
    const std::pair<HelpDot*, const char*> dots[] = { { &panel.tempoHelp, "Follow my DAW's tempo" },
                                                      { &panel.soundsHelp, "Sounds" },
                                                      { &panel.playAlongHelp, "Play along with my DAW" },
                                                      { &panel.newKeyHelp, "New key" },
                                                      { &panel.lengthHelp, "Full song, sketch or 3 takes" } };
    for (const auto& [dot, title] : dots)
    {
        EXPECT_EQ (dot->title, title);
        EXPECT_TRUE (dot->isVisible()) << title;
        EXPECT_EQ (dot->getParentComponent(), &panel) << title;
    }
    EXPECT_TRUE (panel.lengthHelp.body.startsWith ("Full song: a whole arrangement, intro to outro."));
    EXPECT_TRUE (panel.playAlongHelp.body.endsWith ("so you don't hear them twice."));

    // The box: its empty text in theme 0's grey whatever the theme, its frame left to the panel.
    EXPECT_EQ (panel.prompt.getTextToShowWhenEmpty(), "describe it: dark trap 140 in f minor with piano + flute");
    EXPECT_EQ (panel.prompt.getLeftIndent(), 18);
    EXPECT_EQ (panel.prompt.getTopIndent(), 13);
    EXPECT_EQ (panel.prompt.findColour (juce::TextEditor::outlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (panel.prompt.findColour (juce::TextEditor::backgroundColourId), juce::Colours::transparentBlack);

    // The toggles follow their parameters.
    setChoice (p, "dawtempo", 0);
    // The DAW tempo is on by default and is switched off here, while playing along is switched on,
    // so the two toggles have to follow in opposite directions.
    setChoice (p, "songplay", 1);
    host.pumpMessages (5);
    EXPECT_FALSE (panel.dawTempoToggle.getToggleState());
    EXPECT_TRUE (panel.playAlongToggle.getToggleState());
}

TEST_F (PageTest, ThePanelLaysItsChildrenOutByItsWidth)
{
    using R = juce::Rectangle<int>;
    // The right card keeps its 348 and the gap its 16, so the left card gets the width less 364:
    // 756, 336 and 36. Inside it the prompt box, a gap of 10 and the button of 156 stand between
    // margins of 24, which gives the box 756 - 48 - 10 - 156 = 542. At 400 wide the margins alone
    // exceed the 36 left, and both widths stop at 0 instead of going negative.
    const struct
    {
        int width;
        R left, right, prompt, button, key, mode, tempo, sounds, playAlong, newKey, length;
    } cases[] = {
        { 1120,
          { 0, 0, 756, 290 },
          { 772, 0, 348, 290 },
          { 24, 220, 542, 48 },
          { 576, 220, 156, 48 },
          { 858, 58, 140, 30 },
          { 1006, 58, 92, 30 },
          { 794, 94, 304, 25 },
          { 858, 122, 240, 28 },
          { 794, 154, 304, 25 },
          { 794, 179, 304, 25 },
          { 794, 210, 304, 28 } },
        { 700,
          { 0, 0, 336, 290 },
          { 352, 0, 348, 290 },
          { 24, 220, 122, 48 },
          { 156, 220, 156, 48 },
          { 438, 58, 140, 30 },
          { 586, 58, 92, 30 },
          { 374, 94, 304, 25 },
          { 438, 122, 240, 28 },
          { 374, 154, 304, 25 },
          { 374, 179, 304, 25 },
          { 374, 210, 304, 28 } },
        // Narrower than 412: the box and the button get no width.
        { 400,
          { 0, 0, 36, 290 },
          { 52, 0, 348, 290 },
          { 24, 220, 0, 48 },
          { 24, 220, 0, 48 },
          { 138, 58, 140, 30 },
          { 286, 58, 92, 30 },
          { 74, 94, 304, 25 },
          { 138, 122, 240, 28 },
          { 74, 154, 304, 25 },
          { 74, 179, 304, 25 },
          { 74, 210, 304, 28 } },
    };
    SongPanel panel (context, theme);
    // Has to be the font the labels are drawn in, because the help dots are placed by measuring
    // the text with it.
    const auto labelFont = sv::ui::font (13.5f, sv::ui::medium, 0.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        // setSize lays the children out before it returns, so their bounds can be compared without
        // a paint or a pumped message.
        panel.setSize (c.width, 342);
        EXPECT_EQ (panel.leftArea, c.left);
        EXPECT_EQ (panel.rightArea, c.right);
        EXPECT_EQ (panel.prompt.getBounds(), c.prompt);
        EXPECT_EQ (panel.writeButton.getBounds(), c.button);
        EXPECT_EQ (panel.keyBox.getBounds(), c.key);
        EXPECT_EQ (panel.modeBox.getBounds(), c.mode);
        EXPECT_EQ (panel.dawTempoToggle.getBounds(), c.tempo);
        EXPECT_EQ (panel.soundsSwitch.getBounds(), c.sounds);
        EXPECT_EQ (panel.playAlongToggle.getBounds(), c.playAlong);
        EXPECT_EQ (panel.newKeyToggle.getBounds(), c.newKey);
        EXPECT_EQ (panel.lengthSwitch.getBounds(), c.length);
        // The style chips run below both cards over the full width: 290 for the cards and a gap of
        // 16 give y 306.
        EXPECT_EQ (panel.styleChips->getBounds(), R (0, 306, c.width, 34));

        // A dot stands 8 pixels after its label's end. The text width is cut to whole pixels
        // before the 8 is added, so the expected value must be cut the same way or it could be one
        // pixel off.
        const auto afterText = [&] (const juce::ToggleButton& t)
        { return R (t.getX() + (int) labelFont.getStringWidthFloat (t.getButtonText()) + 8, t.getY() + 4, 16, 16); };
        EXPECT_EQ (panel.tempoHelp.getBounds(), afterText (panel.dawTempoToggle));
        EXPECT_EQ (panel.playAlongHelp.getBounds(), afterText (panel.playAlongToggle));
        EXPECT_EQ (panel.newKeyHelp.getBounds(), afterText (panel.newKeyToggle));
        // The label "Sounds" starts 64 pixels left of the switch, at the card's inner edge, and
        // the dot follows 6 pixels after it, hence the 58.
        EXPECT_EQ (panel.soundsHelp.getBounds(),
                   R (c.sounds.getX() + (int) labelFont.getStringWidthFloat ("Sounds") - 58, c.sounds.getY() + 6, 16, 16));
        // The 16 pixel dot is centred on the switch's top right corner, half of it outside.
        EXPECT_EQ (panel.lengthHelp.getBounds(), R (c.length.getRight() - 8, c.length.getY() - 8, 16, 16));
    }
}

TEST_F (PageTest, ReturnWritesFromEverythingThePanelShows)
{
    SongPanel panel (context, theme);
    panel.setSize (1120, 342);
    // More than two decimals on purpose, since the request is expected to carry the tempo rounded
    // to 123.46.
    context.hostBpm = 123.456;
    context.weather.rain = 7.0f;
    setChoice (p, "sound", 3); // Felt Piano

    panel.prompt.setText ("dark trap 140 in f minor sketch", juce::sendNotificationSync);
    // Lets the text box's change message through before the processor's copy of the prompt is
    // read.
    host.pumpMessages (5);
    EXPECT_EQ (context.prompt, "dark trap 140 in f minor sketch") << "every change reaches the processor";
    // Set without a notification, so the request has to read the toggle's state itself.
    panel.newKeyToggle.setToggleState (true, juce::dontSendNotification);
    panel.lengthSwitch.onPick (2);
    // Calls the handler that the Return key would run, so no keyboard focus is needed.
    panel.prompt.onReturnKey();
    EXPECT_TRUE (context.writes.empty()) << "the click is asynchronous";
    host.pumpMessages (20);

    // Asserted because the request is taken by index next.
    ASSERT_EQ (context.writes.size(), 1u);
    const auto& r = context.writes[0];
    EXPECT_EQ (r.options.promptBpm, 140.0);
    // Semitone 5 is F, which comes from "f minor" in the prompt; no choice was made in the key
    // boxes.
    EXPECT_EQ (r.options.key, 5);
    EXPECT_TRUE (r.options.minor);
    EXPECT_EQ (r.options.style, 2);
    EXPECT_FALSE (r.options.vary) << "the prompt names a key";
    EXPECT_EQ (r.options.takes, 3);
    // The switch's third choice alone asks for three full songs, as the test of the switches
    // shows; the word "sketch" in the prompt is what turns this off.
    EXPECT_FALSE (r.options.fullSong) << "three sketches";
    // One less than the index 3 chosen for the parameter above.
    EXPECT_EQ (r.options.sound, 2);
    EXPECT_DOUBLE_EQ (r.options.dawBpm, 123.46) << "\"dawtempo\" is on by default";
    EXPECT_EQ (r.weather, context.weather);
    EXPECT_EQ (r.render.sampleRate, 48000.0);
    EXPECT_FLOAT_EQ (r.render.space, p.parameters.getRawParameterValue ("space")->load());
    EXPECT_TRUE (r.useMySamples);
    EXPECT_FALSE (r.samplesOnly);
    // The text is not the description the panel took from a reference, so it counts as the user's
    // own.
    EXPECT_FALSE (context.promptSuggestion);

    // A disabled button, or a disabled parent, makes Return drop the focus only.
    panel.writeButton.setEnabled (false);
    panel.prompt.onReturnKey();
    panel.writeButton.setEnabled (true);
    // The panel's own button is enabled again by now. Only the disabled parent blocks it, since a
    // component counts as enabled only if its parents are too.
    juce::Component page;
    page.addChildComponent (panel);
    page.setEnabled (false);
    panel.prompt.onReturnKey();
    // A click posted by either Return would arrive during this pump, so the count after it covers
    // both.
    host.pumpMessages (20);
    EXPECT_EQ (context.writes.size(), 1u);
    // The page does not own the panel, so the panel is taken out again before both go out of
    // scope.
    page.removeChildComponent (&panel);
}

TEST_F (PageTest, TheUntouchedReferenceDescriptionIsMarkedAsSuch)
{
    SongPanel panel (context, theme);
    panel.autoPrompt = "trap, f minor, held 808";
    // The extra space at the end must not turn the description into a text of the user's: the
    // comparison ignores it, while the prompt passed on keeps it.
    panel.prompt.setText ("trap, f minor, held 808 ", juce::dontSendNotification);
    // Calling write directly skips the button's posted click, so the request is there as soon as
    // it returns.
    panel.write();
    EXPECT_TRUE (context.promptSuggestion);
    EXPECT_EQ (context.prompt, "trap, f minor, held 808 ");
    // For an untouched description no genre tempo is sent. Once a single character differs, as
    // below, the tempo that goes with the named genre is filled in.
    EXPECT_EQ (context.writes.back().options.genreBpm, 0.0);

    panel.prompt.setText ("trap, f minor, held 809", juce::dontSendNotification);
    panel.write();
    EXPECT_FALSE (context.promptSuggestion);
    EXPECT_GT (context.writes.back().options.genreBpm, 0.0);
}

/** Counts a parameter's value changes and gestures, as a host sees them. */
struct HostView : juce::AudioProcessorParameter::Listener
{
    int changes = 0, gestures = 0;
    // The values are ignored; the test needs to know just that a notification arrived.
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override { ++gestures; }
};

TEST_F (PageTest, TheSwitchesWriteTheirParametersAndMembers)
{
    SongPanel panel (context, theme);
    HostView uses, only;
    auto* useParam = p.parameters.getParameter ("usesamples");
    auto* onlyParam = p.parameters.getParameter ("samplesonly");
    useParam->addListener (&uses);
    onlyParam->addListener (&only);

    // "My samples" sets both parameters, "Mine + built-in" only the first and "Built-in" neither.
    // The order 0, 2, 1 makes each pick change at least one of them compared with the pick before.
    const struct
    {
        int pick;
        bool useSamples, samplesOnly;
    } sounds[] = { { 0, true, true }, { 2, false, false }, { 1, true, false } };
    for (const auto& c : sounds)
    {
        panel.soundsSwitch.onPick (c.pick);
        EXPECT_EQ (p.parameters.getRawParameterValue ("usesamples")->load() > 0.5f, c.useSamples) << c.pick;
        EXPECT_EQ (p.parameters.getRawParameterValue ("samplesonly")->load() > 0.5f, c.samplesOnly) << c.pick;
        // The switch shows what the parameters say, so this closes the circle from pick to
        // parameter and back.
        EXPECT_EQ (panel.soundsSwitch.current(), c.pick);
        panel.write();
        EXPECT_EQ (context.writes.back().useMySamples, c.useSamples) << c.pick;
        EXPECT_EQ (context.writes.back().samplesOnly, c.samplesOnly) << c.pick;
    }
    EXPECT_GT (uses.changes, 0) << "the host hears of it";
    EXPECT_GT (only.changes, 0);
    EXPECT_EQ (uses.gestures + only.gestures, 0) << "without a gesture";
    // The listeners are locals of this test while the parameters belong to the processor, so they
    // are removed before they go out of scope.
    useParam->removeListener (&uses);
    onlyParam->removeListener (&only);

    // The length is read back through the switch and through the next request. Three takes keep
    // the full song on, and the last row returns from them to a single take.
    const struct
    {
        int pick;
        bool fullSong;
        int takes;
    } lengths[] = { { 1, false, 1 }, { 2, true, 3 }, { 0, true, 1 } };
    for (const auto& c : lengths)
    {
        panel.lengthSwitch.onPick (c.pick);
        EXPECT_EQ (panel.lengthSwitch.current(), c.pick);
        panel.write();
        EXPECT_EQ (context.writes.back().options.fullSong, c.fullSong) << c.pick;
        EXPECT_EQ (context.writes.back().options.takes, c.takes) << c.pick;
    }
}

/** Sets the job's published status as the song job would. */
void setStatus (SkyvendaleProcessor& p, const std::function<void (sv::song::job::Status&)>& change)
{
    // The change runs inside withLock, so a reader of the status cannot see it half made. The edit
    // arguments are left alone.
    p.song.withLock ([&] (sv::song::EditArgs&, sv::song::job::Status& s) { change (s); });
}

bool close (juce::Colour a, juce::Colour b, int tolerance)
{
    // Compares red, green and blue one by one, with the tolerance itself still allowed: at 16, a
    // channel of 200 matches 216 but not 217. Transparency is not compared.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** Whether a run of drawn glyphs begins with text. */
bool hasRun (const svtest::Drawing& d, const juce::String& text)
{
    // The drawn runs hold glyphs without the spaces between words, so callers write "NightDrive"
    // for "Night Drive". Comparing only the beginning allows for a neighbour in the same font that
    // was joined on.
    for (const auto& run : d.runs)
        if (run.text.startsWith (text))
            return true;
    return false;
}

/** Whether some pixel of area is within tolerance of colour. */
bool inkIn (const svtest::Drawing& d, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    // The right and bottom edges are left out, and an empty area has no ink.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (close (d.at (x, y), colour, tolerance))
                return true;
    return false;
}

TEST_F (PageTest, TheStemBalanceLightsSegmentsFromTheStatusCopy)
{
    // The loudest stem is at -3 dB. Against it the bass at -12 is 9 dB down and the music at -21
    // is 18 dB down. The vocals are as loud as the drums, but with hasVocals off they must stay
    // dark.
    setStatus (p,
               [] (sv::song::job::Status& s)
               {
                   s.stage = sv::song::job::done;
                   s.hasReference = true;
                   s.referenceName = "Night Drive";
                   s.reference.valid = true;
                   s.reference.bpm = 92.0;
                   s.reference.key = 9;
                   s.reference.minor = true;
                   s.reference.seconds = 204.0;
                   s.reference.sections.resize (6);
                   s.reference.hasLevels = true;
                   s.reference.hasVocals = false;
                   s.reference.levels = { -3.0f, -12.0f, -3.0f, -21.0f };
               });
    SongPanel panel (context, theme);
    panel.setSize (1120, 342);
    int copies = 0;
    // Stands in for the context's way of handing out the status, so that the number of copies
    // taken during a paint can be counted.
    context.follow = [&]
    {
        ++copies;
        return p.song.getStatus();
    };
    const auto d = svtest::drawComponent (panel);
    EXPECT_EQ (copies, 1) << "one status copy per paint";

    // The columns start 26 in, 124 apart; the segments 162 down, 10 apart.
    const auto segment = [&] (int column, int j) { return d.at (26 + 124 * column + 10 * j + 3, 167); };
    const auto lit = [&] (int column, int j) { return close (segment (column, j), theme->accentLight, 16); };
    EXPECT_TRUE (lit (0, 9)) << "the loudest lights all ten";
    EXPECT_TRUE (lit (1, 4)) << "9 dB down lights five";
    EXPECT_FALSE (lit (1, 5));
    EXPECT_FALSE (lit (2, 0)) << "no vocals, none lit, however loud";
    EXPECT_TRUE (lit (3, 0)) << "18 dB down keeps one";
    EXPECT_FALSE (lit (3, 1));

    // Runs in one font on one line join up.
    const auto readout = "92BPM" + juce::String (juce::CharPointer_UTF8 ("\xc2\xb7")) + "AMINOR";
    // The four stem names come out as a single run, which also fixes their order.
    for (const auto& text : { juce::String ("REFERENCE"), juce::String ("NightDrive"), juce::String ("DRUMSBASSVOCALSMUSIC"),
                              juce::String ("Settings"), juce::String ("Key"), juce::String ("Sounds"), readout })
        EXPECT_TRUE (hasRun (d, text)) << text;
    // The invitation gives way once a reference is there.
    EXPECT_FALSE (hasRun (d, "STARTHERE"));
}

TEST_F (PageTest, TheStatusRowShowsFailureProgressAndTheFrame)
{
    SongPanel panel (context, theme);
    panel.setSize (1120, 342);
    const juce::Rectangle<int> statusRow{ 26, 138, 700, 18 }; // under the invitation
    const juce::Colour failedInk (0xffff7a59);

    setStatus (p,
               [] (sv::song::job::Status& s)
               {
                   s.stage = sv::song::job::failed;
                   s.message = sv::song::job::couldNotSaveSong;
               });
    // Gives the status row a second candidate, the line about the understood prompt, so the
    // failure has something to win over.
    panel.prompt.setText ("trap", juce::dontSendNotification);
    auto d = svtest::drawComponent (panel);
    EXPECT_TRUE (inkIn (d, statusRow, failedInk, 24)) << "a failure shows over what the prompt is understood as";
    EXPECT_TRUE (hasRun (d, "STARTHERE"));

    // Only the stage is changed and the failure's message is left in place, so the colour has to
    // follow the stage and not the text.
    setStatus (p, [] (sv::song::job::Status& s) { s.stage = sv::song::job::done; });
    d = svtest::drawComponent (panel);
    EXPECT_FALSE (inkIn (d, statusRow, failedInk, 24)) << "the prompt's line instead";

    // Rendering at half way: the track along the row's bottom, its first half in the accent.
    setStatus (p,
               [] (sv::song::job::Status& s)
               {
                   s.stage = sv::song::job::rendering;
                   s.progress = 0.5f;
                   s.message = "rendering the drums";
               });
    d = svtest::drawComponent (panel);
    EXPECT_TRUE (hasRun (d, "LISTENING"));
    // The track starts at x 26 and is 260 wide, so half way ends at 156. The pixels at 60 and 150
    // lie in the filled half, 170 and 250 in the empty half, and 300 is beyond its end at 286.
    EXPECT_TRUE (close (d.at (60, 154), theme->accent, 3));
    EXPECT_TRUE (close (d.at (150, 154), theme->accent, 3));
    EXPECT_FALSE (close (d.at (170, 154), theme->accent, 40));
    // The pixel five rows higher shows the bare card, which the faint track has to outshine.
    const auto track = d.at (250, 154), above = d.at (250, 149);
    EXPECT_GT (track.getBrightness(), above.getBrightness() + 0.04f) << "the empty half in faint white";
    EXPECT_FALSE (close (d.at (300, 154), track, 3)) << "260 wide";

    // The box's frame: filled dark, its outline lighter than the fill while the box has no focus.
    const auto outlinePixel = d.at (300, 220), fill = d.at (300, 224);
    EXPECT_GT (outlinePixel.getBrightness(), fill.getBrightness() + 0.03f);
    // The accent is kept for a focused box, and nothing here has given it the focus.
    EXPECT_FALSE (close (outlinePixel, theme->accent, 60));
}

TEST_F (PageTest, TheCardsBackdropIsKeptUntilTheThemeOrTheSizeChanges)
{
    SongPanel panel (context, theme);
    // Compared between the status row and the prompt's frame, where nothing covers the backdrop.
    const auto largestDifference = [&] (const svtest::Drawing& d)
    {
        // Paints the backdrop afresh with the panel's present area and theme, giving a reference
        // that owes nothing to the kept image.
        const auto direct =
            svtest::draw (panel.getWidth(), panel.getHeight(),
                          [&] (juce::Graphics& g) { sv::ui::write::CardBackdrop::paint (g, panel.leftArea.toFloat(), *theme); });
        int largest = 0;
        // From y 162 to 214: below the status row, which ends at 156, and above the prompt's frame
        // at 220. Ten pixels are left out at each side to stay off the card's edges.
        const juce::Rectangle<int> strip (10, 162, panel.leftArea.getWidth() - 20, 52);
        for (int y = strip.getY(); y < strip.getBottom(); ++y)
            for (int x = strip.getX(); x < strip.getRight(); ++x)
            {
                const auto a = d.at (x, y), b = direct.at (x, y);
                // Keeps the worst difference of any single channel, so one wrong pixel in the
                // strip is enough to be noticed.
                largest = std::max ({ largest, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                      std::abs (a.getBlue() - b.getBlue()) });
            }
        return largest;
    };

    panel.setSize (1120, 342);
    // The first paint builds the image and the second must reuse it, which is why the count after
    // both is 1.
    svtest::drawComponent (panel);
    const auto before = svtest::drawComponent (panel);
    EXPECT_EQ (panel.cardBackdrop.builds(), 1) << "a repaint draws the kept image";
    // A difference of 2 is allowed for rounding on the way through the kept image.
    EXPECT_LE (largestDifference (before), 2);

    // The panel holds a reference to this pointer, so changing it here is all the notice it gets.
    // The next paint has to find out for itself that its image is out of date.
    theme = sv::ui::theme (0);
    const auto recoloured = svtest::drawComponent (panel);
    EXPECT_EQ (panel.cardBackdrop.builds(), 2);
    EXPECT_LE (largestDifference (recoloured), 2);
    // Without this check, a theme that looked the same at this spot would let a stale image pass
    // unnoticed.
    EXPECT_FALSE (svtest::near (recoloured.at (600, 190), before.at (600, 190), 10)) << "the glow in the new accent";

    // The left card shrinks from 756 to 336, so the image kept for the old width no longer fits
    // and a third one is built.
    panel.setSize (700, 342);
    const auto narrow = svtest::drawComponent (panel);
    EXPECT_EQ (panel.cardBackdrop.builds(), 3);
    EXPECT_LE (largestDifference (narrow), 2);
}

/** How many pixels of the run's glyph box (origins to baseline, 0.7 of its height up) are within
    tolerance of colour, or brighter than brightness and grey when colour is transparent. */
int inkUnder (const svtest::Drawing& d, const svtest::TextRun& run, juce::Colour colour, int tolerance, float brightness = 1.0f)
{
    // Only the part above the baseline is searched, about the height of a capital: with the
    // baseline at 90 and a height of 40, the rows from 62 to 89.
    const auto top = juce::roundToInt (run.baseline - 0.7f * run.height);
    int count = 0;
    for (int y = top; y < juce::roundToInt (run.baseline); ++y)
        for (int x = juce::roundToInt (run.x); x < juce::roundToInt (run.lastX); ++x)
        {
            const auto c = d.at (x, y);
            // A transparent colour switches to the second test, where the tolerance plays no part:
            // a pixel counts if it is bright enough and its saturation is below 0.25, which leaves
            // out tinted pixels.
            const bool ink =
                colour.isTransparent() ? c.getBrightness() > brightness && c.getSaturation() < 0.25f : close (c, colour, tolerance);
            count += ink ? 1 : 0;
        }
    return count;
}

TEST_F (PageTest, TheInvitationIsInkedOnItsTwoLines)
{
    SongPanel panel (context, theme);
    // Both widths are drawn, since the narrow column may cut the lines short.
    for (const int width : { 1120, 700 })
    {
        SCOPED_TRACE (width);
        panel.setSize (width, 342);
        const auto d = svtest::drawComponent (panel);
        // The brightness matters only for the second line, whose colour is transparent. The first
        // is matched by colour and passes 1 as a value that is not used.
        const struct
        {
            const char* text;  // what a narrow column still fits
            float top, bottom; // the row the column gives the line
            juce::Colour ink;
            float brightness;
            int atLeast;
        } lines[] = {
            { "Dropasongyou", 58.0f, 102.0f, theme->text, 1.0f, 400 },
            // White at 0.6 over the dark card: light grey, never the accent's glow.
            { "Itlearnsthefeel,", 102.0f, 124.0f, juce::Colours::transparentBlack, 0.45f, 150 },
        };
        for (const auto& line : lines)
        {
            // Points into the drawing's own list, so the drawing must stay alive while it is used.
            // If several runs begin with the text, the last one is taken.
            const svtest::TextRun* found = nullptr;
            for (const auto& run : d.runs)
                if (run.text.startsWith (line.text))
                    found = &run;
            // Stops the test here if the line is missing, as what follows reads through the
            // pointer.
            ASSERT_NE (found, nullptr) << line.text;
            EXPECT_GT (found->baseline, line.top) << line.text;
            EXPECT_LT (found->baseline, line.bottom) << line.text;
            // A line cut down to a few letters would still match by its beginning, so its length
            // is checked as well.
            EXPECT_GT (found->lastX - found->x, 150.0f) << line.text;
            EXPECT_LT (found->lastX, (float) panel.leftArea.getRight() - 26.0f) << "inside the column: " << line.text;
            // A run can be recorded without being visible, for instance when covered or drawn in
            // the wrong colour. Counting pixels shows that the text reached the image.
            EXPECT_GE (inkUnder (d, *found, line.ink, 24, line.brightness), line.atLeast) << line.text;
        }
    }
}

/** Whether some pixel of area stands out from the fill. */
bool inkOver (const svtest::Drawing& d, juce::Rectangle<int> area, juce::Colour fill)
{
    // The opposite test to inkIn: a single pixel that differs from the fill by more than 40 in
    // some channel is enough.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (!close (d.at (x, y), fill, 40))
                return true;
    return false;
}

TEST_F (PageTest, PaintLaysOutTheLibraryLinksWithInkInEach)
{
    // Fixed numbers with no scan running, so that the library line reads "1200 SAMPLES" and leaves
    // room for all four links.
    setStatus (p,
               [] (sv::song::job::Status& s)
               {
                   s.libraryCount = 1200;
                   s.toHearCount = 0;
                   s.scanning = false;
               });
    SongPanel panel (context, theme);
    EXPECT_TRUE (panel.scanArea.isEmpty()) << "nothing can be clicked before the first paint";
    for (const int width : { 1120, 700 })
    {
        SCOPED_TRACE (width);
        panel.setSize (width, 342);
        const auto d = svtest::drawComponent (panel);
        // The right card starts at the width less 348, and its inside begins 22 further on and is
        // 304 wide. That puts the end of the links at 1098 for 1120 and at 678 for 700.
        const float right = (float) width - 348.0f + 22.0f + 304.0f;
        EXPECT_FLOAT_EQ (panel.songsArea.getRight(), right);
        EXPECT_FLOAT_EQ (panel.songsArea.getY(), 258.0f);
        EXPECT_FLOAT_EQ (panel.songsArea.getHeight(), 16.0f);
        // These links touch, one ending where the next begins, so half a pixel is allowed for
        // rounding. SONGS stands apart from the others, which is why its comparison needs no
        // allowance.
        EXPECT_LT (panel.scanArea.getRight(), panel.addFolderArea.getX() + 0.5f);
        EXPECT_LT (panel.addFolderArea.getRight(), panel.sourcesArea.getX() + 0.5f);
        EXPECT_LT (panel.sourcesArea.getRight(), panel.songsArea.getX());
        const std::pair<const char*, juce::Rectangle<float>> links[] = {
            { "SCAN", panel.scanArea }, { "ADDFOLDER", panel.addFolderArea }, { "SOURCES", panel.sourcesArea }, { "SONGS", panel.songsArea }
        };
        // Ink in each link's box on the card's even fill.
        for (const auto& [text, area] : links)
        {
            // The links are laid out in fractions of a pixel, so each box is rounded before its
            // pixels are read.
            const auto box = area.toNearestInt();
            EXPECT_FALSE (box.isEmpty()) << text;
            EXPECT_TRUE (inkOver (d, box, theme->panel)) << text;
        }
        EXPECT_TRUE (hasRun (d, "1200SAMPLES"));
    }
}
} // namespace

namespace
{
juce::MouseEvent releaseAt (juce::Component& c, juce::Point<float> at)
{
    // The press and the release are at the same place, with one click and no drag. The component
    // is both the target and the origin, so the position is in its own coordinates.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0, 0, 0, 0, &c, &c,
                             juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
}

template <typename Done> bool waitUntil (Done done)
{
    // Worker results come back as posted messages, so sleeping would not do: they arrive only
    // while messages are pumped. The condition is evaluated again after the loop, so it must be
    // free of side effects. If it stays false for 500 rounds the answer is false.
    for (int i = 0; i < 500 && !done(); ++i)
        sv::plugin::HeadlessHost::pumpMessages (10);
    return done();
}

/** A song panel whose choosers and menu answer for the user. */
struct MenuRig
{
    explicit MenuRig (svtest::FakePageContext& context, const sv::ui::Theme*& theme) : panel (context, theme)
    {
        panel.setSize (1120, 342);
        // No window opens. The arguments are noted and the callback is kept, so a test can answer
        // later, more than once, or not at all. The lambdas hold the rig's address, so the rig
        // must stay where it was built.
        panel.runChooser = [this] (const juce::String& title, const juce::File& start, const juce::String& filter, int,
                                   std::function<void (const juce::File&)> done)
        {
            chooserTitles.add (title);
            chooserStart = start;
            chooserFilter = filter;
            chosen = std::move (done);
        };
        // The menu itself is ignored here; a test answers by calling menuDone with an item's id.
        panel.runMenu = [this] (const juce::PopupMenu&, std::function<void (int)> done) { menuDone = std::move (done); };
        // Painted once right away, because the links have no area to click until then.
        svtest::drawComponent (panel);
    }
    void click (juce::Point<float> at) { panel.mouseUp (releaseAt (panel, at)); }

    SongPanel panel;
    juce::StringArray chooserTitles;
    juce::File chooserStart;
    juce::String chooserFilter;
    std::function<void (const juce::File&)> chosen;
    std::function<void (int)> menuDone;
};
} // namespace

TEST_F (PageTest, TheLinksAndTheReferenceCardActOnTheirClicks)
{
    svtest::TempDir temp;
    context.appDirectory = temp.getFile();
    MenuRig rig (context, theme);
    auto& panel = rig.panel;
    ASSERT_FALSE (panel.scanArea.isEmpty());

    rig.click (panel.scanArea.getCentre());
    EXPECT_EQ (context.calls.count ("rescanLibrary"), 1);

    rig.click (panel.addFolderArea.getCentre());
    EXPECT_EQ (rig.chooserTitles.joinIntoString ("|"), "Add a sample folder (Splice, packs, your own sounds)");

    // Without a reference the card's corner chooses one too.
    const auto area = sv::ui::write::referenceArea (panel.leftArea);
    rig.click ({ (float) area.getRight() - 10.0f, (float) area.getY() + 10.0f });
    EXPECT_EQ (rig.chooserTitles[1], "Choose a song for Brakkensol to learn the feel of");
    EXPECT_EQ (rig.chooserFilter, "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg");
    // Answered with a folder first, which must not be submitted: the count of 1 after the second
    // answer covers both.
    rig.chosen (context.appDirectory); // a folder is no recording
    const auto recording = context.appDirectory.getChildFile ("ref.wav");
    // The file has to exist but need not be playable, because the fake context only records the
    // path.
    recording.replaceWithText ("RIFF");
    rig.chosen (recording);
    EXPECT_EQ (context.calls.count ("submitReference"), 1);
    EXPECT_EQ (context.calls.last ("submitReference"), recording.getFullPathName());

    // With one loaded, the corner removes it and the rest of the card still chooses.
    p.song.withLock ([] (sv::song::EditArgs&, sv::song::job::Status& s) { s.hasReference = true; });
    // The same point as before, now with a reference: it removes the reference and opens no
    // chooser, so the number of titles stays at 2.
    rig.click ({ (float) area.getRight() - 10.0f, (float) area.getY() + 10.0f });
    EXPECT_EQ (context.calls.count ("clearReference"), 1);
    EXPECT_EQ (rig.chooserTitles.size(), 2);
    // Five pixels above the area's lower edge still chooses a song, and five below it is no longer
    // the card's.
    rig.click ({ (float) area.getX() + 20.0f, (float) area.getBottom() - 5.0f });
    EXPECT_EQ (rig.chooserTitles.size(), 3);
    rig.click ({ (float) area.getX() + 20.0f, (float) area.getBottom() + 5.0f }); // the prompt row
    EXPECT_EQ (rig.chooserTitles.size(), 3);
}

TEST_F (PageTest, SongsReadsTheRecentSongsOnAWorkerAndTheMenuActs)
{
    svtest::TempDir temp;
    context.appDirectory = temp.getFile();
    const auto songs = context.appDirectory.getChildFile ("Songs");
    for (const auto* name : { "Rain", "Dust" })
    {
        songs.getChildFile (name).createDirectory();
        songs.getChildFile (name).getChildFile ("song.json").replaceWithText ("{}");
    }
    // With Rain an hour old and Dust two, Rain comes first and gets id 100, and Dust gets 101.
    songs.getChildFile ("Rain/song.json").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
    songs.getChildFile ("Dust/song.json").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2));
    MenuRig rig (context, theme);
    auto& panel = rig.panel;

    rig.click (panel.songsArea.getCentre());
    // Checked before any message is pumped, so the list cannot have come back yet.
    EXPECT_EQ (panel.menusShown, 0) << "the menu waits for the worker's posted list";
    EXPECT_EQ (context.calls.count ("launchCounted"), 1);
    ASSERT_TRUE (waitUntil ([&] { return panel.menusShown == 1; }));
    ASSERT_EQ (panel.lastMenu.recent.size(), 2u);
    EXPECT_TRUE (panel.lastMenu.recent[0].text.startsWith ("Rain"));

    // Answers for the user with the second recent song, whose id 101 must lead back to Dust's
    // folder.
    rig.menuDone (101);
    EXPECT_EQ (context.calls.last ("openSong"), songs.getChildFile ("Dust").getFullPathName());
    // Id 2 opens the chooser in the songs folder. Picking the song.json inside a song must open
    // the folder around it.
    rig.menuDone (2);
    EXPECT_EQ (rig.chooserStart, songs);
    rig.chosen (songs.getChildFile ("Rain/song.json"));
    EXPECT_EQ (context.calls.last ("openSong"), songs.getChildFile ("Rain").getFullPathName());
    rig.chosen (songs); // no song.json there
    // Still the two calls from above: a pick that leads to no song is dropped.
    EXPECT_EQ (context.calls.count ("openSong"), 2);

    rig.menuDone (4);
    rig.menuDone (4);
    // The fallback passed here is true, so a false answer shows that the setting was really
    // written. Both flips also ask for the page to be shown.
    EXPECT_FALSE ((bool) context.setting ("voiceLab", true)) << "flipped twice";
    EXPECT_EQ (context.calls.count ("showPage"), 2);

    rig.menuDone (1);
    ASSERT_NE (panel.storagePanel, nullptr);
    EXPECT_TRUE (panel.storagePanel->isVisible());
    // The storage panel covers the whole top-level component and not just the song panel.
    EXPECT_EQ (panel.storagePanel->getBounds(), panel.getTopLevelComponent()->getLocalBounds());
    // The handler belongs to the panel that is about to go, so deleting it inside this call would
    // destroy the handler while it runs.
    panel.storagePanel->onClose();
    EXPECT_NE (panel.storagePanel, nullptr) << "the panel goes in a posted call, not inside its own handler";
    ASSERT_TRUE (waitUntil ([&] { return panel.storagePanel == nullptr; }));
}

TEST_F (PageTest, ASampleFolderIsAppendedEachTimeAndTheLibraryRescans)
{
    svtest::TempDir temp;
    // This folder is not created here, so adding a sample folder has to cope with its absence.
    context.appDirectory = temp.getFile().getChildFile ("app");
    SongPanel panel (context, theme);
    const auto folder = temp.getFile().getChildFile ("Splice");
    folder.createDirectory();
    panel.addSampleFolder (folder);
    // The rescan is the sign that the line has been written. Waiting for it before the second call
    // keeps the two additions from overlapping.
    ASSERT_TRUE (waitUntil ([&] { return context.calls.count ("rescanLibrary") == 1; }));
    panel.addSampleFolder (folder);
    ASSERT_TRUE (waitUntil ([&] { return context.calls.count ("rescanLibrary") == 2; }));
    const auto line = folder.getFullPathName() + "\r\n";
    // The same folder twice gives two equal lines: entries are appended without looking for
    // duplicates.
    EXPECT_EQ (context.appDirectory.getChildFile ("sample-folders.txt").loadFileAsString(), line + line);

    // A folder name with a line feed yields no line, so there is nothing to write and the rescan
    // is asked for before the call returns, without waiting.
    panel.addSampleFolder (temp.getFile().getChildFile ("two\nlines"));
    EXPECT_EQ (context.calls.count ("rescanLibrary"), 3) << "the rescan runs even when nothing is added";
    EXPECT_EQ (context.appDirectory.getChildFile ("sample-folders.txt").loadFileAsString(), line + line);
}

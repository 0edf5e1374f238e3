/*
 * Runs the page where a song section's melody is drawn as notes and sung. refresh drives it: each
 * tick follows the song's sections and the helper's voices, handles changed notes and takes, then
 * saves. The page holds one section's notes at a time; switchSection empties that state and
 * restoreSection refills it from the song's state file, which saveSection writes under the
 * section's name. jobToken links the notes to their take and is the key into sungNotes and
 * sungVoices. Geometry and note edits are left to the drawsing functions, which get the current
 * view and notes passed in.
 */
#include "ui/pages/drawsing/DrawSing.h"

#include "ui/pages/drawsing/DrawSingRules.h"
#include "ui/pages/drawsing/DrawSingVoiced.h"

#include <span>

namespace
{
namespace ds = sv::ui::drawsing;

// These two texts are also state: playSection and refresh compare the button's text with stopText
// to tell whether the page started playback, so the button must not be given other wording
// elsewhere.
constexpr const char* playText = "play section";
constexpr const char* stopText = "stop";

/** Every control of the page leaves the keys to the page. */
void leaveFocus (juce::Component& c)
{
    c.setWantsKeyboardFocus (false);
    c.setMouseClickGrabsKeyboardFocus (false);
}
} // namespace

// drawSingFile starts its background work through the context's counted workers, whose
// ProcessorJobs argument it doesn't need. The lambda holds c by reference, so the context must
// outlive the page.
DrawSing::DrawSing (sv::ui::PageContext& c, const sv::ui::Theme*& t)
    : Page (c), theme (t), voiceChip (c, t, voiceBox),
      drawSingFile ([&c] (std::function<void()> work)
                    { return c.launchCounted ([work = std::move (work)] (sv::ui::ProcessorJobs&) { work(); }); })
{
    buildControls();
    setWantsKeyboardFocus (true);
}

DrawSing::~DrawSing() = default;

void DrawSing::buildControls()
{
    voiceBox.onChange = [this]
    {
        // The box has no text when nothing is selected; skipping that case keeps the saved voice
        // from being overwritten with an empty one.
        if (const auto voice = voiceBox.getText(); voice.isNotEmpty())
            context.setSetting ("voice", voice);
    };
    sectionBox.onChange = [this]
    {
        calls.add ("sectionChanged", sectionBox.getSelectedItemIndex());
        switchSection();
    };
    addAndMakeVisible (voiceChip);
    addAndMakeVisible (sectionBox);
    // Added but not shown: this box holds the voice list and the chosen text, which noteKey reads,
    // while voiceChip takes its place on the page.
    addChildComponent (voiceBox);

    lyricsBox.setMultiLine (true);
    lyricsBox.setReturnKeyStartsNewLine (true);
    lyricsBox.setFont (sv::ui::font (14.0f, sv::ui::light, 0.0f));
    lyricsBox.setTextToShowWhenEmpty ("your words, one line per phrase", juce::Colours::grey);
    addAndMakeVisible (lyricsBox);

    using Tip = std::pair<juce::TextButton*, const char*>;
    // A button must be in one of these two tables to get its tooltip, give up keyboard focus and
    // become visible. Its place comes from the arrays in resized, so a new button has to be added
    // there too.
    const Tip actions[] = {
        { &startMelodyButton,
          "Writes a melody for your words over this section's chords (the same one Write melody uses), to change as you like" },
        { &recordButton, "Sing or hum your melody while the section plays (a bar to count in): it becomes the notes, and your words go on "
                         "them. Click again to stop early." },
        { &fillWordsButton, "Puts your words on the notes, one word per note, left to right" },
        { &clearButton, "Takes every note away" },
        { &undoButton, "Undo the last change to the notes (Cmd+Z)" },
        { &redoButton, "Redo it (Shift+Cmd+Z)" },
        { &playSectionButton, "Your notes as plain tones, with the song, from this section" },
    };
    const Tip toolbar[] = {
        { &straightenButton, "Straighten (T): pulls the picked notes onto their pitch, like Flex Pitch: an off-key or wobbly note sung in "
                             "tune. Right-click a note for half-way" },
        { &holdButton,
          "Hold word (H): this note keeps singing the word before it, on its own pitch (\"you\": \"yu\" on one note, \"oo\" on the next)" },
        { &vibratoButton, "Vibrato (V): the selected note wavers once it's held, like a singer's" },
        { &slideButton, "Slide in (S): the selected note slides up or down into its pitch from the note before" },
        { &splitButton, "Split (E): cuts a note exactly at the mouse (press E with the mouse over it) or at the marker; the second part "
                        "keeps singing the word (drag it to another pitch)" },
        { &octDownButton, "Show lower notes (or scroll)" },
        { &octUpButton, "Show higher notes (or scroll)" },
        { &zoomOutButton, "Zoom out (or Cmd/Ctrl + scroll)" },
        { &zoomInButton, "Zoom in, for timing (or Cmd/Ctrl + scroll). Notes snap to 32nds when zoomed in." },
        { &backButton, "The four bars before" },
        { &nextButton, "The next four bars" },
    };
    for (const auto list : { std::span<const Tip> (actions), std::span<const Tip> (toolbar) })
        for (const auto& [button, tip] : list)
        {
            button->setTooltip (tip);
            leaveFocus (*button);
            addAndMakeVisible (*button);
        }

    straightenButton.onClick = [this] { toggle (3); };
    holdButton.onClick = [this] { flipFlag (ds::flipHold); };
    vibratoButton.onClick = [this] { flipFlag (ds::flipVibrato); };
    slideButton.onClick = [this] { flipFlag (ds::flipSlide); };
    splitButton.onClick = [this] { splitNote(); };
    octDownButton.onClick = [this]
    {
        topPitch = ds::octaveDown (topPitch);
        repaint();
    };
    octUpButton.onClick = [this]
    {
        topPitch = ds::octaveUp (topPitch);
        repaint();
    };
    zoomOutButton.onClick = [this] { zoom (2.0, -1.0f); };
    zoomInButton.onClick = [this] { zoom (0.5, -1.0f); };
    backButton.onClick = [this]
    {
        viewStart = ds::viewBack (viewStart, viewBeats);
        repaint();
    };
    nextButton.onClick = [this]
    {
        viewStart = ds::viewNext (viewStart, viewBeats, sectionBeats());
        repaint();
    };

    const std::pair<juce::ToggleButton*, const char*> switches[] = {
        { &singAsDrawToggle, "On: a couple of seconds after you stop changing the notes, they're sung by themselves, and the section's "
                             "drawn track gets the new take. Off: only when you press the button." },
        { &guideToneToggle, "Your notes play as a soft tone whenever the song plays (in the DAW or here), so you hear every change right "
                            "away. Off: just the song (and your sung track)." },
        { &consentToggle, nullptr },
    };
    for (const auto& [toggleButton, tip] : switches)
    {
        if (tip != nullptr)
            toggleButton->setTooltip (tip);
        leaveFocus (*toggleButton);
        addAndMakeVisible (*toggleButton);
    }
    singAsDrawToggle.setToggleState (true, juce::dontSendNotification);
    guideToneToggle.setToggleState (true, juce::dontSendNotification);
    consentToggle.onClick = [this] { repaint(); };

    startMelodyButton.onClick = [this] { writeFromLyrics(); };
    recordButton.onClick = [this] { toggleRecord(); };
    fillWordsButton.onClick = [this] { fillFromLyrics(); };
    clearButton.onClick = [this]
    {
        // selected and picked refer to notes, so they are reset together with the list; an old
        // selection would point past its end.
        notes.clear();
        selected = -1;
        picked.clear();
        ref = -1;
        repaint();
    };
    undoButton.onClick = [this] { undo (true); };
    redoButton.onClick = [this] { undo (false); };
    playSectionButton.onClick = [this]
    {
        calls.add ("playSection");
        playSection();
    };

    singButton.setTooltip ("The voice helper sings your notes and words in the chosen voice: it lands as a new vocal track");
    singButton.getProperties().set ("primary", true);
    leaveFocus (singButton);
    addAndMakeVisible (singButton);
    singButton.onClick = [this] { singIt(); };

    for (auto* box : { &sectionBox, &voiceBox })
        leaveFocus (*box);
    leaveFocus (voiceChip);
}

// Sections and voices are followed before saveSection, because its signature is built from the
// selected section, the voice and the notes, all of which those steps may change.
void DrawSing::refresh (const sv::ui::Tick& tick)
{
    context.wakeVoiceHelper(); // the page follows the helper's jobs
    calls.add ("refresh");
    stopRecordingAtEnd();
    followSections (tick.status);
    followVoices();
    showSingButton();
    // The play button turns back once the song has stopped.
    if (playSectionButton.getButtonText() == stopText && !context.songPlayhead().playing)
        playSectionButton.setButtonText (playText);
    trackChanges (tick.at);
    bakeOrSingAfterPause (tick.at);
    pickUpTake();
    followTake (tick.at);
    saveSection (tick.at);
    showViewButtons();
    publishGuide();
    repaint();
}

void DrawSing::followSections (const sv::song::job::Status& s)
{
    // The box is rebuilt only when the song's version has changed, not on each tick.
    if (s.songVersion == seenEditCounter)
        return;
    seenEditCounter = s.songVersion;
    // Read before clear, which drops the selection. The whole rebuild sends no notification: one
    // would run switchSection and empty the notes each time the song is edited.
    const int previous = sectionBox.getSelectedItemIndex();
    sectionBox.clear (juce::dontSendNotification);
    const auto& sections = s.song.sections;
    if (s.songOpen)
        for (size_t i = 0; i < sections.size(); ++i)
            sectionBox.addItem (ds::sectionItem (sections[i]), (int) i + 1);
    const int count = sectionBox.getNumItems();
    if (count > 0)
        sectionBox.setSelectedItemIndex (ds::keptSection (previous, count, ds::defaultSection (sections)), juce::dontSendNotification);
    // Only an empty page is filled from the file, so a song edit never replaces notes being worked
    // on.
    if (notes.empty())
        restoreSection();
}

void DrawSing::followVoices()
{
    // With nothing new to copy, helper keeps the last snapshot. The list is then compared with the
    // one shown, so the box is refilled only when the offered voices differ, and the refill gets
    // the saved voice to select.
    context.copyVoiceSnapshot (helper, helperSeen);
    const auto voices = sv::voice::offeredVoices (helper.voices);
    if (voices == shownVoices)
        return;
    shownVoices = voices;
    sv::voice::refillVoiceBox (voiceBox, voices, context.setting ("voice", juce::String()).toString());
}

void DrawSing::showViewButtons()
{
    const auto enabled = ds::viewButtons (viewStart, viewBeats, sectionBeats());
    backButton.setEnabled (enabled.back);
    nextButton.setEnabled (enabled.next);
    zoomInButton.setEnabled (enabled.zoomIn);
    zoomOutButton.setEnabled (enabled.zoomOut);
}

double DrawSing::sectionBeats() const
{
    // Read from the current status on each call and not cached, so a tempo or section edit takes
    // effect at once. The index is -1 when no section is selected.
    return ds::sectionBeats (context.status(), sectionBox.getSelectedItemIndex());
}

double DrawSing::sectionStartSeconds() const
{
    return ds::sectionStartSeconds (context.status(), sectionBox.getSelectedItemIndex());
}

void DrawSing::switchSection()
{
    // Everything of the old section is cleared before restoreSection runs. It returns early when
    // the new section has no saved entry, which must leave an empty page, and when there is one it
    // sets jobToken and ref itself, so clearing them later would lose the restored take.
    notes.clear();
    viewStart = 0.0;
    markerBeat = 0.0;
    jobToken.clear();
    loadedToken.clear();
    ref = -1;
    restoreSection();
    selected = -1;
    picked.clear();
    // What was rendered or heard belongs to the old section: the loaded take and render key go,
    // and the context drops its preview and releases the track it silenced.
    voiced.reset();
    renderKey.clear();
    context.dropSectionPreview();
    context.releaseSilencedTrack();
    context.setGuideTone (false); // the tick sets it again from its switch
    followHistory();
    repaint();
}

void DrawSing::playSection()
{
    // The same button stops playback when it reads "stop". If the song ends by itself, refresh
    // turns the text back.
    if (playSectionButton.getButtonText() == stopText)
    {
        context.stopSong();
        playSectionButton.setButtonText (playText);
        return;
    }
    const auto& s = context.status();
    if (!s.songOpen)
        return;
    context.dropSectionPreview();
    // The start comes in seconds, from the section and the marker, while playSongFrom takes
    // samples, hence the factor songRate.
    const double start = ds::playStartSeconds (s, sectionBox.getSelectedItemIndex(), markerBeat);
    context.playSongFrom (start * ds::songRate);
    playSectionButton.setButtonText (stopText);
}

void DrawSing::showTools()
{
    const auto t = ds::tools (notes, selected);
    for (auto* button : { &holdButton, &vibratoButton, &slideButton, &straightenButton })
        button->setEnabled (t.enabled);
    splitButton.setEnabled (t.splitEnabled);
    const std::pair<juce::TextButton*, bool> lit[] = {
        { &holdButton, t.hold }, { &vibratoButton, t.vibrato }, { &slideButton, t.slide }, { &straightenButton, t.straighten }
    };
    // Setting a property doesn't redraw a button, so it is repainted here, but only when its lit
    // state really changes. A button that never had the property counts as unlit.
    for (const auto& [button, on] : lit)
        if ((bool) button->getProperties().getWithDefault ("primary", false) != on)
        {
            button->getProperties().set ("primary", on);
            button->repaint();
        }
}

// flip is one of the drawsing functions and edits notes in place at selected, so the index is
// checked first. Nothing is saved here; a later tick finds the changed signature.
void DrawSing::flipFlag (void (*flip) (std::vector<Note>&, int))
{
    if (selected < 0 || selected >= (int) notes.size())
        return;
    flip (notes, selected);
    showTools();
    repaint();
}

sv::ui::drawsing::Canvas DrawSing::canvas() const
{
    // Built afresh on each call from the page's size and view, so drawing and hit tests agree
    // after a resize, scroll or zoom without any cached geometry to update.
    return ds::canvasFor (getWidth(), getHeight(), topPitch, viewStart, viewBeats);
}

const std::vector<DrawSing::Note>& DrawSing::takeNotes() const
{
    // The static empty list gives the reference something to point to when no take is loaded.
    // Otherwise it points into voiced, so don't keep it beyond a call that may reset voiced, such
    // as switchSection.
    static const std::vector<Note> none;
    return voiced != nullptr ? voiced->heardNotes : none;
}

juce::Rectangle<float> DrawSing::noteRect (const Note& note) const
{
    return ds::noteRect (canvas(), note);
}

juce::Rectangle<float> DrawSing::handleRect (int k) const
{
    // k indexes a fixed array below, so anything outside 0 to handleCount - 1 gives an empty
    // rectangle. handleAt tests against the same squares.
    if (k < 0 || k >= ds::handleCount)
        return {};
    return ds::handleSquares (canvas(), notes, selected, takeNotes())[(size_t) k];
}

int DrawSing::handleAt (juce::Point<float> point) const
{
    return ds::handleAt (ds::handleSquares (canvas(), notes, selected, takeNotes()), point);
}

int DrawSing::noteAt (juce::Point<float> point) const
{
    return ds::noteAt (canvas(), notes, point);
}

int DrawSing::pitchAt (float y) const
{
    return ds::pitchAt (canvas(), y);
}

bool DrawSing::isPicked (int index) const
{
    return ds::isPicked (notes, selected, picked, index);
}

void DrawSing::zoom (double factor, float anchor)
{
    calls.add ("zoom", factor, anchor);
    // Start and length come back as a pair fitted to the section, so both are assigned before
    // anything reads the view again. A factor of 2 zooms out and 0.5 zooms in.
    const auto view = ds::zoomed (canvas(), factor, anchor, sectionBeats());
    viewStart = view.start;
    viewBeats = view.beats;
    showViewButtons();
    repaint();
}

juce::String DrawSing::autoAddStatus() const
{
    return context.autoAddStatus();
}

void DrawSing::showSection (const juce::String& text)
{
    const auto& status = context.status();
    if (!status.songOpen)
        return;
    const auto name = text.trim();
    const auto& sections = status.song.sections;
    // The name is compared trimmed and without regard to case, and the first match wins. Without a
    // match the page stays as it is.
    int index = -1;
    for (int i = 0; i < (int) sections.size(); ++i)
        if (const auto& section = sections[(size_t) i].name;
            juce::String::fromUTF8 (section.data(), (int) section.size()).equalsIgnoreCase (name))
        {
            index = i;
            break;
        }
    if (index < 0)
        return;

    // The notification is asynchronous: switchSection runs only after this method has returned, so
    // the code below still sees the notes of the section shown before.
    if (sectionBox.getSelectedItemIndex() != index)
        if (const int id = sectionBox.getItemId (index); id != 0)
            sectionBox.setSelectedId (id, juce::sendNotificationAsync); // the page loads the section then

    if (notes.empty())
    {
        // The take files are searched for the text as the studio gave it, spaces included.
        for (const auto& [token, sung] : sungNotes)
        {
            const auto file = context.drawTakeFile (token);
            // A token without a take file or without notes can't supply anything and is passed
            // over.
            if (file.isEmpty() || sung.empty())
                continue;
            if (juce::File::createFileWithoutCheckingPath (file).getFileName().containsIgnoreCase (text))
                notes = sung; // the last match wins
        }
    }
    repaint();
}

juce::String DrawSing::noteKey() const
{
    return sv::ui::drawsing::noteKey (sectionBox.getSelectedItemIndex(), voiceBox.getText(), notes);
}

juce::String DrawSing::saveSignature() const
{
    // Adds the words and the token to noteKey, so a change to the lyrics or a new take calls for
    // saving even when the notes are the same.
    return sv::ui::drawsing::saveSignature (noteKey(), lyricsBox.getText(), jobToken);
}

juce::File DrawSing::stateFile() const
{
    return sv::ui::drawsing::stateFileIn (context.songFolder());
}

namespace
{
/** The name of the song's section at index, or nothing when there is none. */
std::optional<juce::String> sectionName (const sv::song::job::Status& status, int index)
{
    // With no song open or no section selected this gives nothing, and both restoreSection and
    // saveSection then stop before reading or writing an entry.
    const auto& sections = status.song.sections;
    if (!status.songOpen || index < 0 || index >= (int) sections.size())
        return std::nullopt;
    const auto& name = sections[(size_t) index].name;
    // Section names are UTF-8 bytes; building the string from the plain characters would garble
    // accented letters.
    return juce::String::fromUTF8 (name.data(), (int) name.size());
}
} // namespace

void DrawSing::restoreSection()
{
    const auto folder = context.songFolder();
    const auto file = sv::ui::drawsing::stateFileIn (folder);
    const auto name = sectionName (context.status(), sectionBox.getSelectedItemIndex());
    if (file == juce::File() || !name.has_value())
        return;
    auto entry = sv::ui::drawsing::entryFromVar (drawSingFile.entry (file, *name));
    // Asked even when no entry came back, so a file that couldn't be read is reported and not
    // mistaken for a section without notes.
    if (const auto problem = drawSingFile.problem(); problem.isNotEmpty())
        status = problem;
    if (!entry.has_value())
        return;

    notes = std::move (entry->notes);
    // New ids must lie above all ids in use, whatever the file says: with 5 here, 3 in the entry
    // and a note numbered 7, the next id is 8.
    nextId = std::max (nextId, entry->nextId);
    for (const auto& note : notes)
        nextId = std::max (nextId, note.id + 1);
    ref = entry->ref;
    refVoice = entry->refVoice;
    if (entry->lyrics.isNotEmpty() && lyricsBox.getText().trim().isEmpty())
        lyricsBox.setText (entry->lyrics, false); // words the user typed are never replaced
    // The take is used only when the entry has a token and trustedTake returns a file for its
    // path. Otherwise the notes are restored without a take and jobToken is left alone.
    if (const auto take = entry->token.isEmpty() ? juce::File() : sv::ui::drawsing::trustedTake (entry->take, folder); take != juce::File())
    {
        const auto& token = entry->token;
        sungNotes[token] = std::move (entry->sung);
        // An entry saved without a voice is given the one chosen now.
        sungVoices[token] = entry->sungVoice.value_or (voiceBox.getText());
        context.setDrawTakeFile (token, take.getFullPathName());
        jobToken = token;
        loadedToken.clear(); // the next tick loads the take
        // Must follow the assignment of notes: both keys then describe the restored notes, the
        // ones this take belongs to.
        sungKey = handledKey = noteKey();
    }
    selected = -1;
    // Taken last, once the notes, lyrics and token are in place. Taken earlier it would differ
    // from the next tick's signature, and the section just read would be written back.
    savedKey = saveSignature();
    untouched = true;
    topPitch = sv::ui::drawsing::topPitchFor (notes);
    repaint();
}

void DrawSing::saveSection (juce::uint32 now)
{
    // saveDue weighs the changed signature against the time since the last edit and whether a drag
    // is going on, so a save doesn't have to follow each step of a drag.
    const auto signature = saveSignature();
    if (!sv::ui::drawsing::saveDue (signature, savedKey, now, lastEditMs, dragMode != 0))
        return;
    savedKey = signature; // set first: a failed write waits for the next change
    const auto file = stateFile();
    const auto name = sectionName (context.status(), sectionBox.getSelectedItemIndex());
    if (file == juce::File() || !name.has_value())
        return;

    sv::ui::drawsing::SectionEntry entry;
    entry.notes = notes;
    entry.lyrics = lyricsBox.getText();
    entry.nextId = nextId;
    entry.ref = ref;
    entry.refVoice = refVoice;
    // The take is stored only when its token has both sung notes and a file. Otherwise entry.token
    // stays empty, which makes restoreSection skip the take.
    if (const auto sung = sungNotes.find (jobToken); jobToken.isNotEmpty() && sung != sungNotes.end())
        if (const auto take = context.drawTakeFile (jobToken); take.isNotEmpty())
        {
            entry.token = jobToken;
            entry.take = take;
            entry.sung = sung->second;
            if (const auto voice = sungVoices.find (jobToken); voice != sungVoices.end())
                entry.sungVoice = voice->second;
        }
    if (!drawSingFile.store (file, *name, sv::ui::drawsing::entryToVar (entry)))
        status = drawSingFile.problem();
}

void DrawSing::resized()
{
    const auto playWidth = sv::ui::font (14.0f, sv::ui::light, 0.0f).getStringWidthFloat (playSectionButton.getButtonText());
    const auto l = ds::layout (getWidth(), getHeight(), playWidth);
    // The order must match the rectangles in l.tools, since they are paired by index alone, and
    // the array needs at least as many buttons as there are rectangles. The same holds for actions
    // below.
    juce::TextButton* const tools[] = { &straightenButton, &holdButton,    &vibratoButton, &slideButton, &splitButton, &octDownButton,
                                        &octUpButton,      &zoomOutButton, &zoomInButton,  &backButton,  &nextButton };
    for (size_t i = 0; i < l.tools.size(); ++i)
        tools[i]->setBounds (l.tools[i]);
    showTools();
    juce::TextButton* const actions[] = { &startMelodyButton, &recordButton, &fillWordsButton,  &clearButton,
                                          &undoButton,        &redoButton,   &playSectionButton };
    for (size_t i = 0; i < l.actions.size(); ++i)
        actions[i]->setBounds (l.actions[i]);
    voiceChip.setBounds (l.voiceChip);
    // The hidden box gets the chip's rectangle, so the two share one place on the page.
    voiceBox.setBounds (l.voiceChip);
    voiceBox.setVisible (false);
    sectionBox.setBounds (l.sectionBox);
    lyricsBox.setBounds (l.lyricsBox);
    singAsDrawToggle.setBounds (l.singAsDraw);
    guideToneToggle.setBounds (l.guideTone);
    consentToggle.setBounds (l.consent);
    singButton.setBounds (l.sing);
    // The status text and the two labels have no component of their own, so their positions are
    // kept in fields.
    statusArea = l.statusArea;
    wordsLabelY = l.wordsLabelY;
    toolsLabelY = l.toolsLabelY;
    calls.add ("resized", getWidth(), getHeight());
}

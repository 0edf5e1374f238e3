/*
 * Runs the voice page: it gathers words, style, section, voice and a guide take, sends the create
 * request and follows the helper's jobs. refresh brings in song changes and new snapshots, and
 * refreshButtons derives the controls' state from the page's current values. File work goes to
 * counted workers that own copies of their data; results are posted back and reach the page
 * through a SafePointer. Counters and the song version let late results be recognised and dropped.
 * A timer ends recordings and resets the "hear it" button.
 */
#include "ui/pages/voice/VoicePage.h"

#include "base/AudioIn.h"
#include "base/SafeFile.h"
#include "song/files/LoopAudio.h"
#include "ui/pages/voice/VoiceCreateRules.h"
#include "ui/pages/voice/VoiceRows.h"
#include "ui/pages/voice/VoiceTakeRules.h"
#include "ui/widgets/Guarded.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

namespace rules = sv::ui::voicepage;

namespace
{
// Alpha 0x47 is 71 of 255, about 28 percent, which keeps the prompts fainter than typed text.
const juce::Colour promptColour = juce::Colours::white.withAlpha ((juce::uint8) 0x47);
const char* const tagTexts[] = { "[Verse]", "[Chorus]", "[Hook]", "[Bridge]" };
const char* const styleTexts[] = { "R&B",   "soulful",  "breathy",     "falsetto", "rhythmic", "long held notes",
                                   "tenor", "baritone", "stacked hook" };

// Buttons, chips, boxes and knobs leave the keyboard to the text boxes.
void keepFocusOff (juce::Component& c)
{
    c.setWantsKeyboardFocus (false);
    c.setMouseClickGrabsKeyboardFocus (false);
}

void makeKnob (juce::Slider& knob, const juce::String& name, double maximum, double value, std::function<juce::String (double)> text)
{
    knob.setName (name);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Angles run clockwise from the top: 225 degrees to 495 degrees is a sweep of 270, leaving the
    // gap at the bottom.
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    // A range above 1 moves in whole steps, such as 0 to 8 for the runs; a range of 0 to 1 gets
    // interval 0, which means no snapping.
    knob.setRange (0.0, maximum, maximum > 1.0 ? 1.0 : 0.0);
    knob.setValue (value, juce::dontSendNotification);
    knob.getProperties().set ("size", 52);
    knob.textFromValueFunction = std::move (text);
    keepFocusOff (knob);
}
} // namespace

// The newest "jobs.json" waits in one slot; one worker at a time writes whatever is newest, so the
// file is written in order and the message thread never waits for the disk.
struct VoicePage::JobsWriter
{
    // Guards both fields below, which the message thread and the worker share.
    std::mutex lock;
    // A newer value replaces one still waiting, since each holds the complete list. Empty means
    // there is nothing left to write.
    std::optional<std::pair<juce::File, juce::var>> pending;
    // True from just before a launch until the worker finds the slot empty.
    bool writing = false;
};

VoicePage::VoicePage (sv::ui::PageContext& c, const sv::ui::Theme*& t)
    : Page (c), theme (t), demoMode (std::getenv ("SV_VOICE_DEMO") != nullptr), voiceChip (c, t, voiceBox),
      who (
          { "Write melody", "I sing it" }, [this] { return mode; },
          [this] (int i)
          {
              mode = i;
              noiseToggle.setToggleState (i == 1, juce::dontSendNotification);
              resized();
              refreshButtons();
              repaint();
          },
          t),
      takes (
          { "2", "4", "6", "8" }, [this] { return takeCount / 2 - 1; },
          [this] (int i)
          {
              // Segment i stands for 2i + 2 takes: the third one, index 2, gives 6, and the getter
              // above turns 6 back into 6 / 2 - 1 = 2.
              takeCount = 2 * i + 2;
              refreshButtons();
              repaint();
          },
          t),
      versions (
          { "1", "2", "3" }, [this] { return versionCount - 1; },
          [this] (int i)
          {
              versionCount = i + 1;
              refreshButtons();
              repaint();
          },
          t),
      jobsWriter (std::make_shared<JobsWriter>())
{
    buildControls();
    // 33 ms is about 30 calls a second, which matches the 1/30 s that timerCallback adds to the
    // clock.
    startTimer (33);
}

VoicePage::~VoicePage()
{
    // Stopped while the members still exist, because timerCallback uses them.
    stopTimer();
}

// Gives each control its text, callback and place in the child list. Positions come later from
// resized, and the visibility that depends on the mode from refreshButtons.
void VoicePage::buildControls()
{
    wordsBox.setMultiLine (true, true);
    wordsBox.setReturnKeyStartsNewLine (true);
    wordsBox.setTextToShowWhenEmpty ("[Chorus]\nOne line per phrase.\nStart each part with a tag like [Verse] or [Chorus].", promptColour);
    wordsBox.setIndents (14, 12);
    wordsBox.setFont (sv::ui::font (17.0f, sv::ui::light, 0.0f));
    // The words decide whether Create is allowed, which hint shows and how long the estimate is,
    // so each edit works the buttons out again.
    wordsBox.onTextChange = [this]
    {
        refreshButtons();
        repaint();
    };
    addAndMakeVisible (wordsBox);

    styleBox.setTextToShowWhenEmpty ("smooth R&B lead, catchy, long held notes", promptColour);
    styleBox.setIndents (14, 12);
    styleBox.setFont (sv::ui::font (14.5f, sv::ui::light, 0.0f));
    styleBox.onTextChange = [this] { remarkStyleChips(); };
    addAndMakeVisible (styleBox);

    for (const auto* text : tagTexts)
    {
        auto* chip = tagChips.add (new juce::TextButton (text));
        keepFocusOff (*chip);
        chip->onClick = [this, tag = juce::String (text)]
        {
            // Sent with a notification so that the box's own onTextChange runs, just as it does
            // after typing.
            wordsBox.setText (rules::appendTag (wordsBox.getText(), tag), juce::sendNotification);
            wordsBox.moveCaretToEnd();
            // Keyboard focus can be taken only by a component that is on screen.
            if (wordsBox.isShowing())
                wordsBox.grabKeyboardFocus();
        };
        addAndMakeVisible (chip);
    }
    for (const auto* text : styleTexts)
    {
        auto* chip = styleChips.add (new juce::TextButton (text));
        keepFocusOff (*chip);
        // The style text is the one record of what is chosen. A chip edits that text, and the
        // notification leads to remarkStyleChips, which marks the chips to match.
        chip->onClick = [this, word = juce::String (text)]
        { styleBox.setText (rules::toggleStyle (styleBox.getText(), word), juce::sendNotification); };
        addAndMakeVisible (chip);
    }

    keepFocusOff (sectionBox);
    // A take belongs to one section and the estimate uses the section's length, so a new choice
    // can change both.
    sectionBox.onChange = [this]
    {
        refreshButtons();
        repaint();
    };
    addAndMakeVisible (sectionBox);

    keepFocusOff (voiceBox);
    voiceBox.onChange = [this]
    {
        // An empty box is not stored, so a list without a selection doesn't wipe the remembered
        // voice.
        if (voiceBox.getText().isNotEmpty())
            context.setSetting ("voice", voiceBox.getText());
        refreshButtons();
    };
    addAndMakeVisible (voiceBox);

    addVoiceButton.setTooltip ("Add a voice: a clean recording of the singer (WAV, or a phone voice memo), 10 to 30 seconds, no "
                               "music. It stays on this computer, with the voice helper.");
    addVoiceButton.onClick = [this]
    {
        // Kept in a member because launchAsync returns at once; a local chooser would be destroyed
        // while its dialog was still open.
        chooser = std::make_unique<juce::FileChooser> ("A clean recording of the voice (no music)", juce::File(),
                                                       "*.wav;*.m4a;*.mp3;*.aif;*.aiff;*.flac;*.caf;*.aac");
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this] (const juce::FileChooser& fc)
                              {
                                  const auto file = fc.getResult();
                                  // A cancelled dialog gives an empty File, which fails this test.
                                  if (file.existsAsFile())
                                      context.addVoice (file);
                              });
    };
    createButton.getProperties().set ("primary", true);
    createButton.onClick = [this] { startCreate(); };
    stopButton.onClick = [this]
    {
        // The front job is also the one buttonInputs looks at for the busy state, so Stop acts on
        // the job that made it appear.
        if (!snapshot.jobs.empty())
            context.cancelVoiceJob (snapshot.jobs.front().id);
    };
    who.setTooltip ("Write melody: Brakkensol writes a melody for your words over the song's own chords, and the voice sings it "
                    "note for note (every word, in key, in time). I sing it: you rap or sing the lines over the section (rough is "
                    "fine), and it keeps your exact words and timing, then cleans, tunes and turns it into the voice.");
    recordButton.setTooltip ("Plays the section with a one-bar count-in and records your mic until it ends (in the Brakkensol "
                             "app; in a DAW, record there and drop it here)");
    recordButton.onClick = [this] { recordTake(); };
    useRecordingButton.setTooltip ("A recording of you over this section: from its first bar, or a bounce from bar 1 (it's cut to "
                                   "the section). You can also drop it on this page.");
    useRecordingButton.onClick = [this]
    {
        chooser =
            std::make_unique<juce::FileChooser> ("Your take over the section", juce::File(), "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.m4a;*.caf");
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this] (const juce::FileChooser& fc)
                              {
                                  const auto file = fc.getResult();
                                  if (file.existsAsFile())
                                      useTakeFile (file);
                              });
    };
    hearButton.onClick = [this] { hearTake(); };
    editTakeButton.onClick = [this] { editTake(); };
    for (auto* b : { &addVoiceButton, &createButton, &stopButton, &recordButton, &useRecordingButton, &hearButton, &editTakeButton })
        keepFocusOff (*b);
    for (auto* c : std::initializer_list<juce::Component*>{ &addVoiceButton, &createButton })
        addAndMakeVisible (c);
    // Added hidden, so that the take buttons and Stop don't show before refreshButtons has decided
    // on them.
    for (auto* c :
         std::initializer_list<juce::Component*>{ &stopButton, &who, &recordButton, &useRecordingButton, &hearButton, &editTakeButton })
        addChildComponent (c);
    addAndMakeVisible (takes);
    addAndMakeVisible (versions);

    makeKnob (tuningKnob, "tuning", 1.0, 0.95, [] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + "%"; });
    makeKnob (runsKnob, "runs", 8.0, 3.0, [] (double v) { return juce::String (juce::roundToInt (v)); });
    addAndMakeVisible (tuningKnob);
    addAndMakeVisible (runsKnob);

    noiseToggle.setToggleState (true, juce::dontSendNotification);
    for (auto* toggle : { &noiseToggle, &consentToggle })
    {
        keepFocusOff (*toggle);
        // Noise removal changes the time estimate and consent is a condition for Create, so either
        // switch refreshes the buttons.
        toggle->onClick = [this] { refreshButtons(); };
        addAndMakeVisible (toggle);
    }
    addAndMakeVisible (voiceChip);
    // Comes last because it reads the boxes, knobs and toggles set up above.
    refreshButtons();
}

void VoicePage::remarkStyleChips()
{
    const auto style = styleBox.getText();
    for (auto* chip : styleChips)
    {
        const bool marked = rules::styleHas (style, chip->getButtonText());
        // Only chips whose mark changes are repainted; this runs on each edit of the style text.
        if ((bool) chip->getProperties().getWithDefault ("primary", false) != marked)
        {
            chip->getProperties().set ("primary", marked);
            chip->repaint();
        }
    }
}

//==================================================================================================
// Following the song and the helper.

void VoicePage::refresh (const sv::ui::Tick& tick)
{
    calls.add ("refresh");
    // In demo mode the page keeps what it was given and follows neither the song nor the helper.
    if (demoMode)
        return;
    // A preview the song's stop left behind ends here.
    if (!context.songPlayhead().playing && context.songPreviewHeld())
        stopHearing();
    if (tick.status.songVersion != seenSong)
        rebuildSongSide (tick.status);
    takeSnapshot();
}

// Replaces what the page holds about the song: its folder, jobs, sections, key and tempo. The
// saved jobs arrive later through jobsRead.
void VoicePage::rebuildSongSide (const sv::song::job::Status& status)
{
    // Stored first, since the worker's reply is matched against this number.
    seenSong = status.songVersion;
    songFolder = status.songOpen ? context.songFolder() : juce::File();
    // Jobs belong to one song, so the old list and its pending write are dropped before the new
    // song's file is read.
    jobs.clear();
    jobsUnread = jobsChanged = false;
    if (songFolder != juce::File())
    {
        // Read on a worker: this song's jobs join those the helper's tags add in the meantime.
        const auto file = songFolder.getChildFile ("voice").getChildFile ("jobs.json");
        const int song = seenSong;
        // True only when the worker really started. Until jobsRead clears it, takeSnapshot puts
        // off writing, because a list without the file's entries would overwrite them. A missing
        // file is read as empty text.
        jobsUnread = onWorker<rules::Jobs> (
            "the voice page's jobs", [file] { return rules::readJobs (file.existsAsFile() ? file.loadFileAsString() : juce::String()); },
            [song] (VoicePage& page, const rules::Jobs& fromFile) { page.jobsRead (song, fromFile); });
    }

    const auto& song = status.song;
    const auto list = status.songOpen ? rules::sectionList (song.sections, song.bpm) : rules::SectionList{};
    // The chooser's ids are positions in this list, so it is replaced together with the names
    // passed to setSong below.
    sections = list.choices;
    keyName = rules::keyName (song.key, song.minor);
    bpm = song.bpm;
    setSong (list.items, list.chorus, rules::keyLine (status.songOpen, song.key, song.minor), rules::tempoLine (song.bpm));
}

void VoicePage::jobsRead (int song, sv::ui::voicepage::Jobs fromFile)
{
    if (song != seenSong)
        return;            // the song changed again while the file was read
    fromFile.merge (jobs); // the file's entries first; jobs the tags added meanwhile join them
    jobs = std::move (fromFile);
    jobsUnread = false;
    // Writes the joined list once if jobs were added during the read, and resets the flag in the
    // same step.
    if (std::exchange (jobsChanged, false))
        writeJobs();
    updateRows(); // versions that waited for the jobs are prepared now
    calls.add ("jobsRead", (int) jobs.size());
}

void VoicePage::takeSnapshot()
{
    sv::voice::Snapshot copy;
    if (!context.copyVoiceSnapshot (copy, seenSnapshot))
        return;
    // The folder may have been moved or deleted since the song was opened, so it is checked on
    // disk for each new snapshot.
    const bool inFolder = songFolder != juce::File() && songFolder.isDirectory();
    // The jobs are added before the folder is tested, so they reach the list even when nothing can
    // be saved.
    if (rules::addTaggedJobs (jobs, copy.tags) && inFolder)
    {
        if (jobsUnread)
            jobsChanged = true; // written with the file's jobs once they are in
        else
            writeJobs();
    }
    if (inFolder)
        for (const auto& f : rules::versionsToFetch (copy, fetched))
        {
            // Marked before the fetch is asked for, so the next snapshot doesn't request the same
            // version again.
            fetched.insert (f.key);
            context.fetchVoiceVersion (f.job, f.version, rules::versionFile (songFolder, f.job, f.version));
        }
    setSnapshot (copy);
}

// Puts the current list in the writer's slot and starts a worker only when none is running.
// Several calls during one slow write therefore end in a single further write, of the newest list.
void VoicePage::writeJobs()
{
    // The worker holds its own shared pointer to the writer and never touches the page, so it can
    // finish after the page is gone.
    auto writer = jobsWriter;
    {
        const std::lock_guard<std::mutex> guard (writer->lock);
        // The JSON is built here, on the calling thread, so the worker doesn't read the jobs while
        // they change.
        writer->pending.emplace (songFolder.getChildFile ("voice").getChildFile ("jobs.json"), rules::jobsJson (jobs));
        if (writer->writing)
            return; // the running worker writes it next
        writer->writing = true;
    }
    const bool started = context.launchCounted (
        [writer] (sv::ui::ProcessorJobs&)
        {
            for (;;)
            {
                std::optional<std::pair<juce::File, juce::var>> next;
                {
                    const std::lock_guard<std::mutex> guard (writer->lock);
                    // The swap takes the value and leaves the slot empty. Finding it empty and
                    // clearing the flag happen under one lock; otherwise a value could be added in
                    // between, with writeJobs counting on a worker that was about to leave.
                    next.swap (writer->pending);
                    if (!next)
                    {
                        writer->writing = false;
                        return;
                    }
                }
                // The lock is already released here, so writeJobs can put in a newer list while
                // the disk is busy.
                next->first.getParentDirectory().createDirectory();
                sv::writeJsonFile (next->first, next->second);
            }
        });
    if (!started)
    {
        const std::lock_guard<std::mutex> guard (writer->lock);
        // Left true, the flag would make each later call return before it launched a worker.
        writer->writing = false; // the next job added tries again, with everything
    }
}

void VoicePage::setSnapshot (const sv::voice::Snapshot& s)
{
    calls.add ("setSnapshot", s.connected, s.voices, s.counter);
    // Stored before the refresh below, which reads it through buttonInputs.
    snapshot = s;
    // Job progress changes the snapshot too: the chooser is rebuilt only when its list changed.
    sv::voice::refillVoiceBox (voiceBox, sv::voice::offeredVoices (s.voices), context.setting ("voice", juce::String()).toString());
    refreshButtons();
    resized();
    repaint();
}

// Collects the page's state into plain values, so the decisions themselves stay in
// rules::buttonStates.
sv::ui::voicepage::ButtonInputs VoicePage::buttonInputs() const
{
    rules::ButtonInputs in;
    in.mode = mode;
    in.connected = snapshot.connected;
    // Jobs in a snapshot without a connection don't count, so Stop isn't offered for a helper that
    // can't be reached.
    in.busy = snapshot.connected && !snapshot.jobs.empty() &&
              (snapshot.jobs.front().state == "queued" || snapshot.jobs.front().state == "running");
    in.sending = snapshot.sending;
    in.haveTake = haveTake();
    in.recording = recording;
    in.voiceChosen = voiceBox.getText().isNotEmpty();
    in.consent = consentToggle.getToggleState();
    in.inputPresent = context.hasAudioInput();
    in.demo = demoMode;
    in.noiseRemoval = noiseToggle.getToggleState();
    in.words = wordsBox.getText().trim();
    in.sectionItems = sectionBox.getNumItems();
    in.chosenSeconds = chosenSeconds();
    in.lyricLines = lyricLines();
    in.bpm = bpm;
    in.versionCount = versionCount;
    in.helperMissing = in.connected ? juce::String() : rules::helperMissingSentence (context.appleSilicon());
    return in;
}

// Applies rules::buttonStates to the controls. It runs on edits, picks and snapshots, so texts and
// the hint are compared first and only real changes are set.
void VoicePage::refreshButtons()
{
    const auto state = rules::buttonStates (buttonInputs());
    tuningKnob.setVisible (state.knobsShown);
    runsKnob.setVisible (state.knobsShown);
    noiseToggle.setVisible (state.knobsShown);
    versions.setVisible (state.versionsShown);
    takes.setVisible (false);
    recordButton.setVisible (state.recordShown);
    useRecordingButton.setVisible (state.recordShown);
    hearButton.setVisible (state.takeButtonsShown);
    editTakeButton.setVisible (state.takeButtonsShown);

    recordButton.setEnabled (state.recordEnabled);
    if (recordButton.getButtonText() != state.recordText)
        recordButton.setButtonText (state.recordText);
    createButton.setEnabled (state.canCreate);
    if (createButton.getButtonText() != state.createText)
        createButton.setButtonText (state.createText);
    if (createHint != state.hint)
    {
        createHint = state.hint;
        repaint();
    }
    // The create button's width depends on Stop.
    if (stopButton.isVisible() != state.stopShown)
    {
        // Set before resized, which passes the button's visibility to the layout.
        stopButton.setVisible (state.stopShown);
        resized();
    }
    for (auto* row : rows)
        refreshRow (*row);
}

void VoicePage::setSong (const juce::StringArray& sectionNames, int index, const juce::String& key, const juce::String& tempo)
{
    calls.add ("setSong", sectionNames, index, key, tempo);
    sectionBox.clear (juce::dontSendNotification);
    // Ids are the position plus one, because a combo box keeps 0 for no selection. Empty names are
    // skipped without shifting the others: "Verse", "" and "Hook" get ids 1 and 3, and id 3 still
    // leads to sections[2].
    for (int i = 0; i < sectionNames.size(); ++i)
        if (sectionNames[i].isNotEmpty())
            sectionBox.addItem (sectionNames[i], i + 1);
    // This index counts the items in the box, not the ids, and is clamped so that a value out of
    // range still selects an entry.
    if (sectionBox.getNumItems() > 0)
        sectionBox.setSelectedItemIndex (std::clamp (index, 0, sectionBox.getNumItems() - 1), juce::dontSendNotification);
    keyText = key;
    tempoText = tempo;
    repaint();
}

const VoicePage::SectionChoice* VoicePage::selectedSection() const
{
    // With nothing selected the id is 0, which gives -1 and so a null result. The pointer leads
    // into sections and is valid only until rebuildSongSide replaces them; code that works later
    // copies the section instead.
    const int at = sectionBox.getSelectedId() - 1;
    return at >= 0 && at < (int) sections.size() ? &sections[(size_t) at] : nullptr;
}

double VoicePage::chosenSeconds() const
{
    const auto* section = selectedSection();
    return section != nullptr ? section->length : 0.0;
}

int VoicePage::lyricLines() const
{
    return rules::lyricLines (wordsBox.getText());
}

bool VoicePage::haveTake() const
{
    // The file is looked up each time, as it may have been deleted since. A take counts only for
    // the section it was made over, and not while a new one is being recorded.
    return takePath != juce::File() && takePath.existsAsFile() && takeSection == sectionBox.getSelectedId() - 1 && !recording;
}

//==================================================================================================
// The create request.

void VoicePage::startCreate()
{
    const auto* section = selectedSection();
    // No section is selected, so there is no stretch to create for.
    if (section == nullptr)
        return;
    rules::CreateInputs in;
    in.mode = mode;
    in.words = wordsBox.getText();
    in.style = styleBox.getText();
    in.voice = voiceBox.getText();
    in.key = keyName;
    in.bpm = bpm;
    in.versionCount = versionCount;
    in.tuning = tuningKnob.getValue();
    in.runs = runsKnob.getValue();
    in.noiseRemoval = noiseToggle.getToggleState();
    in.consent = consentToggle.getToggleState();
    in.take = takePath;
    in.section = *section;
    auto request = rules::createRequest (in);

    // Both calls run on the voice client's thread: they hold values and the processor's calls only.
    request.sectionAudio = context.voiceSectionRenderer (section->index, section->count);
    if (mode == 0)
    {
        // The seed is drawn here: the shared generator is not the client thread's to use.
        const rules::MelodyAsk ask{ section->index, section->count,
                                    in.words,       rules::rapStyle (in.style),
                                    versionCount,   (std::uint32_t) juce::Random::getSystemRandom().nextInt() };
        // The song is read when the client calls this, not when the button is pressed, so the
        // melodies are written for the song as it is at that moment. A song closed by then gives
        // no scores.
        request.melodies = [read = context.voiceSongReader(), ask]
        {
            const auto song = read();
            return rules::writeMelodies (ask, song.open, song.song, song.chords);
        };
    }
    context.createVoice (std::move (request));
    // Blocks a second press at once; the next refreshButtons sets the state from the snapshot
    // again.
    createButton.setEnabled (false);
}

//==================================================================================================
// The guide take.

struct VoicePage::TakeResult
{
    juce::File path; // the written take; none when note tells why
    double seconds = 0.0;
    // Index into the page's sections, or -1 when none was set.
    int section = -1;
    bool fromFile = false;
    juce::String note;
};

namespace
{
juce::File takesFolder (const juce::File& songFolder)
{
    // An empty path for a song without a folder, which writeTake refuses.
    return songFolder == juce::File() ? juce::File() : songFolder.getChildFile ("voice").getChildFile ("takes");
}

// Written beside its place and moved there, inside "voice/takes" only.
bool writeTake (const juce::File& folder, const juce::File& target, const juce::AudioBuffer<float>& audio, double rate)
{
    // The conditions run in order: a target outside the folder is turned down before a directory
    // is created or a byte written. The file is 24 bit.
    return folder != juce::File() && target.getParentDirectory() == folder && folder.createDirectory().wasOk() &&
           sv::song::writeWav (target, audio, rate, 24);
}
} // namespace

void VoicePage::recordTake()
{
    // The same button starts and stops, so a press during a recording ends it.
    if (recording)
        return finishTakeRecording();
    const auto* section = selectedSection();
    // The sound page's capture shares the recorder: one at a time.
    if (section == nullptr || !context.hasAudioInput() || context.voiceCapture().on)
        return;
    // Both times are in song seconds. timerCallback compares the playhead with recordUntil to end
    // the take by itself.
    recordFrom = rules::recordingStart (*section, bpm);
    recordUntil = section->start + section->length;
    takeSection = sectionBox.getSelectedId() - 1;
    takeNote.clear();
    ++hearings; // a take still being read for "hear it" stays unheard
    stopHearing();
    // Capture starts before the song does, so the beginning of the count-in is not missed.
    context.startVoiceCapture();
    // The playhead counts samples at 48000 a second: a start at 10 s is position 480000.
    context.playSongFrom (recordFrom * 48000.0);
    recording = true;
    refreshButtons();
    repaint();
}

// Reached from the record button and from timerCallback. It stops the song and the capture, then
// leaves the cutting and saving to a worker.
void VoicePage::finishTakeRecording()
{
    // Cleared first, so timerCallback can't end the same recording twice.
    recording = false;
    context.stopSong();
    context.stopVoiceCapture();
    // The song may have been changed during the recording; if its section list no longer reaches
    // this index, the take is dropped.
    if (takeSection < 0 || takeSection >= (int) sections.size())
    {
        refreshButtons();
        repaint();
        return;
    }
    // A copy, because sections can be replaced while the worker still runs.
    const auto section = sections[(size_t) takeSection];
    const auto name = rules::recordedTakeName (juce::Time::getCurrentTime());
    // The flag is off, so the audio side no longer writes what is copied here.
    const auto captured = context.voiceCapture();
    auto capture = context.copyVoiceTake (captured.length);
    // The worker gets the captured audio, the section and the folder by value and uses nothing of
    // the page.
    writeTakeOnWorker (
        [capture, captured, section, from = recordFrom, folder = takesFolder (songFolder), name, index = takeSection]
        {
            TakeResult out;
            out.section = index;
            auto take = rules::recordedTake (capture.get(), captured.length, captured.rate, section, from);
            // A note at this point is the reason why the recording can't be used, so nothing is
            // saved.
            out.note = take.note;
            if (out.note.isNotEmpty())
                return out;
            // Two takes in one second keep both.
            const auto target = folder.getChildFile (name).getNonexistentSibling (false);
            if (!writeTake (folder, target, take.audio, captured.rate))
            {
                out.note = "couldn't save your take";
                return out;
            }
            out.path = target;
            out.seconds = section.length;
            // After a successful save the note describes the take instead; takeWritten tells the
            // two cases apart by the path.
            out.note = rules::takeNote (section.length, section.name, false);
            return out;
        });
    refreshButtons();
    repaint();
}

// Takes a recording from the file dialog or from a drop and cuts it to the chosen section on a
// worker. The section is copied now, so a later pick in the chooser doesn't affect this take.
void VoicePage::useTakeFile (const juce::File& file)
{
    const auto* section = selectedSection();
    if (section == nullptr)
        return;
    writeTakeOnWorker (
        [file, s = *section, index = sectionBox.getSelectedId() - 1, folder = takesFolder (songFolder)]
        {
            TakeResult out;
            out.section = index;
            out.fromFile = true;
            auto opened = sv::audioin::openChecked (file);
            // Written as a negated comparison so that a rate that is not a number is refused along
            // with zero and negative ones.
            if (opened.reader == nullptr || !(opened.sampleRate > 0.0))
            {
                out.note = "That file can't be read: use a WAV, AIFF, MP3 or M4A";
                return out;
            }
            const double rate = opened.sampleRate;
            const auto span = rules::fileTakeSpan (s, rate, opened.frames);
            juce::AudioBuffer<float> read;
            // Less than one second, such as under 44100 frames at 44.1 kHz, is not read. The
            // buffer then stays empty and goes to rules::fileTake, whose note is checked below.
            if (span.count >= (int) rate)
            {
                read.setSize (2, span.count);
                if (!opened.reader->read (&read, 0, span.count, span.from, true, true))
                {
                    out.note = "That file can't be read: use a WAV, AIFF, MP3 or M4A";
                    return out;
                }
                // A mono file's single channel is copied to the second, so both sides carry the
                // voice.
                if (opened.reader->numChannels == 1)
                    read.copyFrom (1, 0, read, 0, 0, span.count);
            }
            auto take = rules::fileTake (read, rate, span);
            out.note = take.note;
            if (out.note.isNotEmpty())
                return out;
            // Read whole before the write, so a take cut from a file of the same name loses nothing.
            const auto target = folder.getChildFile (rules::fileTakeName (file, s.name));
            if (!writeTake (folder, target, take.audio, rate))
            {
                out.note = "Couldn't save your take";
                return out;
            }
            out.path = target;
            out.seconds = take.seconds;
            out.note = rules::takeNote (take.seconds, s.name, span.bounce);
            return out;
        });
}

void VoicePage::writeTakeOnWorker (std::function<TakeResult()> work)
{
    // Each take gets the next number and takeWritten accepts only the latest. If job 3 starts
    // while job 2 is still writing, the result of job 2 is ignored, though its file stays on disk.
    const int job = ++takeJobs;
    onWorker<TakeResult> ("the voice page's take", std::move (work),
                          [job] (VoicePage& page, const TakeResult& result) { page.takeWritten (job, result); });
}

// Runs work on a counted worker, then posts its result back and calls done with the page, if the
// page still exists. The work must own all it uses, since the page can go in the meantime. Returns
// whether the worker was started; when it wasn't, done is never called.
template <typename Result>
bool VoicePage::onWorker (const char* where, std::function<Result()> work, std::function<void (VoicePage&, const Result&)> done)
{
    juce::Component::SafePointer<VoicePage> self (this);
    return context.launchCounted (
        [self, where, work = std::move (work), done = std::move (done)] (sv::ui::ProcessorJobs& workers)
        {
            auto result = work();
            // The SafePointer is tested only in this posted call, not on the worker.
            workers.postToProcessor (
                [self, where, done, result = std::move (result)] (sv::ui::ProcessorJobs&)
                {
                    sv::ui::guarded (where,
                                     [&]
                                     {
                                         if (self != nullptr)
                                             done (*self, result);
                                     });
                });
        });
}

void VoicePage::takeWritten (int job, const TakeResult& result)
{
    if (job != takeJobs)
        return; // a newer take was started since
    // The note is taken over for failures too, while the path changes only on success, so an
    // unreadable file leaves the earlier take in place.
    takeNote = result.note;
    if (result.path != juce::File())
    {
        takePath = result.path;
        takeSeconds = result.seconds;
        takeSection = result.section;
        // A file is a guide take, which only this mode uses. The layout is run again below, as it
        // is after a pick on the mode switch.
        if (result.fromFile)
            mode = 1;
    }
    refreshButtons();
    if (result.fromFile && result.path != juce::File())
        resized();
    repaint();
    calls.add ("takeWritten", result.note);
}

bool VoicePage::isInterestedInFileDrag (const juce::StringArray& files)
{
    return rules::firstTakeFile (files) >= 0;
}

void VoicePage::filesDropped (const juce::StringArray& files, int, int)
{
    sv::ui::guarded ("the voice page's drop",
                     [&]
                     {
                         // One take is used per drop: the first suitable file, with the others
                         // ignored.
                         if (const int first = rules::firstTakeFile (files); first >= 0)
                             useTakeFile (juce::File (files[first]));
                     });
}

void VoicePage::stopHearing()
{
    context.stopPreviews();
    // The button's text is also the state: hearTake, editTake and timerCallback compare it with
    // "stop", so these strings have to change together.
    if (hearButton.getButtonText() != "hear it")
    {
        hearButton.setButtonText ("hear it");
        repaint();
    }
}

// A toggle: the first press reads the take on a worker and plays it with the song, and a press
// while it says "stop" ends both.
void VoicePage::hearTake()
{
    // Counted on each press, stopping included, so a read still under way finds its number
    // outdated and stays silent.
    const int press = ++hearings;
    if (hearButton.getButtonText() == "stop")
    {
        stopHearing();
        context.stopSong();
        return;
    }
    const auto* section = selectedSection();
    if (section == nullptr || !takePath.existsAsFile())
        return;
    // The take is read and laid on song time on a worker; the press still current plays it.
    const double start = section->start;
    juce::Component::SafePointer<VoicePage> self (this);
    context.launchCounted (
        [self, press, start, file = takePath] (sv::ui::ProcessorJobs& workers)
        {
            const auto take = sv::audioin::read (file, sv::audioin::Layout::stereo, rules::longestHearing);
            // An unreadable or empty file ends here and the button keeps its text.
            if (!(take.sampleRate > 0.0) || take.buffer.getNumSamples() == 0)
                return;
            auto buffer = rules::hearingBuffer (take.buffer, take.sampleRate, start);
            if (buffer == nullptr)
                return;
            workers.postToProcessor (
                [self, press, start, buffer] (sv::ui::ProcessorJobs&)
                {
                    sv::ui::guarded ("the voice page's take",
                                     [&]
                                     {
                                         if (self == nullptr || press != self->hearings)
                                             return;
                                         // Playback begins half a second before the section: a
                                         // start at 12 s gives 11.5 x 48000 = 552000. Near the
                                         // song's beginning it is held at 0.
                                         self->context.playWithSong (buffer, std::max (0.0, start - 0.5) * 48000.0);
                                         self->hearButton.setButtonText ("stop");
                                         self->repaint();
                                     });
                });
        });
}

void VoicePage::editTake()
{
    const auto* section = selectedSection();
    if (section == nullptr || !takePath.existsAsFile())
        return;
    // Stops the take before leaving for the other page, and the raised count keeps a pending read
    // from starting it again.
    if (hearButton.getButtonText() == "stop")
    {
        ++hearings;
        stopHearing();
        context.stopSong();
    }
    openInDrawSing (takePath, section->index, wordsBox.getText(), -1.0, {});
}

void VoicePage::openInDrawSing (const juce::File& take, int section, const juce::String& words, double seconds, const juce::String& voice)
{
    context.navigator().openInDrawSing (take, section, words, seconds, voice);
}

void VoicePage::timerCallback()
{
    clock += 1.0f / 30.0f;
    // Left edge of the area repainted on each tick: a page 1000 wide gives 470 + 14 = 484.
    const int right = (int) std::nearbyint (0.47 * getWidth() + 14.0);
    if (recording)
    {
        // The song's end or its stop ends the recording, whichever page shows.
        const auto head = context.songPlayhead();
        // The position is in samples at 48000 a second, so it is divided to compare with
        // recordUntil in seconds.
        if (head.position / 48000.0 >= recordUntil || !head.playing)
            finishTakeRecording();
        else
            repaint (right, 0, getWidth() - right, std::min (getHeight(), 324));
    }
    // Repaints only the lower right area, and only when the page is large enough for that area to
    // exist.
    if (getWidth() > right && getHeight() > 336)
        repaint (right, 336, getWidth() - right, getHeight() - 336);
    // The preview can end while the page is hidden: "hear it" comes back once nothing is held.
    if (hearButton.getButtonText() == "stop" && !context.songPreviewHeld())
    {
        hearButton.setButtonText ("hear it");
        repaint();
    }
}

//==================================================================================================
// Layout (the painting lives in VoicePaint.cpp).

void VoicePage::resized()
{
    std::vector<int> styleWidths;
    const auto chipFont = sv::ui::font (13.0f, sv::ui::medium, 0.0f);
    // Measured in the order of the chips, because the rectangles that come back are matched to
    // them by index.
    for (const auto* chip : styleChips)
        styleWidths.push_back ((int) chipFont.getStringWidthFloat (chip->getButtonText()));
    // The chip counts go into the layout, and the loops below index its results by chip, so it has
    // to return a rectangle for each one. The result stays in placed, not just in this call.
    placed = rules::layout (getWidth(), getHeight(), tagChips.size(), styleWidths, stopButton.isVisible());

    who.setBounds (placed.who);
    wordsBox.setBounds (placed.words);
    for (int i = 0; i < tagChips.size(); ++i)
        tagChips[i]->setBounds (placed.tagChips[(size_t) i]);
    styleBox.setBounds (placed.style);
    for (int i = 0; i < styleChips.size(); ++i)
        styleChips[i]->setBounds (placed.styleChips[(size_t) i]);
    sectionBox.setBounds (placed.section);
    voiceBox.setBounds (placed.voice);
    addVoiceButton.setBounds (placed.addVoice);
    voiceChip.setBounds (placed.voiceChip);
    voiceBox.setVisible (false); // the chip stands in for both
    addVoiceButton.setVisible (false);
    recordButton.setBounds (placed.record);
    useRecordingButton.setBounds (placed.useRecording);
    hearButton.setBounds (placed.hear);
    editTakeButton.setBounds (placed.editTake);
    takes.setBounds (placed.takes);
    versions.setBounds (placed.versions);
    tuningKnob.setBounds (placed.tuning);
    runsKnob.setBounds (placed.runs);
    noiseToggle.setBounds (placed.noise);
    consentToggle.setBounds (placed.consent);
    stopButton.setBounds (placed.stop);
    createButton.setBounds (placed.create);
    // Rows are updated after placed has been renewed, so they never work from the previous size.
    updateRows();
    calls.add ("resized", getWidth(), getHeight());
}

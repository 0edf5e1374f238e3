#pragma once

// The "Create with AI" page (page 4, tab 2): words, a stretch of the song, a voice and a style sent
// to the voice helper. It follows the open song (its stretches, key and tempo) and the helper's jobs
// (kept per song in "voice/jobs.json", their finished versions fetched into the song folder), sends
// the create request, records or takes a guide take and keeps every control's state in step; the
// finished versions show as rows (VoiceRows) and the page paints itself in VoicePaint. Message thread.

#include "services/VoiceSnapshot.h"
#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/common/VoiceChip.h"
#include "ui/pages/voice/VoiceButtonRules.h"
#include "ui/pages/voice/VoicePageRules.h"
#include "ui/widgets/Segmented.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class VoicePage : public sv::ui::pages::Page, public juce::FileDragAndDropTarget, public juce::Timer
{
public:
    using SectionChoice = sv::ui::voicepage::SectionChoice;

    VoicePage (sv::ui::PageContext& context, const sv::ui::Theme*& theme);
    ~VoicePage() override;

    /** Every poll tick while the page shows: ends a preview the stopped song left, rebuilds the song
        side when the song changed, and takes the voice client's snapshot when it changed (its new
        jobs recorded, the first job's finished versions fetched). */
    void refresh (const sv::ui::Tick& tick) override;

    /** Takes a copy of the snapshot, refills the voice chooser when the offered voices changed
        (keeping the choice, else the saved "voice", else the first), updates the buttons and lays
        the page out again. */
    void setSnapshot (const sv::voice::Snapshot& snapshot);
    /** The buttons' visibility, state and texts from the page's state and snapshot; the page is laid
        out again when Stop comes or goes. */
    void refreshButtons();
    /** What refreshButtons works from. */
    sv::ui::voicepage::ButtonInputs buttonInputs() const;

    /** Fills the section chooser (ids by list position, empty names left out; index clamped) and
        keeps the key and tempo texts for painting. */
    void setSong (const juce::StringArray& sectionNames, int index, const juce::String& keyText, const juce::String& tempoText);

    /** The section chooser's entry that is selected; null when none is. */
    const SectionChoice* selectedSection() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void timerCallback() override;

    /** Create: queues the request for the chosen stretch on the voice client and disables itself;
        nothing without a chosen stretch. */
    void startCreate();
    /** The record button: ends a recording, or starts one a bar before the chosen stretch (with an
        input, and while no other capture runs). */
    void recordTake();
    /** Ends the recording: the capture is copied here, then cut, judged and written on a worker. */
    void finishTakeRecording();
    /** Takes file as the guide take of the chosen stretch, read and written on a worker. */
    void useTakeFile (const juce::File& file);
    /** The chosen stretch's length in seconds; 0 when none is chosen. */
    double chosenSeconds() const;
    /** The sung lines of the words. */
    int lyricLines() const;
    /** A take is current for the chosen stretch. */
    bool haveTake() const;
    /** "hear it": stops the take when it plays, else plays it with the song from just before its
        section (read on a worker). */
    void hearTake();
    /** "Edit in Draw & sing" on the guide take. */
    void editTake();

    const sv::ui::Theme*& theme;
    sv::voice::Snapshot snapshot;
    int seenSnapshot = -1;
    int seenSong = -1;
    bool demoMode; // SV_VOICE_DEMO was set when the page was built
    juce::String keyText, tempoText;
    juce::String keyName;
    double bpm = 120.0;
    juce::File songFolder;
    std::vector<SectionChoice> sections;
    sv::ui::voicepage::Jobs jobs;
    std::set<juce::String> fetched; // job id + "/" + version, asked for once while the page lives
    float clock = 0.0f;
    juce::TextEditor wordsBox, styleBox;
    juce::OwnedArray<juce::TextButton> tagChips, styleChips;
    juce::ComboBox sectionBox, voiceBox;
    sv::ai::VoiceChip voiceChip;
    juce::TextButton addVoiceButton{ "add" }, createButton{ "Create vocal" }, stopButton{ "Stop" };
    int takeCount = 4;
    int versionCount = 1;
    int mode = 1; // 0 = Write melody, 1 = I sing it
    Segmented who;
    juce::TextButton recordButton{ "Record my take" }, useRecordingButton{ "Use a recording..." };
    juce::TextButton hearButton{ "hear it" }, editTakeButton{ "Edit in Draw & sing" };
    juce::String createHint;
    juce::File takePath;
    double takeSeconds = 0.0;
    bool recording = false;
    double recordFrom = 0.0, recordUntil = 0.0;
    int takeSection = -1;
    juce::String takeNote;
    Segmented takes, versions;
    juce::Slider tuningKnob, runsKnob;
    juce::ToggleButton noiseToggle{ "remove background noise" };
    juce::ToggleButton consentToggle{ sv::ui::voicepage::consentLabel };
    std::unique_ptr<juce::FileChooser> chooser;
    sv::ui::voicepage::Layout placed; // the last layout pass's places, the version rows' among them

    /** "Edit in Draw & sing": the take, the section, the words, the start in the song in seconds
        (negative for the section's start) and the voice. */
    void openInDrawSing (const juce::File& take, int section, const juce::String& words, double seconds, const juce::String& voice);

    sv::ui::CallLog calls;

private:
    void buildControls();
    void rebuildSongSide (const sv::song::job::Status& status);
    void takeSnapshot();
    void remarkStyleChips();
    void stopHearing();
    void writeJobs();
    void jobsRead (int song, sv::ui::voicepage::Jobs fromFile);

    struct JobsWriter; // "jobs.json" written in order, the newest text winning, on a counted worker
    std::shared_ptr<JobsWriter> jobsWriter;
    bool jobsUnread = false;  // the song's "jobs.json" is still being read: a write waits for it
    bool jobsChanged = false; // jobs were added meanwhile
    int hearings = 0;         // which "hear it" press a finished read belongs to
    int takeJobs = 0;         // which take a finished worker belongs to: only the newest is kept

    /** Runs work on a counted worker and hands its result to done on the message thread while the
        page lives; false when no worker started. */
    template <typename Result>
    bool onWorker (const char* where, std::function<Result()> work, std::function<void (VoicePage&, const Result&)> done);

    struct TakeResult;
    void writeTakeOnWorker (std::function<TakeResult()> work);
    void takeWritten (int job, const TakeResult& result);

    //==============================================================================================
    // The version rows.
public:
    class ResultRow;
    juce::OwnedArray<ResultRow> rows; // never removed: rows past the job's versions are hidden

    /** Part of every layout pass: hides every row, then fills, places and shows one per result of the
        snapshot's first job, preparing each fetched version not prepared yet. */
    void updateRows();
    /** Lays row's version on song time and writes it beside fetched, on a counted worker. */
    void prepare (ResultRow& row, const juce::File& fetched);
    /** The row's buttons from what it holds and the song's track count. */
    void refreshRow (ResultRow& row);
    /** "play": the version with the song from half a second before its section; "stop" stops both. */
    void playRow (ResultRow& row);
    /** "add as track": queues the prepared file as a new vocal track. */
    void addRow (ResultRow& row);
    /** "edit in draw & sing": the prepared file with the song section it starts on and its voice. */
    void editRow (ResultRow& row);

private:
    void stopRow (ResultRow& row);
    void rowPrepared (ResultRow& row, const juce::String& job, int version, std::shared_ptr<juce::AudioBuffer<float>> audio,
                      const juce::File& target, double start, juce::Time fetchedTime);
};

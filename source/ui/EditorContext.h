#pragma once

// The editor's side of the pages' context: the one place where the pages' requests reach the
// processor and the editor. Every call forwards to a named processor operation, the song job, the
// settings or one of the editor's actions. Message thread unless PageContext says otherwise.

#include "ui/EditorGridTransport.h"
#include "ui/demo/DemoWords.h"
#include "ui/pages/common/PageContext.h"

#include <memory>
#include <vector>

class SkyvendaleEditor;
class SkyvendaleProcessor;

class EditorContext final : public sv::ui::PageContext, public sv::ui::Navigator
{
public:
    EditorContext (SkyvendaleEditor& editor, SkyvendaleProcessor& processor);

    const sv::song::job::Status& status() const override;
    int themeIndex() const override;

    void queueTrackEdit (int track, sv::song::EditOp op) override;
    void readSourceRows (std::function<void (std::vector<sv::song::library::PackRow>)> done) override;
    std::optional<sv::song::PartKind> partKind (int track) const override;
    void submitWrite (const sv::song::WriteRequest& request) override;
    void rearrange (std::vector<sv::song::arrange::Item> order) override;
    void changeSection (int section, sv::song::job::VaryKind kind) override;
    sv::ui::SongPlayhead songPlayhead() const override;

    juce::AudioProcessorValueTreeState& parameters() override;
    juce::String promptText() const override;
    void setPromptText (const juce::String& text) override;
    void setPromptIsSuggestion (bool suggestion) override;
    sv::Weather currentWeather() const override;
    double hostTempo() const override;
    void post (std::function<void()> call) override;
    void stopPreviews() override;
    void addEffect (int track, const juce::String& effectId) override;
    void addEffectFromBrowser (const juce::String& effectId) override;
    void setEffect (int track, const juce::String& effectId, bool on) override;
    void grainsToTrack() override;
    juce::AudioProcessor::WrapperType loadedAs() const override;
    juce::Image popupBackdrop() override;
    bool grainsSoundLoaded() const override;
    void grainsNote (int note, float velocity, bool on) override;
    sv::grains::Settings& grainSettings() override;
    void publishGrainSettings() override;

    juce::String studioStatusText() const override;
    std::vector<sv::ui::PendingLane> pendingLanes() const override;
    juce::String autoAddStatus() const override;
    juce::String drawTakeFile (const juce::String& token) const override;
    bool launchCounted (std::function<void (sv::ui::ProcessorJobs&)> work) override;
    sv::ui::TrackMix trackMix (int track) const override;
    void setTrackGain (int track, float dB) override;
    void setTrackPan (int track, float pan) override;
    void setTrackMute (int track, bool on) override;
    void setTrackSolo (int track, bool on) override;
    sv::ui::Feel feel() const override;
    void setFeel (int slider, float value) override;
    void setAutoMix (bool on) override;
    sv::ui::StudioLive studioLive() const override;
    sv::ui::OutputPeaks takeTrackPeaks (int track) override;
    bool effectOn (int track, const juce::String& id) const override;

    void openTake (int take) override;
    bool readTakeFolders (std::function<void (const juce::Array<juce::File>& folders)> work, std::function<void()> done) override;
    void queueTrackFromTake (int track, int take, int part) override;
    sv::ui::MasterState masterState() const override;
    bool startMaster (int preset) override;
    void toggleMasterCompare() override;
    sv::ui::OutputPeaks takeOutputPeaks() override;

    sv::ui::ProcessorControls& controls() override;
    float takeInputPeak() override;
    sv::ui::VoiceCaptureState voiceCapture() const override;

    juce::var setting (const juce::String& key, const juce::var& fallback) const override;
    void setSetting (const juce::String& key, const juce::var& value) override;
    bool voiceOn() const override;
    bool voiceHelperRuns() const override;
    void wakeVoiceHelper() override;
    bool copyVoiceSnapshot (sv::voice::Snapshot& copy, int& seen) override;

    sv::ui::Navigator& navigator() override { return *this; }
    sv::song::job::PartView partView (int track) const override;
    void setNotes (int track, std::vector<sv::song::Note> notes) override;
    sv::ui::GridTransport& gridTransport() override { return grids; }
    sv::ui::DrumTrackState drumTrackState (int track) const override;
    void auditionDrum (int note, float velocity) override;
    void playDrumKey (int note, float velocity) override;
    std::vector<sv::ui::PadHit> takePadHits() override;
    void routeDrumInput (int track, bool on) override;
    bool chopPadsTakeNotes() const override;
    void swapDrumSound (int track, int note, int direction) override;
    void setDrumFeel (int track, float amount) override;

    void showPage (sv::ui::Page page) override;
    void showVocalTab (sv::ui::VocalTab tab) override;
    void openTrackInStudio (int track) override;
    void openTrackInDock (int track) override;
    void pickTrack (int track) override;
    void showDock() override;
    int openTrack() const override;
    void openMasterEffects() override;
    bool masterEffectsShown() const override;
    void openTrackInGrains (int track) override;
    bool dockFolded() const override;
    void unfoldDock() override;
    void giveDockRoom() override;
    void relayout() override;
    void openSources() override;
    void openVocalChain (int track) override;
    void openAiLayer (int firstSection, int sectionCount) override;
    void openAiLayerForTrack (int track) override;
    void openAiLayerOnPicked() override;
    void openDrawnTake (const juce::String& take) override;
    void openInDrawSing (const juce::File& take, int section, const juce::String& words, double seconds,
                         const juce::String& voice) override;
    void openExport() override;

    sv::song::Library libraryCopy() const override;
    std::set<std::pair<int, juce::String>> packsOn (const std::set<std::pair<int, juce::String>>& packs) const override;
    sv::ui::InstrumentState instruments() const override;
    void loadSound (sv::ui::SoundRequest request, const sv::ui::LoadCalls& calls,
                    std::function<void (const sv::ui::SoundLoaded&)> done) override;
    void samplerOff() override;
    bool hasAudioInput() const override;
    void startVoiceCapture() override;
    void stopVoiceCapture() override;
    std::shared_ptr<juce::AudioBuffer<float>> copyVoiceTake (int count) override;
    void chopVoiceTake (sv::ui::VoiceTake take, const sv::ui::LoadCalls& calls, std::function<void (const juce::String&)> told) override;

    // Draw & sing.
    juce::File songFolder() const override;
    void setDrawTakeFile (const juce::String& token, const juce::String& path) override;

    // The grains page's.
    void loadGrainSound (const juce::File& file, double tempo, const sv::ui::LoadCalls& calls, std::function<void (bool)> done) override;
    juce::StringArray librarySearch (const juce::String& text, int limit) override;
    int automationChangeCount() const override;
    void setGrainsPageShown (bool shown) override;

    // The vocals hub.
    juce::Component* panelParent() override;
    void addChopHookFrom (const juce::File& file) override;
    void addTunedVocal (const juce::File& file, bool hard) override;

    // The layer popup.
    void queueEditWith (int track, sv::song::EditOp op, std::function<void (sv::song::EditArgs&)> store) override;

    // The sample-sources panel and the grain view.
    void switchPacks (std::vector<std::pair<int, juce::String>> packs, bool on,
                      std::function<void (std::vector<sv::song::library::PackRow>)> done) override;
    sv::ui::LiveSoundState liveSoundState() const override;
    std::vector<float> samplerPeaks() const override;
    std::shared_ptr<const sv::SourceSound> liveSound (int sound) const override;

    // The voice chip and the voice cards.
    void addVoice (const juce::File& recording) override;

    // The piano roll.
    void trackNote (int track, int pitch, float velocity, double seconds) override;
    void endTrackNote (int track, int pitch) override;
    void loadTrackSound (int track) override;

    // The effects rack.
    RackMix rackMix (int track) const override;
    void setMixAmount (int track, MixAmount amount, float value) override;
    void setMixSwitch (int track, MixSwitch which, bool on) override;
    sv::song::VocalChain currentChain (int track) const override;
    void hearChain (int track, const sv::song::VocalChain& chain) override;
    bool commitChain (int track, const sv::song::VocalChain& chain) override;

    // The studio's editing.
    void silenceTicks (int track, std::vector<std::pair<int, int>> ranges, bool silence) override;
    void moveClip (int track, int clipStart, int clipEnd, double newStart, bool copy) override;
    void copyBars (int track, int sourceStart, int sourceBars, int targetStart, int targetBars) override;
    void duplicateTrack (int track) override;
    void setSplit (int track, int tick, bool on) override;
    void setGroup (const std::vector<int>& tracks, const juce::String& name) override;
    void setLocked (int track, bool locked) override;
    void setColour (int track, std::uint32_t argb) override;
    bool renameTrack (int track, const juce::String& name) override;
    bool renameGroup (const juce::String& oldName, const juce::String& newName) override;
    void removeTrackMix (int track) override;
    bool armRecord (int track, juce::String& message) override;
    void disarmRecord() override;
    void setMidiTrack (int track) override;
    void seekSong (double samples) override;
    void setSongLoop (double start, double end, bool on) override;

    // The write page's song menu and storage panel.
    juce::File appFolder() const override;
    void rescanLibrary() override;
    void openSong (const juce::File& folder) override;
    void renameSong (const juce::String& name) override;
    void submitReference (const juce::File& recording) override;
    void clearReference() override;
    bool appleSilicon() const override;

    // The grains page's presets and its hand-over to the song.
    juce::File grainPresetFolder() const override;
    sv::grains::SourcePtr grainSound() const override;
    void addMidiTrack (int sound, const juce::String& text, const juce::String& samplePath, const juce::String& grainSettingsPath) override;

    // The track editor dock.
    int ratingOf (int track) const override;
    int backgroundJobs() const override;
    std::vector<sv::demo::Word> dockWords; // a scripted demo's words for the dock

    // The voice page.
    bool songPreviewHeld() const override;
    void playWithSong (std::shared_ptr<juce::AudioBuffer<float>> buffer, double from) override;
    void stopSong() override;
    void fetchVoiceVersion (const juce::String& job, int version, const juce::File& target) override;
    void cancelVoiceJob (const juce::String& job) override;

    // Draw & sing's section switch and play section.
    void dropSectionPreview() override;
    void releaseSilencedTrack() override;
    void setGuideTone (bool on) override;
    void playSongFrom (double samples) override;

    // The voice page's create request.
    void createVoice (sv::voice::Client::Request request) override;
    std::function<juce::File()> voiceSectionRenderer (int index, int count) override;
    std::function<VoiceSong()> voiceSongReader() override;

    // The studio's add menu and track menu.
    void addSungVocal (const juce::File& file, const juce::String& name, const juce::String& description, bool vocal,
                       const juce::String& kind, bool replace) override;
    std::vector<sv::demo::Word> studioMenuWords; // a scripted demo's words for the track menu's colour grid

    // Draw & sing's canvas.
    bool songRolling() const override;

    // The pad panels.
    void openTrackPanel (TrackPanel kind, juce::Component& owner, std::unique_ptr<juce::Component>& holder, int track) override;
    void hitPad (int pad, float velocity) override;
    void hitDrumPad (int note, float velocity) override;
    int claimDrumPads() override;
    void releaseDrumPads (int token) override;
    bool drumPadsOpen() const override;
    std::vector<sv::demo::Word> padWords = makePadWords(); // a scripted demo's words for the pad panels
    std::vector<sv::demo::Word> makePadWords();

    // The grains page's drawing.
    GrainsLive grainsLive() const override;

    // The voice page's version rows.
    juce::String voiceOfJob (const juce::String& job) const override;
    std::vector<sv::demo::Word> voiceRowWords; // a scripted demo's words for the version rows

    // Draw & sing's editing.
    void pitchBeep (int pitch) override;

    // Draw & sing's re-render.
    void playSectionPreview (std::shared_ptr<juce::AudioBuffer<float>> buffer, std::int64_t at) override;

    // Draw & sing's following and sending.
    void setGuideNotes (std::vector<GuideTone> notes) override;
    int auditionLoopTrack() const override;
    int silencedTrack() const override;
    void setSilencedTrack (int track) override;
    void setDrawnMerge (const juce::String& token, DrawnMerge merge) override;

    // The collector of drawn melodies.
    std::set<juce::String>& collectedVersions() override;
    std::set<juce::String>& requestedVersions() override;
    std::optional<sv::song::stack::DrawnMerge> drawnMerge (const juce::String& token) const override;
    void dropDrawnMerge (const juce::String& token) override;

private:
    void addDemoWords(); // EditorContextWords.cpp: only while a demo script runs

    SkyvendaleEditor& editor;
    SkyvendaleProcessor& processor;
    sv::ui::EditorGridTransport grids;
    std::vector<sv::demo::Word> gridWords;                      // a scripted demo's words for the grids and the studio
    std::vector<sv::demo::Word> shapeWords;                     // and for the section view
    std::vector<sv::demo::Word> effectWords;                    // and for the effects browser
    std::vector<sv::demo::Word> grainsWords;                    // and for the grains page
    std::vector<sv::demo::Word> hubWords;                       // and for the vocals hub
    std::shared_ptr<bool> life = std::make_shared<bool> (true); // gone with the editor: posted calls are dropped

    // The export panel.
    std::vector<sv::demo::Word> exportWords; // a scripted demo's words for the export panel

    // The drag-out row.
public:
    sv::ui::ProcessorJobs& dragSide() override;

private:
    std::unique_ptr<sv::ui::ProcessorJobs> dragJobs; // made at the first drag

    // The voice page's drawing.
    std::vector<sv::demo::Word> voicePaintWords; // "wait voiceRunning", "wait voiceStopped": the helper's first job

    // Draw & sing's words.
    std::vector<sv::demo::Word> drawSingWordsWords; // "wait drawSingMelody": a written melody landed

    // The auto-tune panel.
public:
    sv::song::job::TuneView tuneView (int track) const override;
    void setTune (int track, const sv::song::VocalTune& tune) override;
    std::vector<sv::demo::Word> tuneWords = makeTuneWords(); // a scripted demo's words for the auto-tune panel
    std::vector<sv::demo::Word> makeTuneWords();

    // The vocal chain panel.
public:
    ChainJobState chainJobState() const override;
    sv::song::VocalChain songVocalChain (int track) const override;
    void hearVocalChain (int track, const sv::song::VocalChain& chain) override;
    void storeVocalChain (ChainStore store, std::function<void (int version)> done) override;
    int claimTap (int track) override;
    void releaseTap (int token) override;
    TapRings tapRings() const override;
    int tapWrite() const override;
    ChainMeters chainMeters (int track) const override;

private:
    struct ChainStores; // the stores waiting for the one worker that runs them in order
    std::shared_ptr<ChainStores> chainStores;
    int tapClaim = 0;                                                    // the newest claim of the tap
    std::vector<sv::demo::Word> vocalChainWords = makeVocalChainWords(); // "do openVocal", "wait vocalChain", "wait vocalAnalysed"
    std::vector<sv::demo::Word> makeVocalChainWords();

    // The voice cards' made voices.
    std::vector<sv::demo::Word> voiceVariantWords; // "do makeVoices", "wait voicesMade"

    // The chop pads panel.
public:
    sv::song::job::ChopView chopView (int track) const override;
    void setChops (int track, std::vector<sv::song::ChopSlice> chops, std::vector<int> remap) override;
    void setChopPads (sv::ui::DrumKit pads) override;
    int claimChopPads (int track) override;
    void releaseChopPads (int token) override;
    std::vector<sv::demo::Word> chopWords = makeChopWords(); // a scripted demo's words for the chop pads
    std::vector<sv::demo::Word> makeChopWords();

    // Draw & sing's melody recording.
    void startNoteTake() override;
    void stopNoteTake() override;
    std::vector<MelodyKey> takeNoteKeys() override;

    // The collector of drawn melodies.
    std::vector<sv::demo::Word> collectWords = makeCollectWords(); // "wait drawnLane", "wait drawnAdded"
    std::vector<sv::demo::Word> makeCollectWords();
};

#pragma once

// A page's world without an editor: the status a test sets (or one it follows), the parameters of a
// processor the test owns, and every request and navigation recorded in one call log.

#include "audio/studio/StudioPlayer.h"
#include "services/VoiceSnapshot.h"
#include "song/job/SongJob.h"
#include "song/render/ChainParams.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/GridTransport.h"
#include "ui/pages/common/PageContext.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace svtest
{
class FakePageContext : public sv::ui::PageContext, public sv::ui::Navigator
{
public:
    explicit FakePageContext (juce::AudioProcessorValueTreeState& params) : params (params) {}
    // Workers reach the fake until their end, as the processor's reach it: they are waited for.
    ~FakePageContext() override
    {
        for (int i = 0; i < 4000 && workers.load() > 0; ++i)
            juce::Thread::sleep (5);
    }

    mutable sv::song::job::Status shownStatus;          // what status() gives
    std::function<sv::song::job::Status()> follow;      // when set, status() takes a fresh copy
    std::function<void (int, sv::song::EditOp)> onEdit; // when set, queued edits go on there
    int theme = 2;
    juce::String prompt;
    bool promptSuggestion = false;                               // what setPromptIsSuggestion set last
    std::vector<sv::song::WriteRequest> writes;                  // every submitted write, oldest first
    std::function<void (const sv::song::WriteRequest&)> onWrite; // when set, writes go on there
    sv::Weather weather;                                         // what currentWeather() gives
    double hostBpm = 0.0;                                        // what hostTempo() gives
    bool voice = false, helperRuns = false, grainsLoaded = false;
    int shownTrack = 0;
    bool masterShown = false;
    bool folded = false;                    // dockFolded() until unfoldDock
    std::optional<sv::song::PartKind> kind; // what partKind gives for every track
    juce::String statusLine, collectorLine;
    std::vector<sv::ui::PendingLane> lanes;
    std::map<juce::String, juce::var> settings;
    sv::voice::Snapshot helper; // the voice client's snapshot
    juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Standalone;
    juce::Image backdrop;                           // what popupBackdrop gives
    std::map<juce::String, juce::String> drawTakes; // helper job token to sung take file
    sv::ui::MasterState master;                     // what masterState() gives
    bool refuseMaster = false;                      // startMaster refuses a target
    sv::ui::OutputPeaks peaks;                      // what takeOutputPeaks() gives once
    juce::Array<juce::File> takeFolders;            // what readTakeFolders hands its work

    // The sound page's: what controls(), takeInputPeak() and voiceCapture() give (a test that builds
    // the page sets the controls).
    sv::ui::ProcessorControls* processorControls = nullptr;
    float inputPeak = 0.0f;
    sv::ui::VoiceCaptureState capture;

    // The grains page's: the live settings it edits and the copy it last handed the synth.
    sv::grains::Settings grains, published;
    // The studio's: the song folder, the mix and feel the setters write, and what counted workers
    // reach (a test on the processor's harness points the hooks at it).
    std::function<juce::File()> folderOf; // songFolder, called on the worker
    std::array<sv::ui::TrackMix, 16> mixes{};
    sv::ui::Feel feelValues;
    std::function<bool (std::function<void()>)> launcher;       // default: a plain thread
    std::function<juce::File (int)> dragFile;                   // fileToDrag, called on the worker
    std::function<void (const juce::File&, int, int)> onPlaced; // after placeAudio is recorded
    // What the studio draws: the transport and takes, each track's peaks (taken once) and the effects on.
    sv::ui::StudioLive live;
    std::array<sv::ui::OutputPeaks, 16> trackPeaks{};
    std::set<std::pair<int, juce::String>> effectsOn; // (track, id); the master is track 1000

    sv::ui::CallLog calls; // every request and navigation, with its arguments

    const sv::song::job::Status& status() const override
    {
        if (follow)
            shownStatus = follow();
        return shownStatus;
    }
    int themeIndex() const override { return theme; }

    void queueTrackEdit (int track, sv::song::EditOp op) override
    {
        calls.add ("queueTrackEdit", track, (int) op);
        if (onEdit)
            onEdit (track, op);
    }
    void readSourceRows (std::function<void (std::vector<sv::song::library::PackRow>)> done) override
    {
        calls.add ("readSourceRows");
        done ({});
    }

    std::optional<sv::song::PartKind> partKind (int track) const override { return kind || !kindOf ? kind : kindOf (track); }
    void submitWrite (const sv::song::WriteRequest& request) override
    {
        calls.add ("submitWrite");
        writes.push_back (request);
        if (onWrite)
            onWrite (request);
    }
    // The section view's: where rearrangements and section changes go on (recorded either way), and
    // what songPlayhead() gives.
    std::function<void (std::vector<sv::song::arrange::Item>)> onRearrange;
    std::function<void (int, sv::song::job::VaryKind)> onSectionChange;
    sv::ui::SongPlayhead playhead;

    void rearrange (std::vector<sv::song::arrange::Item> order) override
    {
        calls.add ("rearrange", (int) order.size());
        if (onRearrange)
            onRearrange (std::move (order));
    }
    void changeSection (int section, sv::song::job::VaryKind kind) override
    {
        calls.add ("changeSection", section, (int) kind);
        if (onSectionChange)
            onSectionChange (section, kind);
    }
    sv::ui::SongPlayhead songPlayhead() const override { return playhead; }

    juce::AudioProcessorValueTreeState& parameters() override { return params; }
    juce::String promptText() const override { return prompt; }
    void setPromptText (const juce::String& text) override { prompt = text; }
    void setPromptIsSuggestion (bool suggestion) override { promptSuggestion = suggestion; }
    sv::Weather currentWeather() const override { return weather; }
    double hostTempo() const override { return hostBpm; }
    void post (std::function<void()> call) override
    {
        juce::MessageManager::callAsync (
            [call = std::move (call), alive = std::weak_ptr<bool> (life)]
            {
                if (!alive.expired())
                    call();
            });
    }
    void stopPreviews() override
    {
        calls.add ("stopPreviews");
        songPreview = nullptr;
    }
    void addEffect (int track, const juce::String& effectId) override { calls.add ("addEffect", track, effectId); }
    void addEffectFromBrowser (const juce::String& effectId) override { calls.add ("addEffectFromBrowser", effectId); }
    void setEffect (int track, const juce::String& effectId, bool on) override
    {
        calls.add ("setEffect", track, effectId, on);
        if (on)
            effectsOn.insert ({ track, effectId });
        else
            effectsOn.erase ({ track, effectId });
    }
    void grainsToTrack() override { calls.add ("grainsToTrack"); }
    juce::AudioProcessor::WrapperType loadedAs() const override { return wrapper; }
    juce::Image popupBackdrop() override { return backdrop; }
    bool grainsSoundLoaded() const override { return grainsLoaded; }
    void grainsNote (int note, float velocity, bool on) override { calls.add ("grainsNote", note, velocity, on); }
    sv::grains::Settings& grainSettings() override { return grains; }
    void publishGrainSettings() override
    {
        calls.add ("publishGrainSettings");
        published = grains;
    }

    juce::String studioStatusText() const override { return statusLine; }
    std::vector<sv::ui::PendingLane> pendingLanes() const override { return lanes; }
    juce::String autoAddStatus() const override { return collectorLine; }
    juce::String drawTakeFile (const juce::String& token) const override
    {
        const auto found = drawTakes.find (token);
        return found != drawTakes.end() ? found->second : juce::String();
    }
    bool launchCounted (std::function<void (sv::ui::ProcessorJobs&)> work) override
    {
        calls.add ("launchCounted");
        ++workers;
        auto run = [this, work = std::move (work)]
        {
            try
            {
                work (jobs);
            }
            catch (...) // as the processor's workers: an exception ends the worker quietly
            {
            }
            --workers;
        };
        const bool launched = launcher ? launcher (std::move (run)) : juce::Thread::launch (std::move (run));
        if (!launched)
            --workers;
        return launched;
    }
    sv::ui::TrackMix trackMix (int track) const override { return track >= 0 && track < 16 ? mixes[(size_t) track] : sv::ui::TrackMix(); }
    void setTrackGain (int track, float dB) override
    {
        slot (track, [dB] (auto& m) { m.gain = dB; });
    }
    void setTrackPan (int track, float pan) override
    {
        slot (track, [pan] (auto& m) { m.pan = pan; });
    }
    void setTrackMute (int track, bool on) override
    {
        slot (track, [on] (auto& m) { m.mute = on; });
    }
    void setTrackSolo (int track, bool on) override
    {
        slot (track, [on] (auto& m) { m.solo = on; });
    }
    sv::ui::Feel feel() const override { return feelValues; }
    void setFeel (int slider, float value) override
    {
        calls.add ("setFeel", slider, value);
        float* slots[] = { &feelValues.pump, &feelValues.bright, &feelValues.sparse, &feelValues.punch };
        if (slider >= 0 && slider < 4)
            *slots[slider] = value;
    }
    void setAutoMix (bool on) override { feelValues.autoMix = on; }
    sv::ui::StudioLive studioLive() const override { return live; }
    sv::ui::OutputPeaks takeTrackPeaks (int track) override
    {
        return track >= 0 && track < 16 ? std::exchange (trackPeaks[(size_t) track], {}) : sv::ui::OutputPeaks();
    }
    bool effectOn (int track, const juce::String& id) const override { return effectsOn.count ({ track, id }) > 0; }

    void openTake (int take) override { calls.add ("openTake", take); }
    bool readTakeFolders (std::function<void (const juce::Array<juce::File>&)> work, std::function<void()> done) override
    {
        calls.add ("readTakeFolders");
        work (takeFolders);
        post (std::move (done));
        return true;
    }
    void queueTrackFromTake (int track, int take, int part) override { calls.add ("queueTrackFromTake", track, take, part); }
    sv::ui::MasterState masterState() const override { return master; }
    bool startMaster (int preset) override
    {
        calls.add ("startMaster", preset);
        if (preset >= 0 && refuseMaster)
            return false;
        master.preset = preset < 0 ? -1 : preset;
        return true;
    }
    void toggleMasterCompare() override
    {
        calls.add ("toggleMasterCompare");
        master.after = !master.after;
    }
    sv::ui::OutputPeaks takeOutputPeaks() override { return std::exchange (peaks, {}); }

    sv::ui::ProcessorControls& controls() override
    {
        jassert (processorControls != nullptr);
        return *processorControls;
    }
    float takeInputPeak() override { return inputPeak; }
    sv::ui::VoiceCaptureState voiceCapture() const override { return capture; }

    juce::var setting (const juce::String& key, const juce::var& fallback) const override
    {
        const auto found = settings.find (key);
        return found != settings.end() ? found->second : fallback;
    }
    void setSetting (const juce::String& key, const juce::var& value) override { settings[key] = value; }
    bool voiceOn() const override { return voice; }
    bool voiceHelperRuns() const override { return helperRuns; }
    void wakeVoiceHelper() override { calls.add ("wakeVoiceHelper"); }
    bool copyVoiceSnapshot (sv::voice::Snapshot& copy, int& seen) override
    {
        if (helper.counter == seen)
            return false;
        copy = helper;
        seen = copy.counter;
        return true;
    }

    sv::ui::Navigator& navigator() override { return *this; }

    void showPage (sv::ui::Page page) override { calls.add ("showPage", sv::ui::pageNumber (page)); }
    void showVocalTab (sv::ui::VocalTab tab) override { calls.add ("showVocalTab", sv::ui::tabNumber (tab)); }
    void openTrackInStudio (int track) override { calls.add ("openTrackInStudio", track); }
    void openTrackInDock (int track) override { calls.add ("openTrackInDock", track); }
    void pickTrack (int track) override { calls.add ("pickTrack", track); }
    void showDock() override { calls.add ("showDock"); }
    int openTrack() const override { return shownTrack; }
    void openMasterEffects() override { calls.add ("openMasterEffects"); }
    bool masterEffectsShown() const override { return masterShown; }
    void openTrackInGrains (int track) override { calls.add ("openTrackInGrains", track); }
    bool dockFolded() const override { return folded; }
    void unfoldDock() override
    {
        calls.add ("unfoldDock");
        folded = false;
    }
    void giveDockRoom() override { calls.add ("giveDockRoom"); }
    void relayout() override { calls.add ("relayout"); }
    void openSources() override { calls.add ("openSources"); }
    void openVocalChain (int track) override { calls.add ("openVocalChain", track); }
    void openAiLayer (int firstSection, int sectionCount) override { calls.add ("openAiLayer", firstSection, sectionCount); }
    void openAiLayerForTrack (int track) override { calls.add ("openAiLayerForTrack", track); }
    void openAiLayerOnPicked() override { calls.add ("openAiLayerOnPicked"); }
    void openDrawnTake (const juce::String& take) override { calls.add ("openDrawnTake", take); }
    void openInDrawSing (const juce::File& take, int section, const juce::String& words, double seconds, const juce::String& voice) override
    {
        calls.add ("openInDrawSing", take, section, words, seconds, voice);
    }
    void openExport() override { calls.add ("openExport"); }

    // The grids': the part each track gives (an invalid view without one), where committed notes go
    // (recorded either way) and the transport (a test that builds a grid sets it).
    std::function<sv::song::job::PartView (int)> part;
    std::function<void (int, std::vector<sv::song::Note>)> onNotes;
    std::function<std::optional<sv::song::PartKind> (int)> kindOf; // partKind's answer while kind is empty
    sv::ui::GridTransport* transport = nullptr;

    sv::song::job::PartView partView (int track) const override { return part ? part (track) : sv::song::job::PartView{}; }
    void setNotes (int track, std::vector<sv::song::Note> notes) override
    {
        calls.add ("setNotes", track, (int) notes.size());
        if (onNotes)
            onNotes (track, std::move (notes));
    }
    sv::ui::GridTransport& gridTransport() override
    {
        jassert (transport != nullptr);
        return *transport;
    }

    // The drum grid's: what the dock reads of a drum track, the pad hits the processor would keep,
    // whether the chop pads take the notes, and what the kit worker reaches (a test on the
    // processor's harness points these at it). Auditions, keys, routing, swaps and feels are recorded.
    sv::ui::DrumTrackState drumState;
    std::vector<sv::ui::PadHit> padHits;
    bool chopPads = false;
    std::function<std::optional<sv::ui::DrumKitSource> (int)> kitSource;
    std::function<void (int, float)> onKitGain;
    std::function<void (sv::ui::DrumKit)> onKit;
    std::function<void (int, float)> onDrumKey; // after playDrumKey is recorded

    sv::ui::DrumTrackState drumTrackState (int) const override { return drumState; }
    void auditionDrum (int note, float velocity) override { calls.add ("auditionDrum", note, velocity); }
    void playDrumKey (int note, float velocity) override
    {
        calls.add ("playDrumKey", note, velocity);
        if (onDrumKey)
            onDrumKey (note, velocity);
    }
    std::vector<sv::ui::PadHit> takePadHits() override { return std::exchange (padHits, {}); }
    void routeDrumInput (int track, bool on) override { calls.add ("routeDrumInput", track, on); }
    bool chopPadsTakeNotes() const override { return chopPads; }
    void swapDrumSound (int track, int note, int direction) override { calls.add ("swapDrumSound", track, note, direction); }
    void setDrumFeel (int track, float amount) override { calls.add ("setDrumFeel", track, amount); }

    // The sound page's instruments: what the library, the switches, the sounds and the recorder give,
    // and the last load's and chop's callbacks, which a test runs as the posted call would.
    sv::song::Library library;
    std::set<std::pair<int, juce::String>> packsSwitchedOn;
    sv::ui::InstrumentState playing;
    bool audioInput = true;
    std::shared_ptr<juce::AudioBuffer<float>> recorded; // what copyVoiceTake copies from; none: empty
    std::function<void (const sv::ui::SoundLoaded&)> loadDone;
    std::function<void (const juce::String&)> chopTold;

    sv::song::Library libraryCopy() const override { return library; }
    std::set<std::pair<int, juce::String>> packsOn (const std::set<std::pair<int, juce::String>>& packs) const override
    {
        std::set<std::pair<int, juce::String>> on;
        for (const auto& pack : packs)
            if (packsSwitchedOn.count (pack) > 0)
                on.insert (pack);
        return on;
    }
    sv::ui::InstrumentState instruments() const override { return playing; }
    void loadSound (sv::ui::SoundRequest request, const sv::ui::LoadCalls& loads,
                    std::function<void (const sv::ui::SoundLoaded&)> done) override
    {
        calls.add ("loadSound", (int) request.kind, request.file.getFileName(), request.key.has_value() ? request.key->key : -1);
        if (loads != nullptr)
            ++*loads;
        loadDone = std::move (done);
    }
    void samplerOff() override
    {
        calls.add ("samplerOff");
        playing.samplerOn = false;
    }
    bool hasAudioInput() const override { return audioInput; }
    void startVoiceCapture() override
    {
        calls.add ("startVoiceCapture");
        capture = { true, 0, capture.rate };
    }
    void stopVoiceCapture() override
    {
        calls.add ("stopVoiceCapture");
        capture.on = false;
    }
    std::shared_ptr<juce::AudioBuffer<float>> copyVoiceTake (int count) override
    {
        calls.add ("copyVoiceTake", count);
        if (recorded == nullptr)
            return nullptr;
        const int kept = juce::jlimit (0, recorded->getNumSamples(), count);
        auto take = std::make_shared<juce::AudioBuffer<float>> (recorded->getNumChannels(), kept);
        for (int c = 0; c < take->getNumChannels(); ++c)
            take->copyFrom (c, 0, *recorded, c, 0, kept);
        return take;
    }
    void chopVoiceTake (sv::ui::VoiceTake take, const sv::ui::LoadCalls& loads, std::function<void (const juce::String&)> told) override
    {
        calls.add ("chopVoiceTake", take.count, take.rate, take.audio != nullptr ? take.audio->getNumSamples() : -1);
        if (loads != nullptr)
            ++*loads;
        chopTold = std::move (told);
    }

    // Draw & sing's: the song folder is folderOf's (none without it); take files go into drawTakes.
    juce::File songFolder() const override { return folderOf ? folderOf() : juce::File(); }
    void setDrawTakeFile (const juce::String& token, const juce::String& path) override { drawTakes[token] = path; }

    // The grains page's: a sound load waits in grainLoadDone for the test to finish it; the library
    // search answers from libraryPaths; the mirror's counter and the page-shown flag are plain values.
    std::function<void (bool)> grainLoadDone;
    juce::StringArray libraryPaths;
    int automationCount = 0;
    bool grainsShown = false;
    void loadGrainSound (const juce::File& file, double tempo, const sv::ui::LoadCalls& loads, std::function<void (bool)> done) override
    {
        calls.add ("loadGrainSound", file.getFileName(), tempo);
        if (loads != nullptr)
            ++*loads;
        grainLoadDone = std::move (done);
    }
    juce::StringArray librarySearch (const juce::String& text, int limit) override
    {
        calls.add ("librarySearch", text, limit);
        juce::StringArray found;
        for (int i = 0; i < libraryPaths.size() && i < limit; ++i)
            found.add (libraryPaths[i]);
        return found;
    }
    int automationChangeCount() const override { return automationCount; }
    void setGrainsPageShown (bool shown) override { grainsShown = shown; }

    // The export panel's: what its worker reaches, called on the worker (the files by the names
    // "mastered", "mixNow" and "allMidi"; without exportStatus the worker finds no song).
    std::function<sv::song::job::Status()> exportStatus;
    std::atomic<bool> exportMasterOn{ false };
    std::function<juce::File (const juce::String&)> exportFile;

    // The vocals hub's: where panels go (null: the page's top-level component) and the vocals it
    // queued (recorded either way).
    juce::Component* panelHost = nullptr;
    std::function<void (const juce::File&)> onChopHook;
    std::function<void (const juce::File&, bool)> onTunedVocal;

    juce::Component* panelParent() override { return panelHost != nullptr ? panelHost : overlay; }
    void addChopHookFrom (const juce::File& file) override
    {
        calls.add ("addChopHookFrom", file.getFileName());
        if (onChopHook)
            onChopHook (file);
    }
    void addTunedVocal (const juce::File& file, bool hard) override
    {
        calls.add ("addTunedVocal", file.getFileName(), hard);
        if (onTunedVocal)
            onTunedVocal (file, hard);
    }

    // The layer popup's: every stored request goes into editArgs (or on to onEditWith, when set).
    sv::song::EditArgs editArgs;
    std::function<void (int, sv::song::EditOp, std::function<void (sv::song::EditArgs&)>)> onEditWith;

    void queueEditWith (int track, sv::song::EditOp op, std::function<void (sv::song::EditArgs&)> store) override
    {
        calls.add ("queueEditWith", track, (int) op);
        if (onEditWith)
            onEditWith (track, op, std::move (store));
        else if (store)
            store (editArgs);
    }

    // The sample-sources panel's and the grain view's: each pack switch waits in packSwitches until
    // a test hands its done the rows the worker would read; what the grain view reads of the live
    // instrument and the sampler, and the sounds it draws (none: the bank is still being made).
    struct PackSwitch
    {
        std::vector<std::pair<int, juce::String>> packs;
        bool on = false;
        std::function<void (std::vector<sv::song::library::PackRow>)> done;
    };
    std::vector<PackSwitch> packSwitches;
    sv::ui::LiveSoundState liveState;
    std::vector<float> samplerOverview;
    std::map<int, std::shared_ptr<const sv::SourceSound>> liveSounds;
    mutable int peaksCopied = 0, soundsRead = 0; // samplerPeaks' and liveSound's calls

    void switchPacks (std::vector<std::pair<int, juce::String>> packs, bool on,
                      std::function<void (std::vector<sv::song::library::PackRow>)> done) override
    {
        calls.add ("switchPacks", (int) packs.size(), on);
        packSwitches.push_back ({ std::move (packs), on, std::move (done) });
    }
    sv::ui::LiveSoundState liveSoundState() const override { return liveState; }
    std::vector<float> samplerPeaks() const override
    {
        ++peaksCopied;
        return samplerOverview;
    }
    std::shared_ptr<const sv::SourceSound> liveSound (int sound) const override
    {
        ++soundsRead;
        auto found = liveSounds.find (sound);
        return found != liveSounds.end() ? found->second : nullptr;
    }

    // The voice chip's and the cards': where overlays go (none: the topmost parent) and the
    // recordings added as voices (recorded).
    juce::Component* overlay = nullptr;
    void addVoice (const juce::File& recording) override { calls.add ("addVoice", recording); }

    // The piano roll's: every track note, its end and sound load recorded, then handed on when set.
    std::function<void (int, int, float, double)> onTrackNote;
    std::function<void (int, int)> onEndTrackNote;

    void trackNote (int track, int pitch, float velocity, double seconds) override
    {
        calls.add ("trackNote", track, pitch, velocity, seconds);
        if (onTrackNote)
            onTrackNote (track, pitch, velocity, seconds);
    }
    void endTrackNote (int track, int pitch) override
    {
        calls.add ("endTrackNote", track, pitch);
        if (onEndTrackNote)
            onEndTrackNote (track, pitch);
    }
    void loadTrackSound (int track) override { calls.add ("loadTrackSound", track); }

    // The effects rack's: each target's mix row and chain (the master is track 1000), whether commits
    // are refused (the song lacks the track), every chain heard and committed, and the mix file a
    // drag of the master's handle gets on its worker.
    std::map<int, RackMix> rackMixes;
    std::map<int, sv::song::VocalChain> chains;
    std::vector<std::pair<int, sv::song::VocalChain>> heard, committed;
    bool refuseCommit = false;
    std::function<juce::File()> mixFile;

    RackMix rackMix (int track) const override
    {
        const auto found = rackMixes.find (track);
        return found != rackMixes.end() ? found->second : RackMix();
    }
    void setMixAmount (int track, MixAmount amount, float value) override
    {
        calls.add ("setMixAmount", track, (int) amount, value);
        auto& row = rackMixes[track];
        float* const fields[] = { &row.gain, &row.pan, &row.tone, &row.warmth, &row.nostalgia, &row.chorus, &row.space, &row.echo };
        *fields[(size_t) amount] = value;
    }
    void setMixSwitch (int track, MixSwitch which, bool on) override
    {
        calls.add ("setMixSwitch", track, (int) which, on);
        auto& row = rackMixes[track];
        bool* const flags[] = { &row.printFx, &row.dragDry, &row.fxBypass };
        *flags[(size_t) which] = on;
    }
    sv::song::VocalChain currentChain (int track) const override
    {
        const auto found = chains.find (track);
        return found != chains.end() ? found->second : sv::song::VocalChain();
    }
    void hearChain (int track, const sv::song::VocalChain& chain) override
    {
        heard.emplace_back (track, chain);
        chains[track] = chain;
    }
    bool commitChain (int track, const sv::song::VocalChain& chain) override
    {
        calls.add ("commitChain", track);
        if (refuseCommit && track != 1000)
            return false;
        committed.emplace_back (track, chain);
        chains[track] = chain;
        return true;
    }

    // The studio's editing: every call recorded; with a job set the song job's calls go on to it,
    // the mix slots and the transport land in the fields below.
    sv::song::SongJob* job = nullptr;
    bool armRefused = false;      // armRecord fails with armMessage
    juce::String armMessage;      // what a refused arm says
    std::vector<int> mixRemovals; // removeTrackMix's tracks

    void silenceTicks (int track, std::vector<std::pair<int, int>> ranges, bool silence) override
    {
        calls.add ("silenceTicks", track, (int) ranges.size(), silence);
        if (job != nullptr)
            job->silenceTicks (track, std::move (ranges), silence);
    }
    void moveClip (int track, int clipStart, int clipEnd, double newStart, bool copy) override
    {
        calls.add ("moveClip", track, clipStart, clipEnd, newStart, copy);
        if (job != nullptr)
            job->moveClip (track, clipStart, clipEnd, newStart, copy);
    }
    void copyBars (int track, int sourceStart, int sourceBars, int targetStart, int targetBars) override
    {
        calls.add ("copyBars", track, sourceStart, sourceBars, targetStart, targetBars);
        if (job != nullptr)
            job->copyBars (track, sourceStart, sourceBars, targetStart, targetBars);
    }
    void duplicateTrack (int track) override
    {
        calls.add ("duplicateTrack", track);
        if (job != nullptr)
            job->duplicateTrack (track);
    }
    void setSplit (int track, int tick, bool on) override
    {
        calls.add ("setSplit", track, tick, on);
        if (job != nullptr)
            job->setSplit (track, tick, on);
    }
    void setGroup (const std::vector<int>& tracks, const juce::String& name) override
    {
        juce::StringArray listed;
        for (const int t : tracks)
            listed.add (juce::String (t));
        calls.add ("setGroup", listed.joinIntoString (","), name);
        if (job != nullptr)
            job->setGroup (tracks, name);
    }
    void setLocked (int track, bool locked) override
    {
        calls.add ("setLocked", track, locked);
        if (job != nullptr)
            job->setLocked (track, locked);
    }
    void setColour (int track, std::uint32_t argb) override
    {
        calls.add ("setColour", track, juce::String::toHexString ((juce::int64) argb));
        if (job != nullptr)
            job->setColour (track, argb);
    }
    bool renameTrack (int track, const juce::String& name) override
    {
        calls.add ("renameTrack", track, name);
        return job != nullptr && job->renameTrack (track, name);
    }
    bool renameGroup (const juce::String& oldName, const juce::String& newName) override
    {
        calls.add ("renameGroup", oldName, newName);
        return job != nullptr && job->renameGroup (oldName, newName);
    }
    void removeTrackMix (int track) override
    {
        calls.add ("removeTrackMix", track);
        mixRemovals.push_back (track);
    }
    bool armRecord (int track, juce::String& message) override
    {
        calls.add ("armRecord", track);
        if (armRefused)
        {
            message = armMessage;
            return false;
        }
        live.recordTrack = track;
        return true;
    }
    void disarmRecord() override
    {
        calls.add ("disarmRecord");
        live.recordTrack = -1;
    }
    void setMidiTrack (int track) override
    {
        calls.add ("setMidiTrack", track);
        live.midiTrack = track;
    }
    void seekSong (double samples) override
    {
        calls.add ("seekSong", samples);
        live.playPosition = samples;
    }
    void setSongLoop (double start, double end, bool on) override
    {
        calls.add ("setSongLoop", start, end, on);
        live.loopStart = start;
        live.loopEnd = end;
        live.loopOn = on;
    }

    // The write page's song menu and storage panel.
    juce::File appDirectory; // what appFolder() answers
    bool silicon = false;
    juce::File appFolder() const override { return appDirectory; }
    void rescanLibrary() override { calls.add ("rescanLibrary"); }
    void openSong (const juce::File& folder) override { calls.add ("openSong", folder.getFullPathName()); }
    void renameSong (const juce::String& name) override { calls.add ("renameSong", name); }
    void submitReference (const juce::File& recording) override { calls.add ("submitReference", recording.getFullPathName()); }
    void clearReference() override { calls.add ("clearReference"); }
    bool appleSilicon() const override { return silicon; }

    // The grains page's presets and hand-over: the presets folder, the sound it hands over, and the
    // MIDI tracks and recordings it queued (recorded; a MIDI track also in midiTracks).
    juce::File presetFolder;
    sv::grains::SourcePtr grainSource;
    struct QueuedMidiTrack
    {
        int sound;
        juce::String name, samplePath, settings;
    };
    std::vector<QueuedMidiTrack> midiTracks;
    juce::File grainPresetFolder() const override { return presetFolder; }
    sv::grains::SourcePtr grainSound() const override { return grainSource; }
    void addMidiTrack (int sound, const juce::String& text, const juce::String& samplePath, const juce::String& grainSettingsPath) override
    {
        calls.add ("addMidiTrack", sound, text);
        midiTracks.push_back ({ sound, text, samplePath, grainSettingsPath });
    }

    // The track editor dock.
    std::map<int, int> ratings;
    int otherJobs = 0; // background jobs the test says run besides the fake's own workers
    int ratingOf (int track) const override
    {
        const auto found = ratings.find (track);
        return found != ratings.end() ? found->second : 0;
    }
    int backgroundJobs() const override { return workers.load() + otherJobs; }

    // The voice page's: the take or version heard with the song (held until stopPreviews) and what
    // the helper was asked, recorded.
    std::shared_ptr<juce::AudioBuffer<float>> songPreview;
    bool songPreviewHeld() const override { return songPreview != nullptr; }
    void playWithSong (std::shared_ptr<juce::AudioBuffer<float>> buffer, double from) override
    {
        calls.add ("playWithSong", buffer != nullptr ? buffer->getNumSamples() : 0, from);
        songPreview = std::move (buffer);
        playhead.playing = true;
        playhead.position = from;
    }
    void stopSong() override
    {
        calls.add ("stopSong");
        playhead.playing = false;
    }
    void fetchVoiceVersion (const juce::String& job, int version, const juce::File& target) override
    {
        calls.add ("fetchVoiceVersion", job, version, target.getFullPathName());
        if (onFetch)
            onFetch (job, version, target);
    }
    void cancelVoiceJob (const juce::String& job) override { calls.add ("cancelVoiceJob", job); }

    // Draw & sing's section switch and play section: every call recorded; the transport's calls
    // move playhead, the guide tone lands in guideTone.
    bool guideTone = false;

    void dropSectionPreview() override { calls.add ("dropSectionPreview"); }
    void releaseSilencedTrack() override { calls.add ("releaseSilencedTrack"); }
    void setGuideTone (bool on) override
    {
        calls.add ("setGuideTone", on);
        guideTone = on;
    }
    void playSongFrom (double samples) override
    {
        calls.add ("playSongFrom", samples);
        playhead.position = samples;
        playhead.playing = true;
    }

    // The voice page's create request: every request kept (and handed to onCreate when set, a real
    // client in a test against the fake helper); the two calls answer from sectionFile and songCopy.
    std::vector<sv::voice::Client::Request> creates;
    std::function<void (sv::voice::Client::Request)> onCreate;
    std::function<juce::File (int, int)> sectionFile;
    std::function<VoiceSong()> songCopy;

    void createVoice (sv::voice::Client::Request request) override
    {
        calls.add ("createVoice", request.tag);
        creates.push_back (request);
        if (onCreate)
            onCreate (std::move (request));
    }
    std::function<juce::File()> voiceSectionRenderer (int index, int count) override
    {
        calls.add ("voiceSectionRenderer", index, count);
        return [render = sectionFile, index, count] { return render ? render (index, count) : juce::File(); };
    }
    std::function<VoiceSong()> voiceSongReader() override
    {
        return [read = songCopy] { return read ? read() : VoiceSong(); };
    }

    // The studio's add menu: the empty audio track recorded, and handed on to the job when set.
    void addSungVocal (const juce::File& file, const juce::String& name, const juce::String& description, bool vocal,
                       const juce::String& kind, bool replace) override
    {
        calls.add ("addSungVocal", file.getFileName(), name, description, vocal, kind, replace);
        if (job != nullptr)
            job->addSungVocal (file, name, description, vocal, kind, replace);
    }

    // Draw & sing's canvas: whether the song rolls, set by the test.
    bool rolling = false;
    bool songRolling() const override { return rolling; }

    // The pad panels: every call recorded; hits also go to onPadHit (pad or note, velocity, whether a
    // drum) when set; the drum pads' claims as the processor keeps them.
    std::function<void (int, float, bool)> onPadHit;
    bool padsOpen = false;
    int padsClaim = 0;

    void openTrackPanel (TrackPanel kind, juce::Component&, std::unique_ptr<juce::Component>&, int track) override
    {
        calls.add ("openTrackPanel", (int) kind, track);
    }
    void hitPad (int pad, float velocity) override
    {
        calls.add ("hitPad", pad, velocity);
        if (onPadHit)
            onPadHit (pad, velocity, false);
    }
    void hitDrumPad (int note, float velocity) override
    {
        calls.add ("hitDrumPad", note, velocity);
        if (onPadHit)
            onPadHit (note, velocity, true);
    }
    int claimDrumPads() override
    {
        padsOpen = true;
        return ++padsClaim;
    }
    void releaseDrumPads (int token) override
    {
        if (token == padsClaim)
            padsOpen = false;
    }
    bool drumPadsOpen() const override { return padsOpen; }

    // The drag-out row's: its side is the workers' (the hand-off files come from exportFile by the
    // names "locatorsMidi", "flpMarkers", "cueWav" and "chordsAndBassMidi", on either thread).
    std::atomic<double> rate{ 0.0 };        // what preparedRate() gives
    std::atomic<double> cueWavRate{ -1.0 }; // the rate the last cueWav call was given
    sv::ui::ProcessorJobs& dragSide() override { return jobs; }

    // The grains page's drawing: the display words a test stores by hand.
    GrainsLive grainsDisplay;
    GrainsLive grainsLive() const override { return grainsDisplay; }

    // The voice page's version rows: the voices the test says the client recorded per job.
    std::map<juce::String, juce::String> jobVoices;
    juce::String voiceOfJob (const juce::String& job) const override
    {
        const auto found = jobVoices.find (job);
        return found != jobVoices.end() ? found->second : juce::String();
    }

    // Draw & sing's editing: the last beep's pitch and how many were asked for.
    int beepPitch = 0, beepCount = 0;
    void pitchBeep (int pitch) override
    {
        beepPitch = pitch;
        ++beepCount;
    }

    // Draw & sing's re-render: the section preview and the note preview as the processor got them
    // (the note preview's ask counted in beepCount).
    std::shared_ptr<juce::AudioBuffer<float>> sectionPreview, notePreview;
    std::int64_t sectionPreviewAt = -1;
    void playSectionPreview (std::shared_ptr<juce::AudioBuffer<float>> buffer, std::int64_t at) override
    {
        calls.add ("playSectionPreview", (double) at);
        sectionPreview = std::move (buffer);
        sectionPreviewAt = at;
    }

    // Draw & sing's following and sending: the guide list handed over last and how often, the loop
    // and quiet tracks as the processor's atomics hold them (writes recorded), the merge records kept.
    std::vector<GuideTone> guideNotes;
    int guideHandovers = 0;
    int loopTrack = -1, quietTrack = -1;
    std::map<juce::String, DrawnMerge> drawnMerges;
    void setGuideNotes (std::vector<GuideTone> notes) override
    {
        guideNotes = std::move (notes);
        ++guideHandovers;
    }
    int auditionLoopTrack() const override { return loopTrack; }
    int silencedTrack() const override { return quietTrack; }
    void setSilencedTrack (int track) override
    {
        calls.add ("setSilencedTrack", track);
        quietTrack = track;
    }
    void setDrawnMerge (const juce::String& token, DrawnMerge merge) override { drawnMerges[token] = std::move (merge); }

    // The auto-tune panel: each track's view from tuneOf (else the job's, else an empty one); every
    // setTune recorded with its settings and handed to onTune when set.
    std::function<sv::song::job::TuneView (int)> tuneOf;
    std::function<void (int, const sv::song::VocalTune&)> onTune;
    sv::song::job::TuneView tuneView (int track) const override
    {
        return tuneOf ? tuneOf (track) : job != nullptr ? job->tuneView (track) : sv::song::job::TuneView();
    }
    void setTune (int track, const sv::song::VocalTune& tune) override
    {
        calls.add ("setTune", track, tune.key, tune.scale, tune.speed, tune.humanize, tune.amount, tune.mask);
        if (onTune)
            onTune (track, tune);
    }

    // The collector of drawn melodies: the version keys it handled, the merges by token, and where
    // downloads go on when set (a real client in a test against the fake helper).
    std::set<juce::String> collectedKeys, requestedKeys;
    std::map<juce::String, sv::song::stack::DrawnMerge> merges;
    std::function<void (const juce::String&, int, const juce::File&)> onFetch;
    std::set<juce::String>& collectedVersions() override { return collectedKeys; }
    std::set<juce::String>& requestedVersions() override { return requestedKeys; }
    std::optional<sv::song::stack::DrawnMerge> drawnMerge (const juce::String& token) const override
    {
        const auto found = merges.find (token);
        return found != merges.end() ? std::optional (found->second) : std::nullopt;
    }
    void dropDrawnMerge (const juce::String& token) override
    {
        calls.add ("dropDrawnMerge", token);
        merges.erase (token);
    }

    // The vocal chain panel: the song's chain and the job's state the test sets, or the job's own
    // with job set; every chain heard (on player too when set) and every store, run at once (or kept
    // for the test while holdStores) with its done posted; the tap's rings and meters, or player's.
    sv::song::VocalChain songChain;
    ChainJobState chainJob;
    sv::StudioPlayer* player = nullptr;
    std::vector<std::pair<int, sv::song::VocalChain>> heardVocal;
    std::vector<ChainStore> stores;
    bool holdStores = false;
    std::vector<std::function<void()>> heldStores; // run them in order to let the stores go through
    std::array<float, vocalTapSize> ringLeft{}, ringRight{};
    int ringWrite = 0, tapOwner = -1, tapClaims = 0;
    ChainMeters meters;

    ChainJobState chainJobState() const override
    {
        if (job == nullptr)
            return chainJob;
        ChainJobState state;
        job->withLock (
            [&] (sv::song::EditArgs&, sv::song::job::Status& s)
            {
                state.version = s.chainVersion;
                state.editsPending = s.editsPending;
            });
        return state;
    }
    sv::song::VocalChain songVocalChain (int track) const override { return job != nullptr ? job->vocalChainOf (track) : songChain; }
    void hearVocalChain (int track, const sv::song::VocalChain& chain) override
    {
        heardVocal.emplace_back (track, chain);
        if (player != nullptr && track >= 0 && track < 16)
        {
            player->setChainParams (track, sv::song::paramsFrom (chain));
            player->mixes[(size_t) track].chainOn = chain.on;
        }
    }
    void storeVocalChain (ChainStore store, std::function<void (int)> done) override
    {
        auto run = [this, store, done = std::move (done)]
        {
            stores.push_back (store);
            int version = chainJob.version;
            if (job != nullptr)
                job->withOpenSong (
                    [&] (sv::song::Song& song, sv::song::job::Status& s)
                    {
                        const bool same = store.track >= 0 && store.track < (int) song.parts.size() &&
                                          juce::String (song.parts[(size_t) store.track].name) == store.part;
                        if (same && store.chain)
                            job->setVocalChain (store.track, *store.chain);
                        version = s.chainVersion;
                        if (same && store.analyse)
                            job->editTrack (store.track, sv::song::EditOp::vocalAnalysis);
                    });
            else if (store.chain)
                songChain = *store.chain;
            if (done)
                post ([done, version] { done (version); });
        };
        if (holdStores)
            heldStores.push_back (std::move (run));
        else
            run();
    }
    int claimTap (int track) override
    {
        tapOwner = track;
        if (player != nullptr)
            player->tapTrack = track;
        return ++tapClaims;
    }
    void releaseTap (int token) override
    {
        if (token != tapClaims)
            return;
        tapOwner = -1;
        if (player != nullptr)
            player->tapTrack = -1;
    }
    TapRings tapRings() const override
    {
        if (player != nullptr)
            return { player->tapLeft.data(), player->tapRight.data() };
        return { ringLeft.data(), ringRight.data() };
    }
    int tapWrite() const override { return player != nullptr ? player->tapWrite.load() : ringWrite; }
    ChainMeters chainMeters (int track) const override
    {
        if (player == nullptr)
            return meters;
        if (track < 0 || track >= 16)
            return {};
        const auto& chain = player->chainProcessor (track);
        return { chain.compressionMeter.load(), chain.deessMeter.load() };
    }

    // The voice cards' made voices: when set, each one the workers' side sends goes on there too.
    std::function<void (const juce::File&)> onMadeVoice;

    // The chop pads panel: the view each track gives (an invalid one without chopsOf), where chops
    // go (recorded either way), the sounds the chop pads hold and their claims as the processor keeps them.
    std::function<sv::song::job::ChopView (int)> chopsOf;
    std::function<void (int, std::vector<sv::song::ChopSlice>, std::vector<int>)> onChops;
    sv::ui::DrumKit chopSounds;
    int chopTrack = -1, chopClaim = 0;
    sv::song::job::ChopView chopView (int track) const override { return chopsOf ? chopsOf (track) : sv::song::job::ChopView{}; }
    void setChops (int track, std::vector<sv::song::ChopSlice> chops, std::vector<int> remap) override
    {
        calls.add ("setChops", track, (int) chops.size());
        if (onChops)
            onChops (track, std::move (chops), std::move (remap));
    }
    void setChopPads (sv::ui::DrumKit pads) override
    {
        calls.add ("setChopPads", (int) pads.size());
        chopSounds = std::move (pads);
    }
    int claimChopPads (int track) override
    {
        chopPads = true;
        chopTrack = track;
        return ++chopClaim;
    }
    void releaseChopPads (int token) override
    {
        if (token != chopClaim)
            return;
        chopPads = false;
        chopTrack = -1;
        chopSounds.clear();
    }

    // Draw & sing's melody recording: the note take's state and the keys it hands out (then emptied).
    bool noteTakeOn = false;
    std::vector<MelodyKey> keyRing;
    void startNoteTake() override
    {
        calls.add ("startNoteTake");
        noteTakeOn = true;
    }
    void stopNoteTake() override
    {
        calls.add ("stopNoteTake");
        noteTakeOn = false;
    }
    std::vector<MelodyKey> takeNoteKeys() override { return std::exchange (keyRing, {}); }

private:
    struct Jobs final : sv::ui::ProcessorJobs
    {
        explicit Jobs (FakePageContext& o) : owner (o) {}
        juce::File songFolder() override { return owner.folderOf ? owner.folderOf() : juce::File(); }
        juce::File fileToDrag (int track) override { return owner.dragFile ? owner.dragFile (track) : juce::File(); }
        void postToProcessor (std::function<void (sv::ui::ProcessorJobs&)> step) override
        {
            owner.post ([this, step = std::move (step)] { step (*this); });
        }
        void placeAudio (const juce::File& file, int track, int bar) override
        {
            owner.calls.add ("placeAudio", file, track, bar);
            if (owner.onPlaced)
                owner.onPlaced (file, track, bar);
        }
        void setMute (int track, bool on) override { owner.setTrackMute (track, on); }
        std::optional<sv::ui::DrumKitSource> drumKitSource (int track) override
        {
            return owner.kitSource ? owner.kitSource (track) : std::nullopt;
        }
        void storeKitGain (int track, float gain) override
        {
            if (owner.onKitGain)
                owner.onKitGain (track, gain);
        }
        void setDrumKit (sv::ui::DrumKit kit) override
        {
            if (owner.onKit)
                owner.onKit (std::move (kit));
        }

        // The export panel's worker.
        sv::song::job::Status songStatus() override { return owner.exportStatus ? owner.exportStatus() : sv::song::job::Status(); }
        bool masterOn() override { return owner.exportMasterOn; }
        juce::File masteredFile() override { return owner.exportFile ? owner.exportFile ("mastered") : juce::File(); }
        juce::File mixNowFile() override
        {
            return owner.mixFile ? owner.mixFile() : owner.exportFile ? owner.exportFile ("mixNow") : juce::File();
        }
        juce::File allMidi() override { return owner.exportFile ? owner.exportFile ("allMidi") : juce::File(); }

        // The grains page's recording.
        void addSungVocal (const juce::File& file, const juce::String& name, const juce::String& description, bool vocal,
                           const juce::String& kind, bool replace) override
        {
            owner.calls.add ("addSungVocal", file.getFileName(), name, description, vocal, kind, replace);
            if (owner.job != nullptr)
                owner.job->addSungVocal (file, name, description, vocal, kind, replace);
        }

        // The drag-out row.
        juce::File handOff (const juce::String& name) { return owner.exportFile ? owner.exportFile (name) : juce::File(); }
        juce::File locatorsMidi() override { return handOff ("locatorsMidi"); }
        juce::File flpMarkers() override { return handOff ("flpMarkers"); }
        juce::File cueWav (double sampleRate) override
        {
            owner.cueWavRate = sampleRate;
            return handOff ("cueWav");
        }
        juce::File chordsAndBassMidi() override { return handOff ("chordsAndBassMidi"); }
        double preparedRate() override { return owner.rate; }

        // Draw & sing's re-render.
        void playNotePreview (std::shared_ptr<juce::AudioBuffer<float>> buffer, int pitch) override
        {
            owner.calls.add ("playNotePreview", pitch);
            owner.notePreview = std::move (buffer);
            ++owner.beepCount;
        }
        void setDrawTakeFile (const juce::String& token, const juce::String& path) override { owner.drawTakes[token] = path; }

        // The voice cards' made voices: recorded as the context's own addVoice, then handed on.
        void addVoice (const juce::File& recording) override
        {
            owner.addVoice (recording);
            if (owner.onMadeVoice)
                owner.onMadeVoice (recording);
        }
        FakePageContext& owner;
    };

    template <typename Change> void slot (int track, Change change)
    {
        if (track >= 0 && track < 16)
            change (mixes[(size_t) track]);
    }

    Jobs jobs{ *this };
    std::atomic<int> workers{ 0 }; // counted workers still running
    juce::AudioProcessorValueTreeState& params;
    std::shared_ptr<bool> life = std::make_shared<bool> (true); // posted calls die with the fake
};
} // namespace svtest

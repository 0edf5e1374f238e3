#pragma once

// What a page may use of the editor and the processor, and nothing more: the poll's one status copy,
// the song job's named requests, the parameters, named processor operations, the settings, the voice
// helper, and a Navigator that moves the user between pages, the dock and the panels. The editor
// implements it (EditorContext); a test hands a page a fake. Pages hold a PageContext&, never the
// processor. Message thread unless a method says otherwise.

#include "audio/engine/SourceSound.h"
#include "audio/grains/GrainSettings.h"
#include "audio/grains/GrainSource.h"
#include "services/VoiceClient.h"
#include "song/job/EditArgs.h"
#include "song/job/EditOp.h"
#include "song/job/SongJobStatus.h"
#include "song/job/WriteRequest.h"
#include "song/library/Library.h"
#include "song/library/PackSources.h"
#include "song/model/Chords.h"
#include "song/model/PartKind.h"
#include "song/render/VocalStack.h"
#include "ui/pages/common/LiveSound.h"
#include "ui/pages/common/PageIds.h"
#include "ui/pages/common/PageValues.h"
#include "ui/pages/common/SoundLoad.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace sv::voice
{
struct Snapshot;
}

namespace sv::ui
{
class ProcessorControls;
class GridTransport;

/** What a counted worker may reach of the processor: valid for the worker's whole run and for the
    steps it posts, even after the editor closed. */
class ProcessorJobs
{
public:
    virtual ~ProcessorJobs() = default;

    /** The open song's folder; empty without one. Waits for the song job's lock: worker thread. */
    virtual juce::File songFolder() = 0;
    /** The file to drag out for track: its stem, or a print with its effects. Blocks. Worker thread. */
    virtual juce::File fileToDrag (int track) = 0;
    /** Runs step on the message thread while the processor lives (never once it has gone). Any thread. */
    virtual void postToProcessor (std::function<void (ProcessorJobs&)> step) = 0;
    /** Places an audio file at bar into track, or as a new track for -1 (on its own worker). Message thread. */
    virtual void placeAudio (const juce::File& file, int track, int bar) = 0;
    /** Switches track's (0-15) mute in the mix. Message thread. */
    virtual void setMute (int track, bool on) = 0;
    /** The song and track's stem, copied in one holding of the song job's lock; empty when track is
        not a part of the open song. Worker thread. */
    virtual std::optional<DrumKitSource> drumKitSource (int track) = 0;
    /** Stores the gain track's kit was scaled by, under the song job's lock. Worker thread. */
    virtual void storeKitGain (int track, float gain) = 0;
    /** The drum player takes kit and stops every voice; the old kit is freed here. Worker thread. */
    virtual void setDrumKit (DrumKit kit) = 0;

    // The export panel's worker.
    /** A copy of the song job's status. Worker thread. */
    virtual sv::song::job::Status songStatus() = 0;
    /** Whether the master is heard: a master preset chosen and the master switch on. Any thread. */
    virtual bool masterOn() = 0;
    /** The master for the current settings, made first when they changed; empty while off. Blocks. Worker thread. */
    virtual juce::File masteredFile() = 0;
    /** A bounce of the current mix (the rendered mix when none can be made). Blocks. Worker thread. */
    virtual juce::File mixNowFile() = 0;
    /** The song's MIDI file for a DAW, made when needed; empty when it can't be. Blocks. Worker thread. */
    virtual juce::File allMidi() = 0;
    // The grains page's recording, added to the song even once the page has gone.
    /** Queues file as a new track of the song (edit 30). Message thread. */
    virtual void addSungVocal (const juce::File& file, const juce::String& name, const juce::String& description, bool vocal,
                               const juce::String& kind, bool replace) = 0;
    // The drag-out row: the DAW hand-off files, made or reused (empty when they can't be), and the
    // rate the cue WAV follows. Block; any thread but the audio thread.
    virtual juce::File locatorsMidi() = 0;
    virtual juce::File flpMarkers() = 0;
    virtual juce::File cueWav (double sampleRate) = 0;
    virtual juce::File chordsAndBassMidi() = 0;
    /** The rate the processor was last prepared at (0 before). Any thread. */
    virtual double preparedRate() = 0;

    // Draw & sing's re-render: a note's piece heard once, and a baked take's file by its token.
    /** Plays buffer (48 kHz) once from its start, with a pitch-tone ask of pitch that is swallowed
        while it plays. Message thread. */
    virtual void playNotePreview (std::shared_ptr<juce::AudioBuffer<float>> buffer, int pitch) = 0;
    /** The take file of a Draw & sing token, kept by the processor. Message thread. */
    virtual void setDrawTakeFile (const juce::String& token, const juce::String& path) = 0;

    // The voice cards' made voices, sent even once the cards or the editor have gone.
    /** Queues recording on the voice helper's client as a new voice. Message thread. */
    virtual void addVoice (const juce::File& recording) = 0;
};

/** Where a page may send the user. Each call runs inside the gesture that asked. */
class Navigator
{
public:
    virtual ~Navigator() = default;

    virtual void showPage (Page page) = 0;
    virtual void showVocalTab (VocalTab tab) = 0;
    /** The studio with track open in the dock. */
    virtual void openTrackInStudio (int track) = 0;
    /** The dock on track's editor at its first view, the split moved to give it room. */
    virtual void openTrackInDock (int track) = 0;
    /** A click on a studio lane: track opens in the dock as it stands (a hidden dock comes back). */
    virtual void pickTrack (int track) = 0;
    /** The dock shows what the page, the dock's tab and the open track say. */
    virtual void showDock() = 0;
    /** The track open in the dock. */
    virtual int openTrack() const = 0;
    /** The master chain's effects in the dock, and whether they show. */
    virtual void openMasterEffects() = 0;
    virtual bool masterEffectsShown() const = 0;
    /** The grains page on track. */
    virtual void openTrackInGrains (int track) = 0;
    /** Whether the user folded the dock away under the split, and the dock unfolded again. */
    virtual bool dockFolded() const = 0;
    virtual void unfoldDock() = 0;
    /** The split moves up when the dock has too little room for the track editor (DockRules). */
    virtual void giveDockRoom() = 0;
    /** The editor lays its pages out again and repaints. */
    virtual void relayout() = 0;

    // Panels over the pages.
    virtual void openSources() = 0;
    virtual void openVocalChain (int track) = 0;
    virtual void openAiLayer (int firstSection, int sectionCount) = 0;
    virtual void openAiLayerForTrack (int track) = 0;
    /** The AI layer popup on the sections picked in the song view (what its own button does). */
    virtual void openAiLayerOnPicked() = 0;
    /** Draw & sing on the section a studio take names. */
    virtual void openDrawnTake (const juce::String& take) = 0;
    /** Draw & sing on a sung take: the file, the section, the words, where it starts and the voice. */
    virtual void openInDrawSing (const juce::File& take, int section, const juce::String& words, double seconds,
                                 const juce::String& voice) = 0;
    /** The export panel over the pages. */
    virtual void openExport() = 0;

    // The vocals hub.
    /** The component the panels over the pages go into (the editor); null when there is none. */
    virtual juce::Component* panelParent() = 0;

    // The pad panels: the opener of the panels over the editor.
    enum class TrackPanel
    {
        vocalChain,
        chopPads,
        autoTune,
        drumPads
    };
    /** Opens kind's panel for track over the editor (over owner's topmost ancestor outside one) into
        holder, a member of owner; the panel's close empties holder on a later turn of the message loop
        while owner lives. */
    virtual void openTrackPanel (TrackPanel kind, juce::Component& owner, std::unique_ptr<juce::Component>& holder, int track) = 0;
};

class PageContext
{
public:
    virtual ~PageContext() = default;

    //==============================================================================================
    // What the poll copied and the look.

    /** The status copy of the poll's newest tick (an empty status before the first). */
    virtual const sv::song::job::Status& status() const = 0;
    /** The theme the user picked (its index in sv::ui::theme). */
    virtual int themeIndex() const = 0;

    //==============================================================================================
    // The song job.

    /** Queues an edit of track (-1: the song) on the job; it runs on the job thread. */
    virtual void queueTrackEdit (int track, sv::song::EditOp op) = 0;
    /** The sample-source rows of the open song, read on a worker and handed to done on the message
        thread (never after the editor or the processor went). */
    virtual void readSourceRows (std::function<void (std::vector<sv::song::library::PackRow>)> done) = 0;
    /** The kind of track's part, read without copying the part; empty for no such track. */
    virtual std::optional<sv::song::PartKind> partKind (int track) const = 0;
    /** Hands the job a request to write a new song; it replaces one not yet taken up. */
    virtual void submitWrite (const sv::song::WriteRequest& request) = 0;
    /** Queues the song recorded again in order (the section view's new shape). */
    virtual void rearrange (std::vector<sv::song::arrange::Item> order) = 0;
    /** Queues a variation of section (hit harder, breakdown, build). */
    virtual void changeSection (int section, sv::song::job::VaryKind kind) = 0;
    /** The song player's length, position and play state (atomics, no lock). */
    virtual SongPlayhead songPlayhead() const = 0;

    //==============================================================================================
    // The processor: parameters, the prompt and named operations.

    virtual juce::AudioProcessorValueTreeState& parameters() = 0;
    virtual juce::String promptText() const = 0;
    virtual void setPromptText (const juce::String& text) = 0;
    /** Whether the last written prompt was the reference's description, left untouched. */
    virtual void setPromptIsSuggestion (bool suggestion) = 0;
    /** One whole copy of the weather a write takes: the live reading while "live" is on and one has
        arrived, else the manual-weather parameters'. */
    virtual sv::Weather currentWeather() const = 0;
    /** The host's tempo the audio callback last saw (0 when none). */
    virtual double hostTempo() const = 0;
    /** Runs call later on the message thread, unless the processor or the context has gone by then.
        Any thread. */
    virtual void post (std::function<void()> call) = 0;

    /** Stops what the voice and Draw & sing pages play with the song (the rendered version or take
        and the sung note), when either holds one. */
    virtual void stopPreviews() = 0;

    /** Adds effect to track's chain (sv::fx::masterTrack: the master's) and shows it in the dock. */
    virtual void addEffect (int track, const juce::String& effectId) = 0;
    /** The browser's double-click: effect on the chain the dock shows. */
    virtual void addEffectFromBrowser (const juce::String& effectId) = 0;
    /** Switches effect on or off for track 0-15 or the master (1000), heard at once and saved with the
        song when it has the track; nothing else moves. Other tracks and ids change nothing. */
    virtual void setEffect (int track, const juce::String& effectId, bool on) = 0;
    /** The grains sound as a new track of the song. */
    virtual void grainsToTrack() = 0;
    /** How the processor was built and loaded (standalone, VST3 ...), for texts that name the host. */
    virtual juce::AudioProcessor::WrapperType loadedAs() const = 0;
    /** The blurred picture of the editor a popup over it shows behind its card; invalid when it
        cannot be taken (no window, nothing painted yet). */
    virtual juce::Image popupBackdrop() = 0;
    /** Whether a grains sound is loaded. */
    virtual bool grainsSoundLoaded() const = 0;
    /** Sends a grains note on or off. */
    virtual void grainsNote (int note, float velocity, bool on) = 0;
    /** The live grain settings, edited in place (the automation mirror writes them too, on this
        thread); the synth sees them only through publishGrainSettings. */
    virtual sv::grains::Settings& grainSettings() = 0;
    /** Hands the grains synth a copy of the grain settings. */
    virtual void publishGrainSettings() = 0;

    //==============================================================================================
    // The studio's status line, the lanes of results on their way, its mix and its workers.

    virtual juce::String studioStatusText() const = 0;
    virtual std::vector<PendingLane> pendingLanes() const = 0;
    /** The collector's status line (Draw & sing shows it). */
    virtual juce::String autoAddStatus() const = 0;
    /** The file of the take a helper job (its token) sang for Draw & sing; empty when none. */
    virtual juce::String drawTakeFile (const juce::String& token) const = 0;

    /** Runs work on a worker the processor counts among its jobs (it waits for them as it goes), with
        what the worker may reach of the processor; false, with work not run, when none could start. */
    virtual bool launchCounted (std::function<void (ProcessorJobs&)> work) = 0;

    /** Track's (0-15) mix, and its atomics stored one by one; other tracks read as defaults and are
        not written. */
    virtual TrackMix trackMix (int track) const = 0;
    virtual void setTrackGain (int track, float dB) = 0;
    virtual void setTrackPan (int track, float pan) = 0;
    virtual void setTrackMute (int track, bool on) = 0;
    virtual void setTrackSolo (int track, bool on) = 0;
    /** The feel, and one of its sliders stored (0 pump, 1 bright, 2 sparse, 3 punch). */
    virtual Feel feel() const = 0;
    virtual void setFeel (int slider, float value) = 0;
    virtual void setAutoMix (bool on) = 0;
    virtual StudioLive studioLive() const = 0;
    /** Track's (0-15) output peaks since they were last taken; zero for other tracks. */
    virtual OutputPeaks takeTrackPeaks (int track) = 0;
    /** Whether effect id is on for track (0-15) or the master (1000). */
    virtual bool effectOn (int track, const juce::String& id) const = 0;

    //==============================================================================================
    // The studio header: the takes and the master.

    /** Opens take (an index into the song's takes) unless it is the open song. */
    virtual void openTake (int take) = 0;
    /** Runs work on a worker with the song's take folders as the job holds them then, and done after
        it on the message thread (dropped when the editor or the processor went); false, with neither
        run, when no worker could start. */
    virtual bool readTakeFolders (std::function<void (const juce::Array<juce::File>& folders)> work, std::function<void()> done) = 0;
    /** Queues the edit that gives track the part of take ("mix takes"). */
    virtual void queueTrackFromTake (int track, int take, int part) = 0;

    virtual MasterState masterState() const = 0;
    /** Masters for preset 0-4 on a worker; below 0 switches mastering off. False, with nothing
        started, for a target chosen without an open song or while a master is being made. */
    virtual bool startMaster (int preset) = 0;
    /** Switches between hearing the master and the mix before it. */
    virtual void toggleMasterCompare() = 0;
    virtual OutputPeaks takeOutputPeaks() = 0;

    //==============================================================================================
    // The sound page.

    /** What the widgets that hold the processor (ui/widgets/processor) reach it through. */
    virtual ProcessorControls& controls() = 0;
    /** The input's peak since it was last taken (the sound page's input meter). */
    virtual float takeInputPeak() = 0;
    virtual VoiceCaptureState voiceCapture() const = 0;

    //==============================================================================================
    // Settings and the voice helper.

    virtual juce::var setting (const juce::String& key, const juce::var& fallback) const = 0;
    virtual void setSetting (const juce::String& key, const juce::var& value) = 0;
    /** Whether the voice features are offered. */
    virtual bool voiceOn() const = 0;
    /** Whether the voice helper application runs on this machine (Apple Silicon). */
    virtual bool voiceHelperRuns() const = 0;
    /** Asks the voice helper's client to poll the helper (it starts its thread when needed). */
    virtual void wakeVoiceHelper() = 0;
    /** Copies the helper's snapshot into copy when its counter is not seen; seen follows. */
    virtual bool copyVoiceSnapshot (sv::voice::Snapshot& copy, int& seen) = 0;

    virtual Navigator& navigator() = 0;

    //==============================================================================================
    // The track editor's grids.

    /** The track as the track editor sees it: its notes, the song's sections and bars, the title. */
    virtual sv::song::job::PartView partView (int track) const = 0;
    /** Hands the track's edited notes to the song job, which renders them on its thread. */
    virtual void setNotes (int track, std::vector<sv::song::Note> notes) = 0;
    /** The transport and the drum player as the grids' audition loop drives them. */
    virtual GridTransport& gridTransport() = 0;
    /** What the dock shows of drum track: swaps, voices with effects and the last swap's notice. */
    virtual DrumTrackState drumTrackState (int track) const = 0;
    /** Plays a drum note on the drum player now. */
    virtual void auditionDrum (int note, float velocity) = 0;
    /** A drum note from the computer keys: played now and kept as a pad hit by the next block. */
    virtual void playDrumKey (int note, float velocity) = 0;
    /** The pad hits the processor kept since the last call, oldest first. */
    virtual std::vector<PadHit> takePadHits() = 0;
    /** MIDI notes play track's drums while this is called at least every 800 ms; off hands them
        back when track still holds them. */
    virtual void routeDrumInput (int track, bool on) = 0;
    /** Whether the chop pads take every note (their panel is open). */
    virtual bool chopPadsTakeNotes() const = 0;
    /** Queues a swap of note's sound in track's kit for the previous (-1) or next (+1) one. */
    virtual void swapDrumSound (int track, int note, int direction) = 0;
    /** Stores the drums' feel amount and queues it for track, replacing any feel still queued. */
    virtual void setDrumFeel (int track, float amount) = 0;

    //==============================================================================================
    // The sound page's instruments. Files are read and prepared on workers counted in the
    // processor's jobs and published in posted calls; done and told run after that on the message
    // thread while the processor lives, even when the page has gone (they check it themselves).

    /** A copy of the song job's library. */
    virtual sv::song::Library libraryCopy() const = 0;
    /** Those of packs (source kind, pack) switched on, each switch read once under one holding of
        the song job's lock. */
    virtual std::set<std::pair<int, juce::String>> packsOn (const std::set<std::pair<int, juce::String>>& packs) const = 0;
    /** What the sampler and the live instrument's own sample play. */
    virtual InstrumentState instruments() const = 0;
    /** Reads and prepares request's file on a worker and publishes it, unless a newer call on calls
        started first; a sampler sound (a one-shot, or chops that loaded) then sets "keymode" to Play
        before done runs (for a failed read too). */
    virtual void loadSound (SoundRequest request, const LoadCalls& calls, std::function<void (const SoundLoaded&)> done) = 0;
    /** The sampler off: the live instrument plays again. */
    virtual void samplerOff() = 0;
    /** Whether the processor has an audio input to record from. */
    virtual bool hasAudioInput() const = 0;
    /** The voice recorder starts from empty, and stops (its take kept until the next start). */
    virtual void startVoiceCapture() = 0;
    virtual void stopVoiceCapture() = 0;
    /** A copy of the stopped recorder's first count samples; null when it holds none. */
    virtual std::shared_ptr<juce::AudioBuffer<float>> copyVoiceTake (int count) = 0;
    /** Judges, saves and chops take on a worker and puts the chops on the sampler unless a newer call
        on calls started first; told gets the sentence for the page. */
    virtual void chopVoiceTake (VoiceTake take, const LoadCalls& calls, std::function<void (const juce::String&)> told) = 0;

    //==============================================================================================
    // Draw & sing: the song folder its state file lives in, and the take files it restores.

    /** The open song's folder; empty without one (a short hold of the song job's lock). */
    virtual juce::File songFolder() const = 0;
    /** Records path as the take file of a Draw & sing token, as drawTakeFile gives it back. */
    virtual void setDrawTakeFile (const juce::String& token, const juce::String& path) = 0;

    //==============================================================================================
    // The grains page: its sound sources, the host's changes and its leaving.

    /** Reads file on a worker as the grains sound (with tempo as its tempo when above 0) and gives it
        to the synth unless a newer call on calls started first; done gets whether it loaded, on the
        message thread while the processor lives (for a failed read too). */
    virtual void loadGrainSound (const juce::File& file, double tempo, const LoadCalls& calls, std::function<void (bool)> done) = 0;
    /** Up to limit paths of usable library samples whose name or pack hold the text's words, best first. */
    virtual juce::StringArray librarySearch (const juce::String& text, int limit) = 0;
    /** The host-automation mirror's change counter: it moves when a host change reached the settings. */
    virtual int automationChangeCount() const = 0;
    /** Whether the grains synth plays the keys because the grains page shows (the page clears it as it goes). */
    virtual void setGrainsPageShown (bool shown) = 0;

    //==============================================================================================
    // The vocals hub.

    /** Queues a chop hook cut from file, as a new track of the song. */
    virtual void addChopHookFrom (const juce::File& file) = 0;
    /** Queues file tuned to the song's key (hard: snapped to its notes), as a new track. */
    virtual void addTunedVocal (const juce::File& file, bool hard) = 0;

    //==============================================================================================
    // The layer popup.

    /** Stores the edit's arguments with store and queues (track, op) on the song job in one holding
        of its lock, so the job never takes the edit before its arguments are in place. */
    virtual void queueEditWith (int track, sv::song::EditOp op, std::function<void (sv::song::EditArgs&)> store) = 0;

    //==============================================================================================
    // The sample-sources panel and the sound page's grain view.

    /** Switches packs (source kind, pack) on or off with one rewrite of "sources.json" on a counted
        worker, then reads the rows again and hands them to done on the message thread (never after
        the editor or the processor went). */
    virtual void switchPacks (std::vector<std::pair<int, juce::String>> packs, bool on,
                              std::function<void (std::vector<sv::song::library::PackRow>)> done) = 0;
    /** The live instrument's and the sampler's state for the grain view. */
    virtual LiveSoundState liveSoundState() const = 0;
    /** A copy of the sampler's overview, taken under its peaks lock. */
    virtual std::vector<float> samplerPeaks() const = 0;
    /** The sound the live instrument plays for sound (17: the newest user sound when longer than
        2048 samples, else bank sound 0); null while the built-in bank is being made. */
    virtual std::shared_ptr<const sv::SourceSound> liveSound (int sound) const = 0;

    //==============================================================================================
    // The voice chip and the voice cards.

    /** Queues recording on the voice helper's client as a new voice; its thread uploads it. */
    virtual void addVoice (const juce::File& recording) = 0;

    //==============================================================================================
    // The piano roll: notes heard in the open track's own sound.

    /** Plays pitch on track's sound (its synth when it holds that track, else the drum pads); seconds
        above 0 ends it after that long. */
    virtual void trackNote (int track, int pitch, float velocity, double seconds) = 0;
    /** Ends a note trackNote started on track's sound. */
    virtual void endTrackNote (int track, int pitch) = 0;
    /** Loads track's sound for its notes on a counted worker. */
    virtual void loadTrackSound (int track) = 0;

    //==============================================================================================
    // The effects rack: a track's (0-15) or the master's (1000) mix row and chain.

    /** A mix row as the rack shows it (the master's fxBypass is its chain's bypass). */
    struct RackMix
    {
        float gain = 0.0f, pan = 0.0f, tone = 0.0f; // dB, -1..+1, -1..+1
        float warmth = 0.0f, nostalgia = 0.0f, chorus = 0.0f, space = 0.0f, echo = 0.0f;
        bool printFx = false, dragDry = false, fxBypass = false, chainOn = false;
    };
    enum class MixAmount
    {
        gain,
        pan,
        tone,
        warmth,
        nostalgia,
        chorus,
        space,
        echo
    };
    enum class MixSwitch
    {
        printFx,
        dragDry,
        fxBypass
    };

    /** Track's mix row read from its atomics; other tracks read as defaults. */
    virtual RackMix rackMix (int track) const = 0;
    /** One field of track's row stored (atomic); other tracks change nothing. The master's fxBypass
        bypasses its chain, heard at once and kept with the plug-in state. */
    virtual void setMixAmount (int track, MixAmount amount, float value) = 0;
    virtual void setMixSwitch (int track, MixSwitch which, bool on) = 0;
    /** Track's chain as it plays: the master's, a pending one, else the song's (the default without). */
    virtual sv::song::VocalChain currentChain (int track) const = 0;
    /** Chain heard at once on track, the song untouched. */
    virtual void hearChain (int track, const sv::song::VocalChain& chain) = 0;
    /** Chain taken for good: the master's, or saved in the song (the pending chain then cleared);
        false when the song has no such track, the chain staying pending. */
    virtual bool commitChain (int track, const sv::song::VocalChain& chain) = 0;

    //==============================================================================================
    // The studio's editing: the song job's clip edits and direct setters, the mix slots, the takes'
    // arming and the transport's play head and loop (atomics).

    virtual void silenceTicks (int track, std::vector<std::pair<int, int>> ranges, bool silence) = 0;
    virtual void moveClip (int track, int clipStart, int clipEnd, double newStart, bool copy) = 0;
    virtual void copyBars (int track, int sourceStart, int sourceBars, int targetStart, int targetBars) = 0;
    virtual void duplicateTrack (int track) = 0;
    virtual void setSplit (int track, int tick, bool on) = 0;
    virtual void setGroup (const std::vector<int>& tracks, const juce::String& name) = 0;
    virtual void setLocked (int track, bool locked) = 0;
    virtual void setColour (int track, std::uint32_t argb) = 0;
    /** Renames at once under the job's lock and saves; false when nothing changed. */
    virtual bool renameTrack (int track, const juce::String& name) = 0;
    virtual bool renameGroup (const juce::String& oldName, const juce::String& newName) = 0;
    /** The mix slots below track move up one (before the track is removed). */
    virtual void removeTrackMix (int track) = 0;
    /** Arms track for an audio take; false with the processor's sentence (maybe empty) in message. */
    virtual bool armRecord (int track, juce::String& message) = 0;
    virtual void disarmRecord() = 0;
    /** The track MIDI input plays (-1: none); a track's sound is loaded for it on a worker. */
    virtual void setMidiTrack (int track) = 0;
    /** The play-from position, both current positions and the stop's return point (song samples). */
    virtual void seekSong (double samples) = 0;
    /** The loop region (song samples) and whether it loops. */
    virtual void setSongLoop (double start, double end, bool on) = 0;

    //==============================================================================================
    // The write page's song menu and storage panel.

    /** The folder songs, settings and "sample-folders.txt" live in. */
    virtual juce::File appFolder() const = 0;
    /** Walks the sample library's folders again on the song job. */
    virtual void rescanLibrary() = 0;
    /** Opens the saved song in folder, unless it is the open one. */
    virtual void openSong (const juce::File& folder) = 0;
    /** Renames the open song and its folder (the job cleans and shortens the name). */
    virtual void renameSong (const juce::String& name) = 0;
    /** Analyses recording as the reference a write learns the feel of. */
    virtual void submitReference (const juce::File& recording) = 0;
    /** Forgets the loaded reference. */
    virtual void clearReference() = 0;
    /** Whether this runs on an Apple Silicon Mac. */
    virtual bool appleSilicon() const = 0;

    //==============================================================================================
    // The grains page's presets and its hand-over to the song.

    /** The app folder's "Grains presets" (it may not exist). */
    virtual juce::File grainPresetFolder() const = 0;
    /** The grains synth's sound; null while none is loaded. */
    virtual sv::grains::SourcePtr grainSound() const = 0;
    /** Queues a new MIDI track of sound (-2: the grains, playing samplePath with grainSettingsPath's
        settings text) named text; the job queues nothing when the song has no track or 16. */
    virtual void addMidiTrack (int sound, const juce::String& text, const juce::String& samplePath,
                               const juce::String& grainSettingsPath) = 0;

    //==============================================================================================
    // The track editor dock: the open track's rating and the processor's running background jobs.

    /** Track's rating in the taste record: above 0 loved, below 0 not wanted, 0 unrated or no track. */
    virtual int ratingOf (int track) const = 0;
    /** How many counted background jobs run now (kit and sound loads, exports, prints). */
    virtual int backgroundJobs() const = 0;

    //==============================================================================================
    // The voice page: the take heard with the song and the helper's jobs.

    /** Whether a song-synced preview (a take or version heard with the song) is held. */
    virtual bool songPreviewHeld() const = 0;
    /** Plays buffer (stereo, 48 kHz, its first sample at the song's start) with the song, which plays
        from song sample from. */
    virtual void playWithSong (std::shared_ptr<juce::AudioBuffer<float>> buffer, double from) = 0;
    /** Stops the song where it is. */
    virtual void stopSong() = 0;
    /** Queues a download of version (1-9) of helper job into target; other ids and versions do nothing. */
    virtual void fetchVoiceVersion (const juce::String& job, int version, const juce::File& target) = 0;
    /** Queues a cancel of helper job. */
    virtual void cancelVoiceJob (const juce::String& job) = 0;

    //==============================================================================================
    // Draw & sing's section switch and play section: the section preview (cleared under the lock
    // the audio side only tries), the quiet track, the guide tone and the transport (atomics).

    /** Drops the section preview the page plays in place of its drawn track: its start back to 0 and
        its buffer released; the note preview plays on. */
    virtual void dropSectionPreview() = 0;
    /** No track is kept quiet for the section preview any more, unless a track editor's audition
        loop plays (it owns that track then). */
    virtual void releaseSilencedTrack() = 0;
    /** Whether the guide melody plays with the song. */
    virtual void setGuideTone (bool on) = 0;
    /** Plays the song on the built-in transport from song sample (48 kHz). */
    virtual void playSongFrom (double samples) = 0;

    //==============================================================================================
    // The voice page's create request: the queueing, and the two calls the voice client's thread
    // runs long after (they hold the processor, never the page).

    /** The open song with its parts and the chords worked out from its stems. */
    struct VoiceSong
    {
        bool open = false;
        sv::song::Song song;
        std::vector<sv::song::chords::Chord> chords;
    };
    /** Queues request on the voice helper's client; its thread sends it. */
    virtual void createVoice (sv::voice::Client::Request request) = 0;
    /** A call rendering sections index to index + count - 1 into a file for the helper (empty on
        failure); it blocks, on any thread. */
    virtual std::function<juce::File()> voiceSectionRenderer (int index, int count) = 0;
    /** A call copying the open song for the melody writer; it blocks, on any thread. */
    virtual std::function<VoiceSong()> voiceSongReader() = 0;

    //==============================================================================================
    // The studio's add menu: an empty audio track to record into.

    /** Queues file as a new track named "vocal (" + name + ")" (edit 30); none when file is missing. */
    virtual void addSungVocal (const juce::File& file, const juce::String& name, const juce::String& description, bool vocal,
                               const juce::String& kind, bool replace) = 0;

    //==============================================================================================
    // Draw & sing's canvas: its playhead shows whenever the song rolls.

    /** Whether the song rolled in the last block, on the built-in transport or the host's (atomic). */
    virtual bool songRolling() const = 0;

    //==============================================================================================
    // The pad panels: hits played now and kept as pad hits by the next block, and the drum pads'
    // open flag, claimed by a panel and released only while the claim is still the newest.

    /** Plays chop pad pad (0-15) on the chop pads. */
    virtual void hitPad (int pad, float velocity) = 0;
    /** Plays a drum note on the drum pads. */
    virtual void hitDrumPad (int note, float velocity) = 0;
    /** Marks the drum pads panel open (the track editor then leaves the pad hits to it); the token
        given back releases it. */
    virtual int claimDrumPads() = 0;
    /** Marks it closed, unless a later claim holds it. */
    virtual void releaseDrumPads (int token) = 0;
    virtual bool drumPadsOpen() const = 0;

    //==============================================================================================
    // The drag-out row.

    /** The processor's side for a drag's start on the message thread, which waits for its files. */
    virtual ProcessorJobs& dragSide() = 0;

    //==============================================================================================
    // The grains page's drawing: the live synth's display words.

    struct GrainsLive
    {
        static constexpr int slots = 96; // the synth's display slots

        static constexpr std::array<float, slots> idle()
        {
            std::array<float, slots> a{};
            for (auto& p : a)
                p = -1.0f;
            return a;
        }

        std::array<float, slots> grainPos = idle(); // fraction of the sound; negative while the slot is idle
        std::array<float, slots> grainLevel{};
        int liveGrains = 0, currentStep = -1, lastNote = -1, heldNotes = 0;
        float peak = 0.0f;
    };
    /** The live grains synth's display words, as the audio thread stored them last (no lock). */
    virtual GrainsLive grainsLive() const = 0;

    //==============================================================================================
    // The voice page's version rows: the voice a helper job was asked for.

    /** The voice the create request of job asked for, read under the voice client's lock; empty when
        the client recorded none. */
    virtual juce::String voiceOfJob (const juce::String& job) const = 0;

    //==============================================================================================
    // Draw & sing's editing: a drawn or grabbed note's pitch heard at once.

    /** A short pitch tone of pitch (MIDI); the last ask wins (atomics). */
    virtual void pitchBeep (int pitch) = 0;

    //==============================================================================================
    // Draw & sing's re-render of a sung take: heard with the song in place of the drawn track.

    /** Plays buffer (stereo, 48 kHz) with the song, its first sample at song sample at; the transport
        is left as it is. */
    virtual void playSectionPreview (std::shared_ptr<juce::AudioBuffer<float>> buffer, std::int64_t at) = 0;

    //==============================================================================================
    // Draw & sing's following and sending: the guide melody, the drawn track kept quiet while its
    // re-render plays, and a partly re-sung section's merge record for the collector.

    /** One guide note, seconds on the song's time line. */
    struct GuideTone
    {
        double start = 0.0, end = 0.0;
        int pitch = 60;
    };
    /** The earlier take's re-render, where the section starts (seconds) and the windows (seconds
        from the section's start) in which the new singing replaces it. */
    using DrawnMerge = sv::song::stack::DrawnMerge;
    /** Replaces the guide melody the song plays with; the old list is freed after the swap. */
    virtual void setGuideNotes (std::vector<GuideTone> notes) = 0;
    /** The track whose audition loop plays, negative while none does (atomic). */
    virtual int auditionLoopTrack() const = 0;
    /** The song track kept quiet for a preview, -1 none, and its setter (atomic). */
    virtual int silencedTrack() const = 0;
    virtual void setSilencedTrack (int track) = 0;
    /** Keeps merge under a helper job's token; entries are never removed. */
    virtual void setDrawnMerge (const juce::String& token, DrawnMerge merge) = 0;

    //==============================================================================================
    // The auto-tune panel: a tuned vocal's settings as the song holds them, and the changed ones sent.

    /** Track's tuning, its part's name and whether its untuned take exists (a short hold of the song
        job's lock); an empty view for no such track. */
    virtual sv::song::job::TuneView tuneView (int track) const = 0;
    /** Stores tune for track and queues its re-tuning, replacing one still queued for that track. */
    virtual void setTune (int track, const sv::song::VocalTune& tune) = 0;

    //==============================================================================================
    // The collector of drawn melodies: the version keys it handled, kept with the processor so an
    // editor opened again adds nothing twice, and the merges Draw & sing left by job token.

    /** Version keys ("job/version") handed to a fitting worker, and those asked of the helper. */
    virtual std::set<juce::String>& collectedVersions() = 0;
    virtual std::set<juce::String>& requestedVersions() = 0;
    /** A copy of token's merge record; empty when there is none. */
    virtual std::optional<sv::song::stack::DrawnMerge> drawnMerge (const juce::String& token) const = 0;
    /** Forgets token's merge record once its job's versions are all collected. */
    virtual void dropDrawnMerge (const juce::String& token) = 0;

    //==============================================================================================
    // The vocal chain panel: the song's chain and the job's chain version, stores on one ordered
    // worker, the stem player's tap and a track's chain meters.

    /** The song job's chain version and whether it holds an edit queued or running, read under its lock. */
    struct ChainJobState
    {
        int version = 0;
        bool editsPending = false;
    };
    virtual ChainJobState chainJobState() const = 0;
    /** Track's chain as the song holds it (the default chain without a song or such a track), copied
        under the job's lock. */
    virtual sv::song::VocalChain songVocalChain (int track) const = 0;
    /** Chain heard at once on track (0-15) and, while it differs from the song's, held as its pending
        chain, which the housekeeping then leaves to the panel's own store; other tracks change nothing. */
    virtual void hearVocalChain (int track, const sv::song::VocalChain& chain) = 0;
    /** One store of the panel's: chain (when set) saved into track while the track still holds the
        part named part, then the vocal analysis queued when analyse is set. */
    struct ChainStore
    {
        int track = -1;
        juce::String part;
        std::optional<sv::song::VocalChain> chain;
        bool analyse = false;
    };
    /** Runs store on a counted worker after every earlier store (one at a time, in order); done, when
        set, gets the chain version the store left on the message thread while the processor lives. */
    virtual void storeVocalChain (ChainStore store, std::function<void (int version)> done) = 0;
    /** Points the stem player's tap at track; only the token given back releases it. */
    virtual int claimTap (int track) = 0;
    /** The tap goes back to no track, unless a later claim holds it. */
    virtual void releaseTap (int token) = 0;
    /** The tap's two rings of vocalTapSize floats, written on the audio thread (read only before
        tapWrite), and the next position written, published once per block (atomic). */
    static constexpr int vocalTapSize = 8192;
    struct TapRings
    {
        const float* left = nullptr;
        const float* right = nullptr;
    };
    virtual TapRings tapRings() const = 0;
    virtual int tapWrite() const = 0;
    /** Track's (0-15) compressor and de-esser reduction in dB (0 or below; atomics); zero elsewhere. */
    struct ChainMeters
    {
        float compressor = 0.0f, deesser = 0.0f;
    };
    virtual ChainMeters chainMeters (int track) const = 0;

    //==============================================================================================
    // The chop pads panel: a vocal's chops as the song holds them, their edit, the chop pads' sounds
    // and their hold on the MIDI notes.

    /** Track as the chop pads see it; invalid unless it is a vocal with a file. */
    virtual sv::song::job::ChopView chopView (int track) const = 0;
    /** Hands track's chops to the song job with remap (old chop to new, -1 removed) in place of a
        chops edit still queued for it. */
    virtual void setChops (int track, std::vector<sv::song::ChopSlice> chops, std::vector<int> remap) = 0;
    /** The chop pads play these sounds (pad 0-15 to a 48 kHz stereo buffer), every voice stopped;
        the old ones are freed here. */
    virtual void setChopPads (DrumKit pads) = 0;
    /** Every MIDI note plays the chop pads of track from now on; the token given back releases them. */
    virtual int claimChopPads (int track) = 0;
    /** The notes go back and the chop pads fall silent, unless a later claim holds them. */
    virtual void releaseChopPads (int token) = 0;

    //==============================================================================================
    // Draw & sing's melody recording: the note take of the MIDI keys (its input audio goes through
    // the voice recorder above).

    /** One key of the note take: samples since its start, the note, velocity 0..1, on or off. */
    struct MelodyKey
    {
        std::int64_t time = 0;
        int note = 60;
        float velocity = 0.0f;
        bool on = false;
    };
    /** The note take starts from empty (the audio side resets its clock first), or stops. */
    virtual void startNoteTake() = 0;
    virtual void stopNoteTake() = 0;
    /** The keys the note take holds since its start, oldest first, taken out of its ring. */
    virtual std::vector<MelodyKey> takeNoteKeys() = 0;
};
} // namespace sv::ui

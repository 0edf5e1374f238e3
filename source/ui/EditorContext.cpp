/*
 * Joins the interface's pages to the editor and the processor, mostly by forwarding a call to the
 * part that owns the matter. The sample-source rows, the take folders and work given to
 * launchCounted run on counted workers instead, and their results come back through
 * postToProcessor. Work given to launchCounted gets a ProcessorSide, which holds the processor and
 * knows nothing of the editor. Calls that open pages or panels mostly run inside sv::ui::guarded
 * under a name. The methods that only change layout values need relayout after them to show.
 */
#include "ui/EditorContext.h"

#include "plugin/EffectChains.h"
#include "plugin/ProcessorWorkers.h"
#include "song/files/AppFolder.h"
#include "song/files/GrainPresetFiles.h"
#include "ui/Backdrop.h"
#include "ui/EditorSettings.h"
#include "ui/Guarded.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/SoundLoadWorker.h"
#include "ui/VoiceFeatures.h"
#include "ui/pages/effects/EffectsRules.h"
#include "ui/pages/studio/ColourGrid.h"
#include "ui/pages/studio/DockRules.h"
#include "ui/pages/track/NoteGridRules.h"
#include "ui/pages/voice/VoiceRows.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace
{
/** The sample-source rows read on a counted worker (after first, when given) and handed to done on
    the message thread, unless the editor closed in between: the rows read "sources.json" and walk
    the library, so the message thread never waits for the disk or the job's lock. */
void sourceRowsOnWorker (SkyvendaleEditor& editor, SkyvendaleProcessor& processor, std::function<void (SkyvendaleProcessor&)> first,
                         std::function<void (std::vector<sv::song::library::PackRow>)> done)
{
    // The editor can close while the worker runs, so it is carried as a SafePointer, made here and
    // tested only in the step posted back. The processor goes along as a plain reference, so it
    // has to outlive the worker.
    juce::Component::SafePointer<SkyvendaleEditor> self (&editor);
    auto& owner = processor;
    sv::plugin::launchCounted (processor,
                               [&owner, self, first = std::move (first), done = std::move (done)]
                               {
                                   // Runs before the rows are read, so a change made in first
                                   // already shows in the rows handed to done. readSourceRows
                                   // passes an empty function here, which is skipped.
                                   if (first)
                                       first (owner);
                                   auto rows = owner.songWork.packRows (owner.song);
                                   // The rows are moved into the posted step to save a copy. done
                                   // is copied because the captures of a lambda that isn't mutable
                                   // are const.
                                   sv::plugin::postToProcessor (owner,
                                                                [self, done, rows = std::move (rows)] (SkyvendaleProcessor&)
                                                                {
                                                                    sv::ui::guarded ("the sample sources",
                                                                                     [&]
                                                                                     {
                                                                                         // done usually belongs to a page of the editor, so
                                                                                         // it is dropped together with its rows once the
                                                                                         // editor has gone.
                                                                                         if (self != nullptr)
                                                                                             done (rows);
                                                                                     });
                                                                });
                               });
}
} // namespace

EditorContext::EditorContext (SkyvendaleEditor& e, SkyvendaleProcessor& p) : editor (e), processor (p), grids (p)
{
    // Only the variable's presence counts, not what it holds.
    if (std::getenv ("SV_DEMO_SCRIPT") != nullptr)
        addDemoWords();
}

//==================================================================================================
// What the poll copied and the look.

const sv::song::job::Status& EditorContext::status() const
{
    // A reference into the editor's own copy, not a fresh read of the job. Its content changes
    // when the copy is next replaced, so a caller that must hold on to a value across polls has to
    // copy it.
    return editor.polled;
}

int EditorContext::themeIndex() const
{
    return processor.theme.load();
}

//==================================================================================================
// The song job.

void EditorContext::queueTrackEdit (int track, sv::song::EditOp op)
{
    processor.song.editTrack (track, op);
}

void EditorContext::readSourceRows (std::function<void (std::vector<sv::song::library::PackRow>)> done)
{
    // The empty braces mean there is no step before the read; switchPacks uses the same path with
    // one.
    sourceRowsOnWorker (editor, processor, {}, std::move (done));
}

std::optional<sv::song::PartKind> EditorContext::partKind (int track) const
{
    return processor.song.partKind (track);
}

void EditorContext::submitWrite (const sv::song::WriteRequest& request)
{
    processor.song.submitWrite (request);
}

void EditorContext::rearrange (std::vector<sv::song::arrange::Item> order)
{
    processor.song.rearrange (std::move (order));
}

void EditorContext::changeSection (int section, sv::song::job::VaryKind kind)
{
    processor.song.changeSection (section, kind);
}

sv::ui::SongPlayhead EditorContext::songPlayhead() const
{
    const auto& transport = processor.songTransport;
    return { (double) transport.length(), transport.playPosition(), transport.isPlaying() };
}

//==================================================================================================
// The processor.

juce::AudioProcessorValueTreeState& EditorContext::parameters()
{
    return processor.parameters;
}

juce::String EditorContext::promptText() const
{
    return processor.promptText();
}

void EditorContext::setPromptText (const juce::String& text)
{
    processor.setPromptText (text);
}

void EditorContext::setPromptIsSuggestion (bool suggestion)
{
    processor.setPromptIsSuggestion (suggestion);
}

sv::Weather EditorContext::currentWeather() const
{
    return processor.currentWeather();
}

double EditorContext::hostTempo() const
{
    return processor.songTransport.hostTempo();
}

// Queues call for a later turn of the message loop, even when the caller is already on the message
// thread. The call is dropped silently if the processor or the editor goes first, so nothing may
// depend on it having run.
void EditorContext::post (std::function<void()> call)
{
    // A plug-in or an editor closed with the call still queued: its life token has gone.
    juce::MessageManager::callAsync (
        [call = std::move (call), processorLife = std::weak_ptr<bool> (processor.alive), editorLife = std::weak_ptr<bool> (life)]
        {
            // The processor is tested twice: its token may be gone, or it may still be held
            // somewhere with its value already false. For the editor's token only existence
            // counts. Locking keeps the flag itself alive while it is read.
            const auto held = processorLife.lock();
            if (held && *held && !editorLife.expired())
                call();
        });
}

void EditorContext::stopPreviews()
{
    processor.previews.stop();
}

void EditorContext::addEffect (int track, const juce::String& effectId)
{
    sv::ui::guarded ("addFx", [&] { editor.dock.addFx (track, effectId); });
}

void EditorContext::addEffectFromBrowser (const juce::String& effectId)
{
    sv::ui::guarded ("addEffectFromBrowser", [&] { editor.dock.addEffectFromBrowser (effectId); });
}

// Changes the processor's effects directly, without going through the dock as addEffect does. An
// effect is named by its id on that track, for adding and removing alike.
void EditorContext::setEffect (int track, const juce::String& effectId, bool on)
{
    if (on)
        sv::fx::add (processor, track, effectId);
    else
        sv::fx::remove (processor, track, effectId);
}

void EditorContext::grainsToTrack()
{
    sv::ui::guarded ("grainsToTrack", [&] { editor.grainsPage.addAsMidiTrack(); });
}

juce::AudioProcessor::WrapperType EditorContext::loadedAs() const
{
    return processor.loadedAs;
}

juce::Image EditorContext::popupBackdrop()
{
    // Renders the whole editor again on each call, as nothing is kept between calls. A 1200 x 800
    // editor is snapped at 300 x 200 and ends as a 26 x 17 image, which the popup has to stretch.
    // An editor without a size gives an invalid image.
    return sv::ui::backdropOf (editor).third;
}

bool EditorContext::grainsSoundLoaded() const
{
    return processor.sounds.hasGrainSound();
}

void EditorContext::grainsNote (int note, float velocity, bool on)
{
    processor.sounds.grainSynth().queueNote (note, velocity, on);
}

// Hands out the stored settings themselves, so a caller edits them in place. The edits are passed
// to the synth by publishGrainSettings, which has to follow them.
sv::grains::Settings& EditorContext::grainSettings()
{
    return processor.sounds.grainSettings();
}

void EditorContext::publishGrainSettings()
{
    // Sends the complete settings rather than single values, so several edits can be made first
    // and published together.
    processor.sounds.grainSynth().setSettings (processor.sounds.grainSettings());
}

//==================================================================================================
// The studio's status line and the lanes on their way.

juce::String EditorContext::studioStatusText() const
{
    // Runs inside the studio's paint: the poll's status copy, never the job's lock.
    sv::ui::dock::StatusInputs in;
    in.collectorText = editor.drawSing.autoAdd.status;
    // Either kind of take counts as recording, the same test as in studioLive, so the status line
    // and the live state agree.
    in.recording = processor.takes.recordingMode() || processor.takes.recordingAudio();
    in.message = editor.studioMessage.text;
    // flashStudioMessage stored the unsigned counter in an int, and this cast restores it: a
    // stored -5 is 4294967291 again. It has to match the type of now below, which comes from the
    // same counter.
    in.messageAt = (juce::uint32) editor.studioMessage.at;
    in.notice = editor.polled.note;
    in.noticeAt = editor.polled.noteTime;
    in.now = juce::Time::getMillisecondCounter();
    return sv::ui::dock::statusLine (in);
}

std::vector<sv::ui::PendingLane> EditorContext::pendingLanes() const
{
    // Built as a separate list, so the caller can keep it while the pending entries change.
    std::vector<sv::ui::PendingLane> lanes;
    lanes.reserve (editor.drawSing.autoAdd.pending.size());
    for (const auto& entry : editor.drawSing.autoAdd.pending)
        lanes.push_back ({ entry.start, entry.length, entry.label });
    return lanes;
}

juce::String EditorContext::autoAddStatus() const
{
    return editor.drawSing.autoAdd.status;
}

juce::String EditorContext::drawTakeFile (const juce::String& token) const
{
    const auto& takes = processor.takes.drawTakes();
    // Looked up with find because the index operator would add an entry for an unknown token. Such
    // a token gives a default string instead.
    const auto found = takes.find (token);
    return found != takes.end() ? found->second : juce::String();
}

namespace
{
/** The processor's side of a counted worker: holds the processor alone, never the editor. */
class ProcessorSide final : public sv::ui::ProcessorJobs
{
public:
    explicit ProcessorSide (SkyvendaleProcessor& p) : processor (p) {}

    // With no song open the answer is a default File, so a caller has to test for that before it
    // builds paths on it.
    juce::File songFolder() override { return processor.song.getStatus().songOpen ? processor.song.songFolder() : juce::File(); }
    juce::File fileToDrag (int track) override { return processor.mastering.fileToDrag (track); }
    void postToProcessor (std::function<void (sv::ui::ProcessorJobs&)> step) override
    {
        sv::plugin::postToProcessor (processor,
                                     [step = std::move (step)] (SkyvendaleProcessor& p)
                                     {
                                         // A new side is made for the posted step, as the one that
                                         // posted it may be a local of launchCounted that has gone
                                         // by the time the step runs. Only the step is captured,
                                         // never this.
                                         ProcessorSide side (p);
                                         step (side);
                                     });
    }
    void placeAudio (const juce::File& file, int track, int bar) override { processor.placeAudio (file, track, bar); }
    void setMute (int track, bool on) override { processor.player.setTrackMute (track, on); }
    std::optional<sv::ui::DrumKitSource> drumKitSource (int track) override
    {
        // No copy means there is nothing to build a kit from, and the caller gets nullopt.
        // Otherwise the song part is moved out of the copy, which isn't used again afterwards.
        auto copied = processor.song.songWithStem (track);
        if (!copied)
            return std::nullopt;
        return sv::ui::DrumKitSource{ std::move (copied->first), copied->second };
    }
    void storeKitGain (int track, float gain) override { processor.song.setKitGain (track, gain); }
    void setDrumKit (sv::ui::DrumKit kit) override { processor.pads.drums().setSamples (std::move (kit)); }

    // The export panel's worker and the effects rack's drag-out.
    sv::song::job::Status songStatus() override { return processor.song.getStatus(); }
    // Both parts are needed: a preset below 0 means none is set, and with one set the comparison
    // switch may still be off.
    bool masterOn() override { return processor.mastering.preset() >= 0 && processor.mastering.isOn(); }
    juce::File masteredFile() override { return processor.mastering.masteredFile(); }
    juce::File mixNowFile() override { return processor.mastering.mixNowFile(); }
    juce::File allMidi() override { return processor.song.allMidi(); }

    // The grains page's recording.
    void addSungVocal (const juce::File& file, const juce::String& name, const juce::String& description, bool vocal,
                       const juce::String& kind, bool replace) override
    {
        processor.song.addSungVocal (file, name, description, vocal, kind, replace);
    }

    // The drag-out row.
    juce::File locatorsMidi() override { return processor.song.locatorsMidi(); }
    juce::File flpMarkers() override { return processor.song.flpMarkers(); }
    juce::File cueWav (double sampleRate) override { return processor.song.cueWav (sampleRate); }
    juce::File chordsAndBassMidi() override { return processor.song.chordsAndBassMidi(); }
    double preparedRate() override { return processor.preparedRate(); }

    // Draw & sing's re-render.
    void playNotePreview (std::shared_ptr<juce::AudioBuffer<float>> buffer, int pitch) override
    {
        processor.previews.playNote (std::move (buffer));
        processor.previews.beep (pitch); // counted as seen while the piece plays
    }
    // Adds the token or overwrites its earlier path, so the latest render wins. The map lives in
    // the processor, which is where drawTakeFile looks the token up.
    void setDrawTakeFile (const juce::String& token, const juce::String& path) override { processor.takes.drawTakes()[token] = path; }

    // The voice cards' made voices.
    void addVoice (const juce::File& recording) override { processor.voice.addVoice (recording); }

private:
    SkyvendaleProcessor& processor;
};
} // namespace

// Runs work on a counted worker and passes on the launch's own bool. The work must not touch
// components: whatever belongs on the message thread goes through the side's postToProcessor.
bool EditorContext::launchCounted (std::function<void (sv::ui::ProcessorJobs&)> work)
{
    auto& owner = processor;
    return sv::plugin::launchCounted (processor,
                                      [&owner, work = std::move (work)]
                                      {
                                          // Lives only as long as this call of work, so work must
                                          // not keep a pointer or reference to it for later.
                                          ProcessorSide side (owner);
                                          work (side);
                                      });
}

sv::ui::TrackMix EditorContext::trackMix (int track) const
{
    const auto mix = processor.player.stripMix (track);
    return { mix.gain, mix.pan, mix.mute, mix.solo };
}

void EditorContext::setTrackGain (int track, float dB)
{
    processor.player.setTrackGain (track, dB);
}

void EditorContext::setTrackPan (int track, float pan)
{
    processor.player.setTrackPan (track, pan);
}

void EditorContext::setTrackMute (int track, bool on)
{
    processor.player.setTrackMute (track, on);
}

void EditorContext::setTrackSolo (int track, bool on)
{
    processor.player.setTrackSolo (track, on);
}

sv::ui::Feel EditorContext::feel() const
{
    const auto& player = processor.player;
    // Filled by position, so the order here has to stay that of the fields of Feel. The first four
    // follow the same order as the sliders in setFeel.
    return { player.pump.load(), player.feelBright.load(), player.feelSparse.load(), player.feelPunch.load(), player.autoMix.load() };
}

void EditorContext::setFeel (int slider, float value)
{
    using Amount = sv::StudioPlayer::FeelAmount;
    constexpr Amount amounts[] = { Amount::pump, Amount::bright, Amount::sparse, Amount::punch }; // the sliders' order
    // An index outside the table is ignored: slider 2 sets sparse, while -1 and 4 change nothing.
    // A new slider needs its entry in the table at the matching place.
    if (slider >= 0 && slider < (int) std::size (amounts))
        processor.player.setFeel (amounts[slider], value);
}

void EditorContext::setAutoMix (bool on)
{
    processor.player.setAutoMix (on);
}

sv::ui::StudioLive EditorContext::studioLive() const
{
    // Gathers the loop, the playhead, the takes and the master gain in one value, read directly
    // from the processor and not from the polled status.
    const auto& transport = processor.songTransport;
    sv::ui::StudioLive live;
    live.loopStart = transport.loopRegionStart();
    live.loopEnd = transport.loopRegionEnd();
    live.loopOn = transport.loopRegionOn();
    live.playPosition = transport.playPosition();
    live.playing = transport.isPlaying();
    live.songLength = transport.length();
    live.midiTrack = processor.takes.midiTrack();
    live.recordTrack = processor.takes.audioTrack();
    live.recording = processor.takes.recordingMode() || processor.takes.recordingAudio();
    live.masterGain = processor.mastering.bus().gain.load();
    return live;
}

sv::ui::OutputPeaks EditorContext::takeTrackPeaks (int track)
{
    const auto [left, right] = processor.player.takeTrackPeaks (track);
    return { left, right };
}

bool EditorContext::effectOn (int track, const juce::String& id) const
{
    return sv::fx::isOn (processor, track, id);
}

//==================================================================================================
// The studio header: the takes and the master.

void EditorContext::openTake (int take)
{
    sv::ui::guarded ("a take button", [&] { processor.song.submitOpenTake (take); });
}

bool EditorContext::readTakeFolders (std::function<void (const juce::Array<juce::File>& folders)> work, std::function<void()> done)
{
    // The take folders are read on the worker; done is handed back unless the editor closed in between.
    juce::Component::SafePointer<SkyvendaleEditor> self (&editor);
    auto& owner = processor;
    return sv::ui::guardedOr ("mix takes", false,
                              [&]
                              {
                                  return sv::plugin::launchCounted (
                                      processor,
                                      [&owner, self, work = std::move (work), done = std::move (done)]
                                      {
                                          try
                                          {
                                              // The folders are passed by reference from the
                                              // status obtained for this call, so work must copy
                                              // what it wants to keep after returning.
                                              work (owner.song.getStatus().takes);
                                          }
                                          catch (...) // out of memory: nothing read, and the button works again
                                          {
                                          }
                                          // Posted after a failed read as well, so done is still
                                          // called if the editor is open. It must therefore cope
                                          // with whatever work left behind, including nothing.
                                          sv::plugin::postToProcessor (owner,
                                                                       [self, done] (SkyvendaleProcessor&)
                                                                       {
                                                                           sv::ui::guarded ("mix takes",
                                                                                            [&]
                                                                                            {
                                                                                                if (self != nullptr)
                                                                                                    done();
                                                                                            });
                                                                       });
                                      });
                              });
}

void EditorContext::queueTrackFromTake (int track, int take, int part)
{
    sv::ui::guarded ("mix takes",
                     [&]
                     {
                         // The edit is named by its op and its details are filled in by the
                         // lambda. take and part are captured by value, and only slots 1 and 2 of
                         // takeArgs are written here.
                         processor.song.editWith (track, sv::song::EditOp::trackFromTake,
                                                  [take, part] (sv::song::EditArgs& a)
                                                  {
                                                      a.takeArgs[1] = take;
                                                      a.takeArgs[2] = part;
                                                  });
                     });
}

// Collects what the header shows of the master. While the master is busy, or with no preset,
// report stays at its default, so it has to be read together with busy and preset.
sv::ui::MasterState EditorContext::masterState() const
{
    const auto& mastering = processor.mastering;
    sv::ui::MasterState state;
    state.preset = mastering.preset();
    state.busy = mastering.isBusy();
    state.after = mastering.isOn();
    // Shared with the mastering worker, never with the audio thread: read only when it shows.
    if (!state.busy && state.preset >= 0)
        state.report = mastering.report();
    state.resets = processor.housekeeping.newSongs();
    return state;
}

bool EditorContext::startMaster (int preset)
{
    return sv::ui::guardedOr ("the master choice", true, [&] { return processor.mastering.start (preset); });
}

void EditorContext::toggleMasterCompare()
{
    // Flips the flag that masterState reports as after. The chosen preset stays, so the comparison
    // can be switched back and forth without starting the master again.
    processor.mastering.setOn (!processor.mastering.isOn());
}

sv::ui::OutputPeaks EditorContext::takeOutputPeaks()
{
    const auto peaks = processor.mastering.takeOutputPeaks();
    return { peaks.left, peaks.right };
}

//==================================================================================================
// The sound page.

sv::ui::ProcessorControls& EditorContext::controls()
{
    return editor.controls;
}

float EditorContext::takeInputPeak()
{
    return processor.takes.takeInputPeak();
}

sv::ui::VoiceCaptureState EditorContext::voiceCapture() const
{
    return { processor.takes.voiceCaptureOn(), processor.takes.voiceCaptureLength(), processor.takes.voiceCaptureRate() };
}

//==================================================================================================
// Settings and the voice helper.

juce::var EditorContext::setting (const juce::String& key, const juce::var& fallback) const
{
    return sv::ui::settings::get (key, fallback);
}

void EditorContext::setSetting (const juce::String& key, const juce::var& value)
{
    sv::ui::settings::set (key, value);
}

bool EditorContext::voiceOn() const
{
    return editor.voiceOn();
}

bool EditorContext::voiceHelperRuns() const
{
    // Answers from the kind of machine alone. It doesn't say whether the helper is running at this
    // moment.
    return sv::ui::appleSilicon();
}

void EditorContext::wakeVoiceHelper()
{
    // Only when polling is off or its thread is not running: once on, the client polls at its own
    // pace, and a wake every tick would make it ask the helper 30 times a second.
    auto& client = processor.voice;
    if (!client.pollWanted.load() || !client.isThreadRunning())
        client.setPollWanted (true);
}

// Copies the snapshot only when its counter differs from the caller's seen. With seen at 4 and the
// counter at 4 it returns false and leaves copy alone; at 6 it copies, sets seen to 6 and returns
// true, and 5 is simply missed. Each caller keeps its own seen, so several can follow the same
// snapshot.
bool EditorContext::copyVoiceSnapshot (sv::voice::Snapshot& copy, int& seen)
{
    auto& client = processor.voice;
    // Held over both the comparison and the copy, so the counter and the content belong to the
    // same snapshot. It is released on either return.
    const std::lock_guard<std::mutex> guard (client.lock);
    if (client.snapshot.counter == seen)
        return false;
    copy = client.snapshot;
    seen = copy.counter;
    return true;
}

//==================================================================================================
// The navigator.

void EditorContext::showPage (sv::ui::Page page)
{
    sv::ui::guarded ("setPage", [&] { editor.setPage (page); });
}

void EditorContext::showVocalTab (sv::ui::VocalTab tab)
{
    sv::ui::guarded ("showVocalTab",
                     [&]
                     {
                         // Set before the page switch, so setPage already runs with the wanted
                         // tab.
                         editor.vocals.tab = tab;
                         editor.setPage (sv::ui::Page::vocals);
                     });
}

void EditorContext::openTrackInStudio (int track)
{
    sv::ui::guarded ("openTrackInStudio",
                     [&]
                     {
                         // Selected first, so the track is already chosen when setPage runs.
                         editor.dock.trackEditor.select (track);
                         editor.setPage (sv::ui::Page::studio);
                     });
}

void EditorContext::openTrackInDock (int track)
{
    sv::ui::guarded ("openTrackEditor", [&] { editor.dock.openTrackEditor (track); });
}

void EditorContext::pickTrack (int track)
{
    sv::ui::guarded ("studioTrackClicked", [&] { editor.dock.studioTrackClicked (track); });
}

void EditorContext::showDock()
{
    sv::ui::guarded ("showDock", [&] { editor.showDock(); });
}

int EditorContext::openTrack() const
{
    return editor.dock.trackEditor.track;
}

void EditorContext::openMasterEffects()
{
    sv::ui::guarded ("openMasterEffects", [&] { editor.dock.openMasterEffects(); });
}

bool EditorContext::masterEffectsShown() const
{
    return sv::ui::guardedOr ("masterDockShown", false, [&] { return editor.dock.masterDockShown(); });
}

void EditorContext::openTrackInGrains (int track)
{
    sv::ui::guarded ("openTrackInGrains",
                     [&]
                     {
                         // Loaded before the switch, so setPage runs with the track already handed
                         // to the grains page.
                         editor.grainsPage.loadTrack (track);
                         editor.setPage (sv::ui::Page::grains);
                     });
}

bool EditorContext::dockFolded() const
{
    return editor.splitter.dockHidden;
}

void EditorContext::unfoldDock()
{
    // Only clears the flag; nothing moves until relayout is called.
    editor.splitter.dockHidden = false;
}

void EditorContext::giveDockRoom()
{
    // The rule gets the editor's height and the present split and returns both values anew. They
    // are stored together, because userSized describes the split it came with. Like unfoldDock,
    // this needs relayout afterwards.
    const auto split = sv::ui::dock::splitForTrackEditor (editor.getHeight(), { editor.splitter.studioSplit, editor.splitter.userSized });
    editor.splitter.studioSplit = split.studioSplit;
    editor.splitter.userSized = split.userSized;
}

void EditorContext::relayout()
{
    // Called directly because JUCE calls resized only when the size changes, and here it is the
    // flags or the split that changed. The repaint then covers the whole editor, including areas
    // no child occupies.
    editor.resized();
    editor.repaint();
}

void EditorContext::openSources()
{
    sv::ui::guarded ("refreshSourceRows", [&] { editor.dock.refreshSourceRows(); });
}

void EditorContext::openVocalChain (int track)
{
    sv::ui::guarded ("openVocalChain", [&] { editor.dock.openVocalChain (track); });
}

void EditorContext::openAiLayer (int firstSection, int sectionCount)
{
    sv::ui::guarded ("openAiLayer", [&] { editor.write.openAiLayer (firstSection, sectionCount); });
}

void EditorContext::openAiLayerForTrack (int track)
{
    sv::ui::guarded ("aiLayerForTrack", [&] { editor.write.aiLayerForTrack (track); });
}

void EditorContext::openAiLayerOnPicked()
{
    sv::ui::guarded ("AI layer",
                     [&]
                     {
                         // Goes the way a click on the button would, so both share one handler.
                         // The test is needed because calling an empty std::function throws. The
                         // handler is called directly, so the button's enabled state isn't
                         // consulted here.
                         if (editor.write.songView.aiLayerButton.onClick)
                             editor.write.songView.aiLayerButton.onClick();
                     });
}

void EditorContext::openDrawnTake (const juce::String& take)
{
    sv::ui::guarded ("drawSingSection",
                     [&]
                     {
                         // The page is brought up first, then the take is shown on it.
                         // openInDrawSing keeps the same order.
                         showVocalTab (sv::ui::VocalTab::drawSing);
                         editor.drawSing.showSection (take);
                     });
}

void EditorContext::openInDrawSing (const juce::File& take, int section, const juce::String& words, double seconds,
                                    const juce::String& voice)
{
    sv::ui::guarded ("addDrawnTake",
                     [&]
                     {
                         showVocalTab (sv::ui::VocalTab::drawSing);
                         // Hands over the recording with the section, words, length and voice it
                         // belongs to, after the tab has been switched.
                         editor.drawSing.useRecording (take, section, words, seconds, voice);
                     });
}

void EditorContext::openExport()
{
    sv::ui::guarded ("openExport", [&] { editor.handOff.openExport(); });
}

//==================================================================================================
// The track editor's grids.

sv::song::job::PartView EditorContext::partView (int track) const
{
    return processor.song.partView (track);
}

void EditorContext::setNotes (int track, std::vector<sv::song::Note> notes)
{
    processor.song.setNotes (track, std::move (notes));
}

sv::ui::DrumTrackState EditorContext::drumTrackState (int track) const
{
    // Not const, so that the list of voices can be moved into the result instead of copied.
    auto view = processor.song.drumView (track);
    return { view.canSwap, std::move (view.voicesWithFx), view.swappedIn, view.swapCount };
}

void EditorContext::auditionDrum (int note, float velocity)
{
    // Goes straight to the drum samples, whereas playDrumKey goes through the pads as a hit.
    processor.pads.drums().audition (note, velocity, 0.0);
}

void EditorContext::playDrumKey (int note, float velocity)
{
    processor.pads.hitDrumPad (note, velocity);
}

std::vector<sv::ui::PadHit> EditorContext::takePadHits()
{
    std::vector<sv::ui::PadHit> hits;
    // Each hit is copied field by field into the interface's own type, so the pages needn't know
    // the processor's.
    for (const auto& hit : processor.pads.takePadHits())
        hits.push_back ({ hit.pad, hit.velocity, hit.beat, hit.playing });
    return hits;
}

void EditorContext::routeDrumInput (int track, bool on)
{
    auto& pads = processor.pads;
    // Switching on takes the pads over from whichever track had them. A negative track with on set
    // doesn't pass this test, so it can't claim them.
    if (on && track >= 0)
    {
        pads.setPadTrack (track);
        pads.panelTicked();
    }
    else if (pads.padTrack() == track)
    {
        // Reached only when the given track holds the pads. With track 3 holding them, switching
        // off track 5 changes nothing and switching off track 3 frees them with -1, so a late
        // switch-off can't take them from another track.
        pads.setPadTrack (-1);
    }
}

bool EditorContext::chopPadsTakeNotes() const
{
    // A track number of 0 or more means a track has the chop pads; a negative one means none has.
    return processor.pads.chopTrack() >= 0;
}

void EditorContext::swapDrumSound (int track, int note, int direction)
{
    // The lambda refers to this call's parameters, so it is valid only while editWith runs and
    // must not be stored.
    processor.song.editWith (track, sv::song::EditOp::drumSwap,
                             [&] (sv::song::EditArgs& args) {
                                 // The direction is reduced to one step either way: -3 becomes -1,
                                 // while 0 and 5 both become 1. The entry is keyed by track, so a
                                 // second swap for the same track in these arguments would replace
                                 // the first.
                                 args.drumSwaps[track] = { note, direction < 0 ? -1 : 1 };
                             });
}

void EditorContext::setDrumFeel (int track, float amount)
{
    processor.song.setDrumFeel (track, amount);
}

//==================================================================================================
// The sample-sources panel and the grain view.

void EditorContext::switchPacks (std::vector<std::pair<int, juce::String>> packs, bool on,
                                 std::function<void (std::vector<sv::song::library::PackRow>)> done)
{
    // The switch and the re-reading are one job on the same worker, so done receives rows that
    // already reflect the change. packs is moved into the step because the caller's list may be
    // gone before the worker gets to it.
    sourceRowsOnWorker (
        editor, processor, [packs = std::move (packs), on] (SkyvendaleProcessor& p) { p.songWork.setPacksOn (p.song, packs, on); },
        std::move (done));
}

sv::ui::LiveSoundState EditorContext::liveSoundState() const
{
    sv::ui::LiveSoundState state;
    state.playing = processor.engine.shownState.playing.load();
    state.sound = processor.engine.shownState.sound.load();
    state.samplerOn = processor.sounds.samplerIsOn();
    // A single number that is cheap to read often, while samplerPeaks returns the whole vector by
    // value.
    state.samplerPeaksVersion = processor.sounds.samplerOverviewVersion();
    return state;
}

std::vector<float> EditorContext::samplerPeaks() const
{
    return processor.sounds.samplerOverview();
}

std::shared_ptr<const sv::SourceSound> EditorContext::liveSound (int sound) const
{
    // The shared pointer keeps the sound alive while the caller holds it, even if the processor
    // moves on to another. It is const, so a view can draw from it but not change it.
    return processor.sounds.liveSound (sound);
}

//==================================================================================================
// The drag-out row.

sv::ui::ProcessorJobs& EditorContext::dragSide()
{
    // Made on first use and then kept, so the returned reference stays good as long as this
    // context does. The test has no lock, so calls must stay on one thread.
    if (dragJobs == nullptr)
        dragJobs = std::make_unique<ProcessorSide> (processor);
    return *dragJobs;
}

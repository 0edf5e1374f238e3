// The page context's operations that single pages asked for: the sound page's instruments, Draw &
// sing, the vocals hub, the layer popup, the voice chip, the piano roll, the effects rack, the studio's
// editing, the song menu, the grains presets, the track editor dock and the voice page.

#include "ui/EditorContext.h"

#include "plugin/EffectChains.h"
#include "plugin/ProcessorWorkers.h"
#include "song/analysis/SongChords.h"
#include "song/files/AppFolder.h"
#include "song/files/GrainPresetFiles.h"
#include "song/render/ChainParams.h"
#include "ui/Backdrop.h"
#include "ui/EditorSettings.h"
#include "ui/Guarded.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/SoundLoadWorker.h"
#include "ui/VoiceFeatures.h"
#include "ui/pages/effects/EffectsRules.h"
#include "ui/pages/pads/ChopPanel.h"
#include "ui/pages/pads/DrumPadPanel.h"
#include "ui/pages/pads/PanelOpener.h"
#include "ui/pages/studio/DockRules.h"
#include "ui/pages/track/NoteGridRules.h"
#include "ui/pages/vocals/TunePanel.h"
#include "ui/pages/vocals/VocalPanel.h"
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <mutex>

//==================================================================================================
// The sound page's instruments.

sv::song::Library EditorContext::libraryCopy() const
{
    // The page gets its own copy by value, so it can filter and keep the rows without holding on
    // to the library that songWork looks after.
    return processor.songWork.libraryCopy (processor.song);
}

std::set<std::pair<int, juce::String>> EditorContext::packsOn (const std::set<std::pair<int, juce::String>>& packs) const
{
    // Each switch is read once; the menu is filtered and built after.
    return processor.songWork.packsOn (processor.song, packs);
}

// Builds the state from separate readings of the sampler and the user's sample. The two are
// independent: both can be reported at once, and the page decides what to show.
sv::ui::InstrumentState EditorContext::instruments() const
{
    sv::ui::InstrumentState state;
    state.samplerOn = processor.sounds.samplerIsOn();
    // The name and info are asked for only while the sampler is on. When it is off they stay at
    // the defaults of InstrumentState, so no sampler text goes to the page beside a false
    // samplerOn.
    if (state.samplerOn)
    {
        const auto sampler = processor.sounds.samplerStatus();
        state.samplerName = sampler.name;
        state.samplerInfo = sampler.info;
    }
    const auto sample = processor.sounds.userSample();
    // The path decides whether a sample counts as loaded, not its name: a sample with an empty
    // name but a path still shows as loaded.
    state.sampleLoaded = sample.path.isNotEmpty();
    state.sampleName = sample.name;
    state.sampleInfo = sample.info;
    return state;
}

// Hands the load to a worker and wraps the caller's done in a step that may switch the key mode
// first. The wrapper captures the processor and not this context, because the context goes with
// the editor while a load may still be running.
void EditorContext::loadSound (sv::ui::SoundRequest request, const sv::ui::LoadCalls& calls,
                               std::function<void (const sv::ui::SoundLoaded&)> done)
{
    // Play follows a sampler sound even when the editor has closed before it loaded.
    sv::ui::loadSoundOnWorker (processor, std::move (request), calls,
                               [&p = processor, done = std::move (done)] (const sv::ui::SoundLoaded& result)
                               {
                                   // A sampler instrument switches the key mode whatever
                                   // result.loaded says, vocal chops only after a successful load.
                                   // Every other kind leaves the mode alone. The switch comes
                                   // before done, so the caller's code already runs with the new
                                   // mode.
                                   if (result.kind == sv::ui::SoundKind::samplerInstrument ||
                                       (result.kind == sv::ui::SoundKind::vocalChops && result.loaded))
                                       sv::ui::keyModeToPlay (p);
                                   // An empty std::function throws when called, so a caller that
                                   // wants no answer may pass none.
                                   if (done)
                                       done (result);
                               });
}

void EditorContext::samplerOff()
{
    processor.sounds.samplerOff();
}

bool EditorContext::hasAudioInput() const
{
    // Asks for the channels the processor has now, so the answer follows the bus layout the host
    // has set and can differ between two calls.
    return processor.getTotalNumInputChannels() > 0;
}

void EditorContext::startVoiceCapture()
{
    processor.takes.startVoiceCapture();
}

void EditorContext::stopVoiceCapture()
{
    processor.takes.stopVoiceCapture();
}

// Copies the first count samples of the capture into a buffer of the caller's own, so that the
// next capture can reuse the processor's buffer. Call stopVoiceCapture first. Null means that
// there is nothing to copy; a count of zero or less gives a buffer with channels but no samples,
// so callers check the length as well.
std::shared_ptr<juce::AudioBuffer<float>> EditorContext::copyVoiceTake (int count)
{
    // Read only after the capture's flag went off, so the audio side no longer writes it.
    const auto& buffer = processor.takes.voiceCapture();
    // The cleared flag of a JUCE buffer stays set until something asks for write access, so it
    // marks a capture that took in no audio. A buffer without channels was never sized.
    if (buffer.hasBeenCleared() || buffer.getNumChannels() < 1)
        return nullptr;
    // Keeps the copy inside the capture: with 48000 samples in the buffer, a count of 60000 gives
    // 48000, a count of 20000 gives 20000 and a count of -5 gives 0.
    const int kept = juce::jlimit (0, buffer.getNumSamples(), count);
    auto take = std::make_shared<juce::AudioBuffer<float>> (buffer.getNumChannels(), kept);
    for (int c = 0; c < take->getNumChannels(); ++c)
        take->copyFrom (c, 0, buffer, c, 0, kept);
    return take;
}

void EditorContext::chopVoiceTake (sv::ui::VoiceTake take, const sv::ui::LoadCalls& calls, std::function<void (const juce::String&)> told)
{
    // The worker is told whether this runs as the standalone app. That is read here, at the call,
    // and passed on as a plain bool.
    sv::ui::chopTakeOnWorker (processor, std::move (take), processor.loadedAs == juce::AudioProcessor::wrapperType_Standalone, calls,
                              std::move (told));
}

//==================================================================================================
// Draw & sing.

juce::File EditorContext::songFolder() const
{
    // With no song open the answer is a default File, which has an empty path. Open or not comes
    // from the editor's polled state and not from a fresh question to the processor, so this
    // agrees with what the pages last drew.
    return editor.polled.songOpen ? processor.song.songFolder() : juce::File();
}

void EditorContext::setDrawTakeFile (const juce::String& token, const juce::String& path)
{
    // A token seen before has its path replaced. The list is kept by the processor's takes, so it
    // is still there when the editor is closed and opened again. The demo word drawnAdded also
    // reads it: an empty list means that no drawn take was recorded.
    processor.takes.drawTakes()[token] = path;
}

// The same worker as loadSound, with the request filled in here and the result cut down to its
// loaded flag. It goes to the worker directly and not through loadSound, as a grains sound is not
// one of the kinds that switch the key mode.
void EditorContext::loadGrainSound (const juce::File& file, double tempo, const sv::ui::LoadCalls& calls, std::function<void (bool)> done)
{
    sv::ui::SoundRequest request;
    request.kind = sv::ui::SoundKind::grainsSound;
    request.file = file;
    request.tempo = tempo;
    sv::ui::loadSoundOnWorker (processor, std::move (request), calls,
                               [done = std::move (done)] (const sv::ui::SoundLoaded& result)
                               {
                                   if (done)
                                       done (result.loaded);
                               });
}

juce::StringArray EditorContext::librarySearch (const juce::String& text, int limit)
{
    return processor.songWork.librarySearch (processor.song, text, limit);
}

int EditorContext::automationChangeCount() const
{
    return processor.automation.changeCount.load();
}

void EditorContext::setGrainsPageShown (bool shown)
{
    processor.sounds.setGrainsPageShown (shown);
}

// The vocals hub.

juce::Component* EditorContext::panelParent()
{
    // Lent, not given: the editor keeps ownership, and a panel placed on it must be gone before
    // the editor is.
    return &editor;
}

void EditorContext::addChopHookFrom (const juce::File& file)
{
    processor.song.addChopHookFrom (file);
}

void EditorContext::addTunedVocal (const juce::File& file, bool hard)
{
    processor.song.addTunedVocal (file, hard);
}

//==================================================================================================
// The layer popup.

void EditorContext::queueEditWith (int track, sv::song::EditOp op, std::function<void (sv::song::EditArgs&)> store)
{
    processor.song.editWith (track, op, store);
}

//==================================================================================================
// The voice chip and the voice cards.

void EditorContext::addVoice (const juce::File& recording)
{
    processor.voice.addVoice (recording);
}

//==================================================================================================
// The piano roll.

void EditorContext::trackNote (int track, int pitch, float velocity, double seconds)
{
    // Notes start through the pads but end through the sounds, see endTrackNote. Track and pitch
    // are what the two calls share, so the end must carry the same pair as the start.
    processor.pads.trackNote (track, pitch, velocity, seconds);
}

void EditorContext::endTrackNote (int track, int pitch)
{
    processor.sounds.endTrackNote (track, pitch);
}

void EditorContext::loadTrackSound (int track)
{
    processor.sounds.loadTrackSound (track);
}

//==================================================================================================
// The effects rack.

namespace
{
// Track's mix row, or the master's; null for anything else.
sv::StudioPlayer::Mix* mixRow (SkyvendaleProcessor& processor, int track)
{
    // Tested before the slot range, so the master finds its bus whatever number stands for it.
    // Callers must check for null: any other track below zero, or from numSlots up, has no row.
    if (track == sv::fx::masterTrack)
        return &processor.mastering.bus();
    return track >= 0 && track < sv::StudioPlayer::numSlots ? &processor.player.mixes[(size_t) track] : nullptr;
}
} // namespace

// Reads the track's row, or the master's, into a plain struct for drawing. Each value is a
// separate atomic load, so a copy taken while a control moves can hold one value from before the
// move and the next from after it.
sv::ui::PageContext::RackMix EditorContext::rackMix (int track) const
{
    const auto* row = mixRow (processor, track);
    // A track without a row gives the defaults of RackMix, so the rack can draw without a check of
    // its own.
    if (row == nullptr)
        return {};
    RackMix mix;
    mix.gain = row->gain.load();
    mix.pan = row->pan.load();
    mix.tone = row->tone.load();
    mix.warmth = row->warmth.load();
    mix.nostalgia = row->nostalgia.load();
    mix.chorus = row->chorus.load();
    mix.space = row->space.load();
    mix.echo = row->echo.load();
    mix.printFx = row->printFx.load();
    mix.dragDry = row->dragDry.load();
    // The master's bypass is its chain's, the flag the callback reads and the state saves.
    mix.fxBypass = track == sv::fx::masterTrack ? processor.mastering.chainBypassed() : row->fxBypass.load();
    mix.chainOn = row->chainOn.load();
    return mix;
}

void EditorContext::setMixAmount (int track, MixAmount amount, float value)
{
    auto* row = mixRow (processor, track);
    if (row == nullptr)
        return;
    // The order here is the order of MixAmount: index 0 writes the gain, 1 the pan, and so on to
    // 7, the echo. A value added to the enum or moved within it needs the same change here, or a
    // knob writes to another control. The value is stored as it comes, so the caller keeps it in
    // range.
    std::atomic<float>* const fields[] = { &row->gain,      &row->pan,    &row->tone,  &row->warmth,
                                           &row->nostalgia, &row->chorus, &row->space, &row->echo };
    fields[(size_t) amount]->store (value);
}

void EditorContext::setMixSwitch (int track, MixSwitch which, bool on)
{
    auto* row = mixRow (processor, track);
    if (row == nullptr)
        return;
    // The write side of the rule in rackMix: the master's bypass belongs to its chain. Stored in
    // the bus row instead, it would not be seen by rackMix, and the button would jump back at the
    // next read. The master's other switches go into its row like those of a track.
    if (track == sv::fx::masterTrack && which == MixSwitch::fxBypass)
    {
        processor.mastering.bypassChain (on);
        return;
    }
    // In the order of MixSwitch, under the same rule as the amounts in setMixAmount. The chainOn
    // that rackMix reports has no entry, so it can't be changed through this call.
    std::atomic<bool>* const flags[] = { &row->printFx, &row->dragDry, &row->fxBypass };
    flags[(size_t) which]->store (on);
}

// Picks the chain's source by track: the master's own chain, the chain mastering holds for a
// player slot, or the song's stored chain for any other number. Track 0 therefore asks mastering,
// while a track equal to numSlots asks the song.
sv::song::VocalChain EditorContext::currentChain (int track) const
{
    if (track == sv::fx::masterTrack)
        return processor.mastering.chain();
    if (track >= 0 && track < sv::StudioPlayer::numSlots)
        return processor.mastering.trackChain (track);
    return processor.song.vocalChainOf (track);
}

void EditorContext::hearChain (int track, const sv::song::VocalChain& chain)
{
    // The namespace is needed: inside this class the bare name finds the member, which takes no
    // processor. The same goes for commitChain.
    sv::fx::hearChain (processor, track, chain);
}

bool EditorContext::commitChain (int track, const sv::song::VocalChain& chain)
{
    return sv::fx::commitChain (processor, track, chain);
}

//==================================================================================================
// The studio's editing.

void EditorContext::silenceTicks (int track, std::vector<std::pair<int, int>> ranges, bool silence)
{
    // The ranges are moved on, so they are not copied on the way to the song.
    processor.song.silenceTicks (track, std::move (ranges), silence);
}

void EditorContext::moveClip (int track, int clipStart, int clipEnd, double newStart, bool copy)
{
    processor.song.moveClip (track, clipStart, clipEnd, newStart, copy);
}

void EditorContext::copyBars (int track, int sourceStart, int sourceBars, int targetStart, int targetBars)
{
    processor.song.copyBars (track, sourceStart, sourceBars, targetStart, targetBars);
}

void EditorContext::duplicateTrack (int track)
{
    processor.song.duplicateTrack (track);
}

void EditorContext::setSplit (int track, int tick, bool on)
{
    processor.song.setSplit (track, tick, on);
}

void EditorContext::setGroup (const std::vector<int>& tracks, const juce::String& name)
{
    processor.song.setGroup (tracks, name);
}

void EditorContext::setLocked (int track, bool locked)
{
    processor.song.setLocked (track, locked);
}

void EditorContext::setColour (int track, std::uint32_t argb)
{
    processor.song.setColour (track, argb);
}

bool EditorContext::renameTrack (int track, const juce::String& name)
{
    return processor.song.renameTrack (track, name);
}

bool EditorContext::renameGroup (const juce::String& oldName, const juce::String& newName)
{
    return processor.song.renameGroup (oldName, newName);
}

void EditorContext::removeTrackMix (int track)
{
    processor.player.removeTrackMix (track);
}

bool EditorContext::armRecord (int track, juce::String& message)
{
    return processor.takes.armRecord (track, message);
}

void EditorContext::disarmRecord()
{
    processor.takes.disarmRecord();
}

void EditorContext::setMidiTrack (int track)
{
    processor.takes.armMidiTrack (track);
}

void EditorContext::seekSong (double samples)
{
    processor.songTransport.seekTo (samples);
}

void EditorContext::setSongLoop (double start, double end, bool on)
{
    processor.songTransport.setLoopRegion (start, end, on);
}

// The write page's song menu and storage panel.
juce::File EditorContext::appFolder() const
{
    // Without the namespace this would call the member itself and never return.
    return sv::song::appFolder();
}

void EditorContext::rescanLibrary()
{
    processor.rescanLibrary();
}

void EditorContext::openSong (const juce::File& folder)
{
    processor.song.submitOpen (folder);
}

void EditorContext::renameSong (const juce::String& name)
{
    processor.song.submitRename (name);
}

void EditorContext::submitReference (const juce::File& recording)
{
    processor.song.submitReference (recording);
}

void EditorContext::clearReference()
{
    processor.song.clearReference();
}

bool EditorContext::appleSilicon() const
{
    // The namespace keeps this from calling itself, as in appFolder.
    return sv::ui::appleSilicon();
}

// The grains page's presets and its hand-over to the song.

juce::File EditorContext::grainPresetFolder() const
{
    // Built on the same app folder that appFolder gives the storage panel, so the presets follow
    // if that folder changes.
    return sv::song::grainPresetFolder (sv::song::appFolder());
}

sv::grains::SourcePtr EditorContext::grainSound() const
{
    return processor.sounds.grainSound();
}

void EditorContext::addMidiTrack (int sound, const juce::String& text, const juce::String& samplePath,
                                  const juce::String& grainSettingsPath)
{
    processor.song.addMidiTrack (sound, text, samplePath, grainSettingsPath);
}

//==================================================================================================
// The track editor dock.

int EditorContext::ratingOf (int track) const
{
    return processor.song.ratingOf (track);
}

int EditorContext::backgroundJobs() const
{
    // An atomic count, read at the moment of the call. The demo word drawnBaked waits for it to
    // reach zero before it reports the track as finished.
    return processor.jobs.load();
}

//==================================================================================================
// The voice page.

bool EditorContext::songPreviewHeld() const
{
    return processor.previews.songPreviewHeld();
}

void EditorContext::playWithSong (std::shared_ptr<juce::AudioBuffer<float>> buffer, double from)
{
    // The buffer is handed over before the transport starts; the other way round, the song could
    // roll for a moment without it. The buffer is placed at 0 and only the transport gets the
    // starting point, so from chooses where playing begins and does not shift the buffer against
    // the song.
    processor.previews.playWithSong (std::move (buffer), 0);
    processor.songTransport.playFrom (from);
}

void EditorContext::stopSong()
{
    processor.songTransport.stopHere();
}

void EditorContext::fetchVoiceVersion (const juce::String& job, int version, const juce::File& target)
{
    processor.voice.fetch (job, version, target);
}

void EditorContext::cancelVoiceJob (const juce::String& job)
{
    processor.voice.cancel (job);
}

//==================================================================================================
// Draw & sing's section switch and play section.

void EditorContext::dropSectionPreview()
{
    processor.previews.dropSongPreview();
}

void EditorContext::releaseSilencedTrack()
{
    // While an audition loop holds a track, the silenced track stays as it is, and this call does
    // nothing. A loop track below zero means that no loop is held; only then is the player's
    // preview track set to -1, which stands for none.
    if (processor.songTransport.auditionLoopTrack() < 0)
        processor.player.setPreviewTrack (-1);
}

void EditorContext::setGuideTone (bool on)
{
    processor.previews.setGuideOn (on);
}

void EditorContext::playSongFrom (double samples)
{
    // Starts the transport and nothing else: unlike playWithSong, it hands over no buffer.
    processor.songTransport.playFrom (samples);
}

//==================================================================================================
// The voice page's create request.

void EditorContext::createVoice (sv::voice::Client::Request request)
{
    processor.voice.create (std::move (request));
}

std::function<juce::File()> EditorContext::voiceSectionRenderer (int index, int count)
{
    // The client lives in the processor, so the processor outlives every call its thread makes.
    return [&p = processor, index, count] { return p.mastering.renderSectionForVoice (index, count); };
}

// Returns a function that reads the open song when it is called, not when it is made, so the
// request gets the song as it is by then. It captures the processor alone and can run after the
// editor has closed.
std::function<EditorContext::VoiceSong()> EditorContext::voiceSongReader()
{
    return [&p = processor]
    {
        // The status copy carries no parts: the chords come from the open song's own copy.
        VoiceSong copy;
        // Taken once, so that the open flag and the track infos used for the chords come from the
        // same moment.
        const auto status = p.song.getStatus();
        copy.open = status.songOpen;
        // With no song open, the song and the chords stay at their defaults and open is false,
        // which readers must check first.
        if (copy.open)
        {
            // The copy comes before the chords because they are worked out from it; both then
            // describe the same song even if an edit lands in between.
            copy.song = p.song.openSongCopy();
            copy.chords = sv::song::songChords (copy.song, status.trackInfos);
        }
        return copy;
    };
}

//==================================================================================================
// The studio's add menu and track menu.

void EditorContext::addSungVocal (const juce::File& file, const juce::String& name, const juce::String& description, bool vocal,
                                  const juce::String& kind, bool replace)
{
    processor.song.addSungVocal (file, name, description, vocal, kind, replace);
}

//==================================================================================================
// Draw & sing's canvas.

bool EditorContext::songRolling() const
{
    return processor.songTransport.isRolling();
}

//==================================================================================================
// The grains page's drawing.

sv::ui::PageContext::GrainsLive EditorContext::grainsLive() const
{
    // The loop below indexes the page's arrays and the synth's with one bound. If either count
    // changes alone, the build stops here instead of reading past the shorter array.
    static_assert (GrainsLive::slots == sv::grains::Synth::displaySlots);
    const auto& synth = processor.sounds.grainSynth();
    GrainsLive live;
    for (size_t i = 0; i < (size_t) GrainsLive::slots; ++i)
    {
        // Relaxed order is enough because these values are only drawn and nothing else is read on
        // the strength of them. A slot's position and level may come from slightly different
        // moments.
        live.grainPos[i] = synth.grainPos[i].load (std::memory_order_relaxed);
        live.grainLevel[i] = synth.grainLevel[i].load (std::memory_order_relaxed);
    }
    live.liveGrains = synth.liveGrains.load();
    live.currentStep = synth.currentStep.load();
    live.lastNote = synth.lastNote.load();
    live.heldNotes = synth.heldNotes.load();
    live.peak = synth.peak.load();
    return live;
}

//==================================================================================================
// The voice page's version rows.

juce::String EditorContext::voiceOfJob (const juce::String& job) const
{
    auto& client = processor.voice;
    // Other code can change the map while the page draws, so the lock is held over both the search
    // and the copy of the name: the String is made before the guard lets go, and the iterator
    // isn't used after it. An unknown job gives an empty name.
    const std::lock_guard<std::mutex> guard (client.lock);
    const auto found = client.jobVoices.find (job);
    return found != client.jobVoices.end() ? found->second : juce::String();
}

//==================================================================================================
// Draw & sing's editing.

void EditorContext::pitchBeep (int pitch)
{
    processor.previews.beep (pitch);
}

//==================================================================================================
// Draw & sing's re-render.

void EditorContext::playSectionPreview (std::shared_ptr<juce::AudioBuffer<float>> buffer, std::int64_t at)
{
    // Takes its place from the caller, where playWithSong above always passes 0. No playFrom
    // follows here, so starting the song is left to the caller, as with playSongFrom.
    processor.previews.playWithSong (std::move (buffer), at);
}

//==================================================================================================
// Draw & sing's following and sending.

void EditorContext::setGuideNotes (std::vector<GuideTone> notes)
{
    // The processor has a note type of its own, so the list is rebuilt field by field in the order
    // start, end, pitch. An empty list is passed on too, not skipped.
    std::vector<SkyvendaleProcessor::GuideNote> guide;
    guide.reserve (notes.size());
    for (const auto& n : notes)
        guide.push_back ({ n.start, n.end, n.pitch });
    processor.previews.setGuide (std::move (guide));
}

int EditorContext::auditionLoopTrack() const
{
    return processor.songTransport.auditionLoopTrack();
}

int EditorContext::silencedTrack() const
{
    // The player's preview track is the silenced track: setSilencedTrack writes it, and
    // releaseSilencedTrack sets it back to -1.
    return processor.player.previewTrack();
}

void EditorContext::setSilencedTrack (int track)
{
    processor.player.setPreviewTrack (track);
}

void EditorContext::setDrawnMerge (const juce::String& token, DrawnMerge merge)
{
    // Keeps one merge for each token: a second call replaces the first. The fields are filled by
    // position, so they must stay in the order of the processor's struct. The entry waits there
    // until dropDrawnMerge removes it; drawnMerge only reads.
    processor.takes.drawnMerges()[token] = { std::move (merge.earlierTake), merge.offset, std::move (merge.ranges) };
}

//==================================================================================================
// The collector of drawn melodies.

std::set<juce::String>& EditorContext::collectedVersions()
{
    // A reference to the processor's own set, not a copy: what the collector inserts stays after
    // the editor closes, so a reopened editor does not collect the same version again. The same
    // holds for requestedVersions.
    return processor.takes.drawnCollected();
}

std::set<juce::String>& EditorContext::requestedVersions()
{
    return processor.takes.drawnRequested();
}

std::optional<sv::song::stack::DrawnMerge> EditorContext::drawnMerge (const juce::String& token) const
{
    const auto& merges = processor.takes.drawnMerges();
    const auto found = merges.find (token);
    // Looked up with find, because the index operator would add an empty merge for an unknown
    // token. The caller gets a copy, which stays good after dropDrawnMerge.
    return found != merges.end() ? std::optional (found->second) : std::nullopt;
}

void EditorContext::dropDrawnMerge (const juce::String& token)
{
    processor.takes.drawnMerges().erase (token);
}

//==================================================================================================
// Draw & sing's melody recording.

void EditorContext::startNoteTake()
{
    processor.takes.startNoteTake();
}

void EditorContext::stopNoteTake()
{
    processor.takes.stopNoteTake();
}

// Empties the queue of recorded keys: each key is handed out once, so a single reader should call
// this, and keep calling it while a take runs. Key presses and releases both come out, told apart
// by the last field.
std::vector<sv::ui::PageContext::MelodyKey> EditorContext::takeNoteKeys()
{
    std::vector<MelodyKey> keys;
    // Room for a full ring up front. Keys that arrive during the loop can take the list past that
    // size, and it then simply grows.
    keys.reserve ((size_t) processor.takes.noteRingSize());
    sv::plugin::Takes::TakeNote note;
    while (processor.takes.nextTakeNote (note))
        keys.push_back ({ note.time, note.note, note.velocity, note.on });
    return keys;
}

// Runs while the context is still being constructed, as the initial value of collectWords. The
// conditions therefore only capture this here and look at the editor and processor later, when the
// script asks. They are kept in a member, so they go with the context they point to.
std::vector<sv::demo::Word> EditorContext::makeCollectWords()
{
    // "wait drawnLane": the collector shows a ghost lane; "wait drawnAdded": the song holds a drawn
    // and sung vocal whose take the processor recorded; "wait drawnBaked": see below.
    std::vector<sv::demo::Word> words;
    // Without a demo script in the environment the list stays empty, so a normal run carries no
    // conditions.
    if (std::getenv ("SV_DEMO_SCRIPT") == nullptr)
        return words;
    words.push_back (sv::demo::Word::condition ("drawnLane", [this] { return !editor.drawSing.autoAdd.pending.empty(); }));
    words.push_back (sv::demo::Word::condition ("drawnAdded",
                                                [this]
                                                {
                                                    // A track name alone is not enough: a song opened
                                                    // from disk can already hold a drawn vocal. With no
                                                    // take recorded by this processor the answer is
                                                    // false whatever the tracks are called.
                                                    if (processor.takes.drawTakes().empty())
                                                        return false;
                                                    for (const auto& track : editor.polled.trackInfos)
                                                        if (track.name.startsWith ("vocal (drawn, "))
                                                            return true;
                                                    return false;
                                                }));
    // "wait drawnBaked": Draw & sing baked its re-render into the track and no counted worker is left.
    words.push_back (sv::demo::Word::condition (
        "drawnBaked", [this] { return editor.drawSing.status.startsWith ("Your changes are in the track") && backgroundJobs() == 0; }));
    return words;
}

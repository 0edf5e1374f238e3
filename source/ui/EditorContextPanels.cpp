// The page context's operations for the panels over the editor: the pad panels' opener and pads,
// the auto-tune panel, the vocal chain panel and the chop pads panel.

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
// The pad panels.

void EditorContext::openTrackPanel (TrackPanel kind, juce::Component& owner, std::unique_ptr<juce::Component>& holder, int track)
{
    // Builds the panel for the kind asked for and hands it the callback that closes it. It
    // captures this, kind and track by value and takes onClose by value to move it on, so each
    // panel owns its callback. The dock's holders are typed as plain components, which is why the
    // builder returns that base type.
    const auto make = [this, kind, track] (std::function<void()> onClose) -> std::unique_ptr<juce::Component>
    {
        if (kind == TrackPanel::drumPads)
            return std::make_unique<DrumPadPanel> (*this, track, std::move (onClose));
        if (kind == TrackPanel::vocalChain)
            return std::make_unique<VocalPanel> (*this, track, std::move (onClose));
        if (kind == TrackPanel::autoTune)
            return std::make_unique<TunePanel> (*this, track, std::move (onClose));
        if (kind == TrackPanel::chopPads)
            return std::make_unique<ChopPanel> (*this, track, std::move (onClose));
        // A kind without a panel in this list yields an empty pointer, so a new TrackPanel value
        // needs a branch above before it can open anything.
        return nullptr;
    };
    // owner, holder and make are captured by reference and live only as long as this call, so
    // guarded has to run the lambda before it returns. The last argument is true for the drum pads
    // and false for the other three kinds.
    sv::ui::guarded ("openTrackPanel", [&] { sv::ui::pads::openPanel (owner, holder, &editor, make, kind == TrackPanel::drumPads); });
}

// Takes a pad index, while hitDrumPad takes a note number. Both go on to the processor's pads
// unchanged, with no range check here, so the two numbers must not be swapped by a caller.
void EditorContext::hitPad (int pad, float velocity)
{
    processor.pads.hitPad (pad, velocity);
}

void EditorContext::hitDrumPad (int note, float velocity)
{
    processor.pads.hitDrumPad (note, velocity);
}

// The token returned here is what releaseDrumPads wants back, so a panel has to keep it for as
// long as it holds the pads.
int EditorContext::claimDrumPads()
{
    return processor.pads.claimPadPanel();
}

void EditorContext::releaseDrumPads (int token)
{
    processor.pads.releasePadPanel (token);
}

// Answers from the processor's pads, not from the dock's padPanel pointer that the demo words
// below look at.
bool EditorContext::drumPadsOpen() const
{
    return processor.pads.padPanelOpen();
}

std::vector<sv::demo::Word> EditorContext::makePadWords()
{
    // "do openDrumPads": the dock's "Drum pads" button clicked (wherever the header puts it); "wait
    // drumPads": its panel shows over the editor, "wait drumPadsClosed": it has gone; "wait padsTaken": it wrote a
    // take into the drums.
    std::vector<sv::demo::Word> words;
    // Only the variable's presence counts here, its value is not read. Without it the list stays
    // empty and no word can reach into the editor.
    if (std::getenv ("SV_DEMO_SCRIPT") == nullptr)
        return words;
    // triggerClick posts the click to the message queue, so the panel is not open yet when this
    // action returns. A script has to follow it with "wait drumPads". The empty string means the
    // action went well; other actions in this file return a sentence when they could not do their
    // work.
    words.push_back (sv::demo::Word::action ("openDrumPads", sv::ui::guard ("the demo's openDrumPads",
                                                                            [this] (const sv::demo::WordCall&)
                                                                            {
                                                                                editor.dock.trackEditor.padsButton.triggerClick();
                                                                                return juce::String();
                                                                            })));
    words.push_back (sv::demo::Word::condition ("drumPads",
                                                [this]
                                                {
                                                    const auto& panel = editor.dock.trackEditor.padPanel;
                                                    // isShowing also asks that the parents are visible
                                                    // and on screen, so a panel that exists in a hidden
                                                    // dock does not count.
                                                    return panel != nullptr && panel->isShowing();
                                                }));
    // Tests that the holder is empty, not that the panel is hidden. A panel that exists but is not
    // on screen therefore satisfies neither this word nor "drumPads".
    words.push_back (sv::demo::Word::condition ("drumPadsClosed", [this] { return editor.dock.trackEditor.padPanel == nullptr; }));
    words.push_back (sv::demo::Word::condition ("padsTaken",
                                                [this]
                                                {
                                                    // The holder is typed as a plain component, so the
                                                    // cast is needed to reach status. Casting an empty
                                                    // holder gives null too, so the one test below
                                                    // covers both no panel and a panel of another type.
                                                    const auto* panel =
                                                        dynamic_cast<DrumPadPanel*> (editor.dock.trackEditor.padPanel.get());
                                                    // Relies on the wording of the panel's status line:
                                                    // change its opening "Added " and this wait no
                                                    // longer comes true.
                                                    return panel != nullptr && panel->status.startsWith ("Added ");
                                                }));
    return words;
}

//==================================================================================================
// The auto-tune panel.

sv::song::job::TuneView EditorContext::tuneView (int track) const
{
    return processor.song.tuneView (track);
}

// The song may still answer tuneView with the earlier settings for a while after this call, which
// is why "tuneSent" compares the two instead of trusting that the call was made.
void EditorContext::setTune (int track, const sv::song::VocalTune& tune)
{
    processor.song.setTune (track, tune);
}

std::vector<sv::demo::Word> EditorContext::makeTuneWords()
{
    // "do openTuned": the studio with the song's first tuned vocal in the dock; "do openAutoTune": the
    // dock's "Auto-tune" button clicked; "wait tunePanel": its panel shows, "wait tuneLines": with the
    // take's pitch lines; "do tuneTonic": the key's first note clicked on the panel's keyboard; "wait
    // tuneSent": the panel's settings are in the song and no change waits; "wait tuneClosed": it has gone.
    std::vector<sv::demo::Word> words;
    if (std::getenv ("SV_DEMO_SCRIPT") == nullptr)
        return words;
    // Looks the panel up afresh on each call, because it can close or be replaced between two
    // checks of a waiting word. The words below each hold a copy of this lambda, so it outlives
    // the function.
    const auto panel = [this] { return dynamic_cast<TunePanel*> (editor.dock.trackEditor.tunePanel.get()); };
    words.push_back (sv::demo::Word::action ("openTuned", sv::ui::guard ("the demo's openTuned",
                                                                         [this] (const sv::demo::WordCall&)
                                                                         {
                                                                             const auto infos = processor.song.getStatus().trackInfos;
                                                                             // The position in trackInfos doubles as the track
                                                                             // number given to openTrackInStudio. The first match
                                                                             // wins: with tuned tracks 2 and 5, track 2 opens.
                                                                             for (int i = 0; i < (int) infos.size(); ++i)
                                                                                 if (infos[(size_t) i].tuned)
                                                                                 {
                                                                                     openTrackInStudio (i);
                                                                                     return juce::String();
                                                                                 }
                                                                             // Reached only when no track matched. The text is
                                                                             // the reason the action reports instead of the empty
                                                                             // string of a success.
                                                                             return juce::String ("the song has no tuned vocal");
                                                                         })));
    words.push_back (sv::demo::Word::action ("openAutoTune", sv::ui::guard ("the demo's openAutoTune",
                                                                            [this] (const sv::demo::WordCall&)
                                                                            {
                                                                                editor.dock.trackEditor.tuneButton.triggerClick();
                                                                                return juce::String();
                                                                            })));
    words.push_back (sv::demo::Word::condition ("tunePanel",
                                                [panel]
                                                {
                                                    const auto* shown = panel();
                                                    return shown != nullptr && shown->isShowing();
                                                }));
    words.push_back (sv::demo::Word::condition ("tuneLines",
                                                [panel]
                                                {
                                                    const auto* shown = panel();
                                                    // Asks for more than "tunePanel" does: the panel can
                                                    // be on screen while sung is still empty.
                                                    return shown != nullptr && shown->isShowing() && !shown->sung.empty();
                                                }));
    words.push_back (sv::demo::Word::action (
        "tuneTonic", sv::ui::guard ("the demo's tuneTonic",
                                    [panel] (const sv::demo::WordCall&)
                                    {
                                        auto* shown = panel();
                                        // The pointer may be null or the panel off screen, and the
                                        // geometry and the click below need a live, visible panel.
                                        if (shown == nullptr || !shown->isShowing())
                                            return juce::String ("the auto-tune panel is not open");
                                        const auto card = shown->card();
                                        const auto strip = card.strip();
                                        // Aims at the middle of the current key's column, with all
                                        // columns equally wide. With a strip starting at x 20,
                                        // keys 30 wide and key 4, that is 20 + 4 * 30 + 15 = 155.
                                        // The height is a fixed 60 below the strip's top, so a
                                        // change to the keyboard's layout has to be checked
                                        // against it.
                                        const juce::Point<float> at (
                                            (float) (strip.getX() + shown->tune.key * card.keyWidth() + card.keyWidth() / 2),
                                            (float) strip.getY() + 60.0f);
                                        const auto now = juce::Time::getCurrentTime();
                                        // A made-up event: the panel is both its target and its
                                        // origin, so the point is read in the panel's own
                                        // coordinates. The press position and time equal the
                                        // current ones, which makes it a single click without a
                                        // drag, and no modifier or button flags are set.
                                        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0, 0, 0,
                                                                  0, shown, shown, now, at, now, 1, false);
                                        // Called directly, so the panel has handled the press by
                                        // the time the action returns, unlike the posted button
                                        // clicks. No mouse-up follows.
                                        shown->mouseDown (e);
                                        return juce::String();
                                    })));
    words.push_back (sv::demo::Word::condition ("tuneSent",
                                                [this, panel]
                                                {
                                                    // The song holds the panel's settings only once the re-tuning was applied.
                                                    const auto* shown = panel();
                                                    // The three tests follow a change on its way: it has
                                                    // left the panel (not dirty), the job has no edit
                                                    // waiting, and the song's tune for the panel's track
                                                    // equals the one shown. The first two alone would
                                                    // not show that these very settings arrived.
                                                    return shown != nullptr && !shown->dirty && !processor.song.getStatus().editsPending &&
                                                           processor.song.tuneView (shown->track).tune == shown->tune;
                                                }));
    words.push_back (sv::demo::Word::condition ("tuneClosed", [this] { return editor.dock.trackEditor.tunePanel == nullptr; }));
    return words;
}

//==================================================================================================
// The vocal chain panel.

struct EditorContext::ChainStores
{
    // One queued change together with the callback that is told its version, kept as a pair so
    // that both leave the queue at the same time.
    struct Waiting
    {
        ChainStore store;
        std::function<void (int)> done;
    };
    // Guards waiting and running as one state. A push and its look at running happen under one
    // hold, as do the worker's empty check and its clearing of running. Split either pair and a
    // change could be queued just as the worker stops, and then lie there until the next one.
    std::mutex lock;
    // Taken from the front and filled at the back, so changes are saved in the order they were
    // made and the last one for a track is the one that remains.
    std::deque<Waiting> waiting;
    bool running = false; // a worker drains the queue
};

namespace
{
/** One store on the worker: saved only into the part it was made for, the analysis queued after it,
    and the version it left handed back. */
void runChainStore (SkyvendaleProcessor& processor, const sv::ui::PageContext::ChainStore& store, std::function<void (int)> done)
{
    // Stays 0 if the callback below is not run, and done is still handed that 0.
    int version = 0;
    processor.song.withOpenSong (
        [&] (sv::song::Song& song, sv::song::job::Status& status)
        {
            // The track number was taken when the change was made, and the song may have changed
            // while it waited. Number and name must both still fit: a change made for track 2
            // called "lead" is not written if track 2 is now called "drums". The range is tested
            // first, so the name lookup cannot run past the parts.
            const int t = store.track;
            const bool samePart =
                status.songOpen && t >= 0 && t < (int) song.parts.size() && juce::String (song.parts[(size_t) t].name) == store.part;
            // The chain is optional: a request that only wants an analysis leaves the song's chain
            // as it is.
            if (samePart && store.chain.has_value())
                processor.song.setVocalChain (t, *store.chain);
            version = status.chainVersion; // before the analysis can raise it
            if (samePart && store.analyse)
                processor.song.editTrack (t, sv::song::EditOp::vocalAnalysis);
        });
    // The rest is posted, with copies of the store and the version, because the worker's own entry
    // is gone by the time it runs. It uses the processor handed to it as p.
    sv::plugin::postToProcessor (processor,
                                 [store, version, done = std::move (done)] (SkyvendaleProcessor& p)
                                 {
                                     // Compares what is held now with what was stored. If chain A
                                     // was sent and the panel has moved on to B meanwhile, the
                                     // held chain is B, the test fails and B keeps playing until
                                     // its own store comes through here.
                                     const int t = store.track;
                                     // A newer change heard since stays held for its own store.
                                     if (store.chain.has_value() && t >= 0 && t < sv::StudioPlayer::numSlots &&
                                         p.mastering.heldTrackChain (t) == store.chain)
                                         p.mastering.dropTrackChain (t);
                                     // The callback may be empty. It is called whether or not the
                                     // part still matched, so a caller waiting for its store to
                                     // finish is told in both cases.
                                     if (done)
                                         sv::ui::guarded ("the vocal chain's store", [&] { done (version); });
                                 });
}
} // namespace

// Reads both values under one lock so that they belong to the same moment. Two separate reads
// could pair an old version with a newer pending flag.
sv::ui::PageContext::ChainJobState EditorContext::chainJobState() const
{
    ChainJobState state;
    processor.song.withLock (
        [&] (sv::song::EditArgs&, sv::song::job::Status& status)
        {
            state.version = status.chainVersion;
            state.editsPending = status.editsPending;
        });
    return state;
}

// Gives the chain saved in the song, which can differ from the one being heard while
// hearVocalChain holds a panel's changes.
sv::song::VocalChain EditorContext::songVocalChain (int track) const
{
    return processor.song.vocalChainOf (track);
}

// Makes a chain audible without saving it: the song is only read here. Keeping the change takes a
// separate call to storeVocalChain, whose last step lets go of the held chain again.
void EditorContext::hearVocalChain (int track, const sv::song::VocalChain& chain)
{
    // The track indexes the player's mixes below, so a number outside its slots has to leave
    // before anything is touched.
    if (track < 0 || track >= sv::StudioPlayer::numSlots)
        return;
    // Held only while it differs from the song's, so a panel closed clean leaves nothing behind that
    // would later play over the song's own chain.
    auto& master = processor.mastering;
    // Turning a setting away and back again shows both branches: the first change differs from the
    // song and is held, the second equals it and the hold is dropped, provided it is the panel's
    // own.
    if (chain != processor.song.vocalChainOf (track))
        master.holdPanelChain (track, chain);
    else if (master.panelHoldsChain (track))
        master.dropTrackChain (track);
    // The settings go to the player even when the chain is switched off. The switch itself travels
    // apart from them, in the track's mix on the next line.
    processor.player.setChainParams (track, sv::song::paramsFrom (chain));
    processor.player.mixes[(size_t) track].chainOn = chain.on;
}

// Queues the change and starts a worker only if none is draining. With A, B and C sent quickly, A
// starts the worker, B and C return at the running check, and the worker saves all three in turn.
// Once it finds the queue empty it clears running, and the next change starts a new one.
void EditorContext::storeVocalChain (ChainStore store, std::function<void (int)> done)
{
    // Made on first use, and outside the lock that it contains, so calls to this method have to
    // come from one thread.
    if (chainStores == nullptr)
        chainStores = std::make_shared<ChainStores>();
    // The worker's lambda gets its own share of the queue, so the queue stays alive even if this
    // context goes away first.
    auto stores = chainStores;
    {
        const std::lock_guard<std::mutex> hold (stores->lock);
        stores->waiting.push_back ({ std::move (store), std::move (done) });
        // The running worker looks at the queue again after each store, so it will find the entry
        // just pushed.
        if (stores->running)
            return;
        stores->running = true;
    }
    // The lambda takes the processor by reference and not this, so draining does not depend on the
    // editor's context. The processor has to outlive it.
    auto& owner = processor;
    // Clears running itself on its way out, so it works the same on a worker or called directly at
    // the end of this method. In the direct case the caller waits until the queue is empty.
    const auto drain = [&owner, stores]
    {
        for (;;)
        {
            ChainStores::Waiting next;
            {
                // Held only while an entry is taken out. The store below runs without it, so a new
                // change can be queued during a slow one without blocking the caller.
                const std::lock_guard<std::mutex> hold (stores->lock);
                if (stores->waiting.empty())
                {
                    stores->running = false;
                    return;
                }
                // The entry is moved out before pop_front destroys it.
                next = std::move (stores->waiting.front());
                stores->waiting.pop_front();
            }
            runChainStore (owner, next.store, std::move (next.done));
        }
    };
    // Without a worker the store still happens, here: a lost change is worse than a slow click.
    if (!sv::plugin::launchCounted (processor, drain))
        drain();
}

// Points the player's tap at this track and returns a new token. A later claim takes the tap over
// without waiting for the earlier one to be released.
int EditorContext::claimTap (int track)
{
    processor.player.tapTrack.store (track);
    return ++tapClaim;
}

void EditorContext::releaseTap (int token)
{
    // Only the newest token may switch the tap off. If one panel claims 1 and the next claims 2,
    // the late release of 1 is ignored and the second panel keeps its signal; releasing 2 stores
    // -1, which is no track.
    if (token == tapClaim)
        processor.player.tapTrack.store (-1);
}

sv::ui::PageContext::TapRings EditorContext::tapRings() const
{
    // The rings are passed as bare pointers without a length, so a reader relies on vocalTapSize.
    // This stops the build if the player's size is changed alone.
    static_assert (vocalTapSize == sv::StudioPlayer::tapSize);
    // These point into the player's own buffers: nothing is copied, and they are valid only while
    // the player exists.
    return { processor.player.tapLeft.data(), processor.player.tapRight.data() };
}

int EditorContext::tapWrite() const
{
    // A momentary value, since the position can move on after the load. Read it anew for each look
    // at the rings.
    return processor.player.tapWrite.load();
}

sv::ui::PageContext::ChainMeters EditorContext::chainMeters (int track) const
{
    // A track outside the player's slots gets value-initialised meters, so callers need no check
    // of their own.
    if (track < 0 || track >= sv::StudioPlayer::numSlots)
        return {};
    const auto& chain = processor.player.chainProcessor (track);
    // Two separate loads, so the pair may stem from slightly different moments.
    return { chain.compressionMeter.load(), chain.deessMeter.load() };
}

std::vector<sv::demo::Word> EditorContext::makeVocalChainWords()
{
    // "do openVocal": the studio with the song's first vocal in the dock; "do openVocalChain": the
    // dock's "Vocal chain" button clicked; "wait vocalChain": its panel shows; "wait vocalAnalysed":
    // the panel took the job's analysis; "wait vocalChainClosed": the panel has gone.
    std::vector<sv::demo::Word> words;
    if (std::getenv ("SV_DEMO_SCRIPT") == nullptr)
        return words;
    words.push_back (sv::demo::Word::action ("openVocal", sv::ui::guard ("the demo's openVocal",
                                                                         [this] (const sv::demo::WordCall&)
                                                                         {
                                                                             const auto infos = processor.song.getStatus().trackInfos;
                                                                             // Goes by the track's vocal flag, not its name, and
                                                                             // stops at the first one. The index is again the
                                                                             // track number.
                                                                             for (int i = 0; i < (int) infos.size(); ++i)
                                                                                 if (infos[(size_t) i].vocal)
                                                                                 {
                                                                                     openTrackInStudio (i);
                                                                                     return juce::String();
                                                                                 }
                                                                             return juce::String ("the song has no vocal");
                                                                         })));
    words.push_back (sv::demo::Word::action ("openVocalChain", sv::ui::guard ("the demo's openVocalChain",
                                                                              [this] (const sv::demo::WordCall&)
                                                                              {
                                                                                  editor.dock.trackEditor.chainButton.triggerClick();
                                                                                  return juce::String();
                                                                              })));
    const auto panel = [this] { return dynamic_cast<VocalPanel*> (editor.dock.trackEditor.vocalPanel.get()); };
    words.push_back (sv::demo::Word::condition ("vocalChain",
                                                [panel]
                                                {
                                                    const auto* shown = panel();
                                                    return shown != nullptr && shown->isShowing();
                                                }));
    words.push_back (sv::demo::Word::condition ("vocalAnalysed",
                                                [this, panel]
                                                {
                                                    const auto* shown = panel();
                                                    // Compares the job's whole message, so the text must
                                                    // match the job's to the letter, and a later message
                                                    // in its place makes the condition false again. The
                                                    // two panel flags come first: the panel must have
                                                    // finished analysing and have no store under way.
                                                    return shown != nullptr && !shown->analysing && !shown->storing() &&
                                                           processor.song.getStatus().message == "vocal analysed: its chain is set up";
                                                }));
    words.push_back (sv::demo::Word::condition ("vocalChainClosed", [this] { return editor.dock.trackEditor.vocalPanel == nullptr; }));
    return words;
}

//==================================================================================================
// The chop pads panel.

sv::song::job::ChopView EditorContext::chopView (int track) const
{
    return processor.song.chopView (track);
}

// The slices and the remap travel in one call, so the song gets them together. Both are moved, and
// the caller's vectors are given up.
void EditorContext::setChops (int track, std::vector<sv::song::ChopSlice> chops, std::vector<int> remap)
{
    processor.song.setChops (track, std::move (chops), std::move (remap));
}

// Goes to the processor's pads and not to the song, so a change of slices needs setChops as well
// to be kept there.
void EditorContext::setChopPads (sv::ui::DrumKit pads)
{
    processor.pads.chops().setSamples (std::move (pads));
}

// Unlike the drum pads' claim this one names a track. The token goes back through releaseChopPads.
int EditorContext::claimChopPads (int track)
{
    return processor.pads.claimChopTrack (track);
}

void EditorContext::releaseChopPads (int token)
{
    processor.pads.releaseChopTrack (token);
}

std::vector<sv::demo::Word> EditorContext::makeChopWords()
{
    // "do openChops": the song's last track named "vocal chops" in the studio's dock with its chop pads
    // opened, as its "Chop pads" button does; "wait chopPads": the panel shows with its vocal read;
    // "wait chopsTaken": a take was written and the job holds no edit; "wait chopPadsClosed": it has gone.
    std::vector<sv::demo::Word> words;
    if (std::getenv ("SV_DEMO_SCRIPT") == nullptr)
        return words;
    const auto chopPanel = [this] { return dynamic_cast<ChopPanel*> (editor.dock.trackEditor.chopPanel.get()); };
    words.push_back (sv::demo::Word::action ("openChops", sv::ui::guard ("the demo's openChops",
                                                                         [this] (const sv::demo::WordCall&)
                                                                         {
                                                                             const auto infos = processor.song.getStatus().trackInfos;
                                                                             // Runs from the end so that the last match wins:
                                                                             // with the name on tracks 1 and 4, track 4 opens.
                                                                             // The size is cast to int before the subtraction, so
                                                                             // an empty list starts at -1 and skips the loop,
                                                                             // where an unsigned size would wrap round.
                                                                             for (int i = (int) infos.size() - 1; i >= 0; --i)
                                                                                 if (infos[(size_t) i].name == "vocal chops")
                                                                                 {
                                                                                     // The track goes into the dock first, then its panel
                                                                                     // opens over that dock, both with the same index.
                                                                                     openTrackInStudio (i);
                                                                                     auto& dock = editor.dock.trackEditor;
                                                                                     // Calls the opener directly instead of posting a
                                                                                     // button click, with the dock as the owner and its
                                                                                     // chopPanel as the holder that the words below
                                                                                     // watch.
                                                                                     openTrackPanel (TrackPanel::chopPads, dock,
                                                                                                     dock.chopPanel, i);
                                                                                     return juce::String();
                                                                                 }
                                                                             return juce::String ("the song has no \"vocal chops\" track");
                                                                         })));
    words.push_back (sv::demo::Word::condition ("chopPads",
                                                [chopPanel]
                                                {
                                                    const auto* panel = chopPanel();
                                                    // A visible panel is not enough: loading must have
                                                    // ended as well.
                                                    return panel != nullptr && panel->isShowing() && !panel->loading;
                                                }));
    words.push_back (sv::demo::Word::condition ("chopsTaken",
                                                [this, chopPanel]
                                                {
                                                    const auto* panel = chopPanel();
                                                    // Depends on the panel's status opening with
                                                    // "Recorded ", and on the job having no edit left,
                                                    // so a script goes on only after the take has been
                                                    // worked into the song.
                                                    return panel != nullptr && panel->status.startsWith ("Recorded ") &&
                                                           !processor.song.getStatus().editsPending;
                                                }));
    words.push_back (sv::demo::Word::condition ("chopPadsClosed", [this] { return editor.dock.trackEditor.chopPanel == nullptr; }));
    return words;
}

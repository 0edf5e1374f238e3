/*
 * Edits one track's vocal chain with knobs, buttons and a draggable picture, all working on the
 * single copy in chain. Each edit ends in changed(), which sends the chain to be heard at once and
 * marks it dirty; the timer stores it later through commit(). An analysis comes back the other
 * way: analyze() sends the request, and takeAnalysis() loads the song's chain once the job's
 * version has moved. storesInFlight and seenChainVersion keep the panel's own stores apart from
 * versions made elsewhere.
 */
#include "ui/pages/vocals/VocalPanel.h"

#include <algorithm>

namespace rules = sv::ui::vocalchain;

namespace
{
constexpr int tickMs = 33;
const char* const noteTexts[] = { "1/4", "Dotted 1/8", "1/8" };
} // namespace

VocalPanel::VocalPanel (sv::ui::PageContext& c, int t, std::function<void()> close) : context (c), track (t), onClose (std::move (close))
{
    setWantsKeyboardFocus (true);
    analyzeButton.getProperties().set ("primary", true);
    for (size_t i = 0; i < noteButtons.size(); ++i)
        noteButtons[i].setButtonText (noteTexts[i]);

    chain = context.songVocalChain (track);
    // The starting mark for takeAnalysis: only a version different from this one counts as news.
    seenChainVersion = context.chainJobState().version;
    partName = context.partView (track).name;
    spectrum.assign (rules::spectrumBins, rules::spectrumFloor);
    // The token stands for this panel's claim on the track's tap and must go back in the
    // destructor.
    tapToken = context.claimTap (track);
    lastTapPos = context.tapWrite();

    analyzeButton.onClick = [this] { analyze(); };
    chainButton.onClick = [this]
    {
        chain.on = !chain.on;
        changed();
    };
    playButton.onClick = [this] { playClicked(); };
    soloButton.onClick = [this] { soloClicked(); };
    pingPongButton.onClick = [this]
    {
        chain.delayPingPong = !chain.delayPingPong;
        changed();
    };
    for (size_t i = 0; i < noteButtons.size(); ++i)
        noteButtons[i].onClick = [this, i]
        {
            chain.delayNote = (int) i;
            changed();
        };
    for (auto* b : { &analyzeButton, &chainButton, &playButton, &soloButton })
        addAndMakeVisible (*b);
    // These are added hidden, unlike the four buttons above that show whatever module is selected.
    addChildComponent (pingPongButton);
    for (auto& b : noteButtons)
        addChildComponent (b);
    // A click on a button would otherwise take the keyboard focus from the panel, which needs it
    // for Escape.
    for (auto* b :
         { &analyzeButton, &chainButton, &playButton, &soloButton, &pingPongButton, &noteButtons[0], &noteButtons[1], &noteButtons[2] })
        b->setWantsKeyboardFocus (false);

    buildKnobs();
    // The chain is sent once before any edit, so what is heard matches the knobs from the start.
    // The timer starts last, when everything a tick touches is in place.
    pushLive();
    startTimer (tickMs);
}

// Timer and pending update are stopped first so that neither runs during teardown. A change still
// waiting is then stored rather than lost; its reply finds the SafePointer empty and does nothing.
VocalPanel::~VocalPanel()
{
    stopTimer();
    cancelPendingUpdate();
    if (dirty)
        commit();
    context.releaseTap (tapToken);
}

// Makes one hidden knob per table entry, with the table supplying its field, range, text kind and
// reset value. A new parameter in the table therefore needs no further code here.
void VocalPanel::buildKnobs()
{
    for (const auto& info : rules::knobTable)
    {
        auto knob = std::make_unique<Knob>();
        knob->module = info.module;
        // Points into the panel's own chain. This stays valid because a new chain is assigned into
        // that member and the member itself never moves.
        knob->value = &(chain.*info.field);
        knob->info = &info;
        knob->setName (juce::String (info.caption).toLowerCase());
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // A sweep of 1.5 pi, or 270 degrees, with its gap at the bottom; the last argument stops
        // the knob at its ends instead of letting it jump across.
        knob->setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
        knob->setRange (info.low, info.high, 0.0);
        knob->setMouseDragSensitivity (220);
        knob->setDoubleClickReturnValue (true, info.fallback, juce::ModifierKeys::altModifier);
        knob->getProperties().set ("size", 60);
        knob->textFromValueFunction = [kind = info.text] (double v) { return rules::valueText (kind, v); };
        knob->setValue (*knob->value, juce::dontSendNotification);
        auto* raw = knob.get();
        knob->onValueChange = [this, raw]
        {
            // The new value goes through turnKnob with the knob's table entry, not straight into
            // the field through value.
            rules::turnKnob (chain, *raw->info, (float) raw->getValue());
            changed();
        };
        // knobHeld reads this flag, and tick passes the answer to commitDue.
        knob->onDragStart = [raw] { raw->getProperties().set ("held", true); };
        knob->onDragEnd = [raw] { raw->getProperties().set ("held", false); };
        addChildComponent (*knob);
        knobs.push_back (std::move (knob));
    }
}

// Brings the knobs in line with chain after something else wrote it. It must not notify:
// onValueChange would treat each update as the user's own edit and mark the chain dirty again.
void VocalPanel::showChain()
{
    for (auto& knob : knobs)
        knob->setValue (*knob->value, juce::dontSendNotification);
}

bool VocalPanel::knobHeld() const
{
    return std::any_of (knobs.begin(), knobs.end(), [] (const auto& k) { return (bool) k->getProperties()["held"]; });
}

// The common end of every edit, called after chain has been written. Hearing it is immediate,
// while storing waits for the timer; lastEdit restarts that wait, so a quick series of edits need
// not store each step.
void VocalPanel::changed()
{
    needsRedraw = true;
    pushLive();
    dirty = true;
    lastEdit = clock();
    repaint();
}

//==================================================================================================
// The live chain and the song.

void VocalPanel::pushLive()
{
    // Only tracks 0 to 15 are sent to be heard.
    if (track < 0 || track > 15)
        return;
    context.hearVocalChain (track, chain);
}

// Stores the working copy under the part name read at opening. dirty is cleared first, so an edit
// made while the store is under way sets it again and gets a store of its own. The count is raised
// before the call, so the reply has something to take off whenever it comes.
void VocalPanel::commit()
{
    dirty = false;
    ++storesInFlight;
    juce::Component::SafePointer<VocalPanel> self (this);
    context.storeVocalChain ({ track, partName, chain, false },
                             [self] (int version)
                             {
                                 if (self != nullptr)
                                     self->stored (version);
                             });
}

void VocalPanel::analyze()
{
    // The analysis starts from the chain the user hears: a waiting change is stored first, by the
    // same worker, in the same order.
    std::optional<sv::song::VocalChain> waiting;
    if (dirty)
        waiting = chain;
    dirty = false;
    // analysing means a result is wanted; analysisQueued turns true only with the reply below.
    // takeAnalysis needs both before it may decide that a finished job brought nothing.
    analysing = true;
    analysisQueued = false;
    needsRedraw = true;
    ++storesInFlight;
    juce::Component::SafePointer<VocalPanel> self (this);
    context.storeVocalChain ({ track, partName, waiting, true },
                             [self] (int version)
                             {
                                 if (self == nullptr)
                                     return;
                                 // The version is noted before the flag is set, so the panel's own
                                 // store is not mistaken for the analysis result.
                                 self->stored (version);
                                 self->analysisQueued = true;
                             });
    repaint();
}

void VocalPanel::stored (int version)
{
    storesInFlight = std::max (0, storesInFlight - 1);
    // The larger one is kept, so a reply arriving late cannot take the mark back to an older
    // version.
    seenChainVersion = std::max (seenChainVersion, version);
}

// Decides what a moved job version means, and is called from both the timer and the async update.
// While a store is open it decides nothing. After that an unchanged version can only end a
// fruitless analysis, and a new one replaces the panel's chain only if an analysis was asked for.
void VocalPanel::takeAnalysis()
{
    if (storesInFlight > 0)
        return; // the version may still move by the panel's own store
    const auto job = context.chainJobState();
    if (job.version == seenChainVersion)
    {
        // The analysis ran and changed nothing (its track could not be rendered): stop waiting.
        if (analysing && analysisQueued && !job.editsPending)
        {
            analysing = analysisQueued = false;
            needsRedraw = true;
            repaint();
        }
        return;
    }
    // Noted even when the chain is not taken, or the same version would be taken for the result of
    // a later analysis.
    seenChainVersion = job.version;
    if (!analysing)
        return; // a chain stored elsewhere does not replace the panel's
    analysing = analysisQueued = false;
    // The order matters: the knobs and the live sound are both refreshed from chain, so it has to
    // be loaded first. dirty is left alone, since this chain came from the song.
    chain = context.songVocalChain (track);
    showChain();
    pushLive();
    needsRedraw = true;
    repaint();
}

//==================================================================================================
// The timer and the buttons.

void VocalPanel::timerCallback()
{
    tick (clock());
}

void VocalPanel::handleAsyncUpdate()
{
    takeAnalysis();
}

void VocalPanel::tick (juce::uint32 now)
{
    // Storing comes before looking for a result: commit raises storesInFlight, and takeAnalysis
    // then keeps its hands off the chain just edited until the reply.
    if (rules::commitDue (dirty, knobHeld(), dragPoint, now, lastEdit))
        commit();
    takeAnalysis();
    readScope();
    const bool playing = context.songPlayhead().playing;
    const bool played = wasPlaying;
    wasPlaying = playing;
    mirrorButtons();
    // The tick after playing stops still repaints once, so the picture does not freeze on its last
    // playing state.
    if (playing || played)
        repaint (rules::Card (getWidth(), getHeight()).pictureRepaint().getIntersection (getLocalBounds()));
}

void VocalPanel::mirrorButtons()
{
    // Texts change, and repaint, only when they differ; no button toggles itself.
    const auto showText = [] (juce::TextButton& b, const juce::String& text)
    {
        if (b.getButtonText() != text)
            b.setButtonText (text);
    };
    showText (playButton, context.songPlayhead().playing ? "Stop" : "Play");
    // The clamp keeps the lookup within the 16 tracks; soloClicked uses the same one, so the
    // button shows the track it switches.
    const bool solo = context.trackMix (std::clamp (track, 0, 15)).solo;
    showText (soloButton, solo ? "Solo: on" : "Solo vocal");
    soloButton.setToggleState (solo, juce::dontSendNotification);
    showText (chainButton, chain.on ? "Chain: on" : "Chain: off");
    chainButton.setToggleState (chain.on, juce::dontSendNotification);
    pingPongButton.setToggleState (chain.delayPingPong, juce::dontSendNotification);
    for (size_t i = 0; i < noteButtons.size(); ++i)
        noteButtons[i].setToggleState (chain.delayNote == (int) i, juce::dontSendNotification);
}

void VocalPanel::playClicked()
{
    const auto head = context.songPlayhead();
    // A song with no length, or a NaN one, has nothing to play.
    if (!(head.length > 0.0))
        return;
    if (head.playing)
        context.stopSong();
    else
        context.playSongFrom (head.position);
}

void VocalPanel::soloClicked()
{
    const int t = std::clamp (track, 0, 15);
    context.setTrackSolo (t, !context.trackMix (t).solo);
}

//==================================================================================================
// Layout, keys and the mouse.

void VocalPanel::resized()
{
    const rules::Card card (getWidth(), getHeight());
    closeBox = card.closeBox();
    analyzeButton.setBounds (card.analyzeButton());
    chainButton.setBounds (card.chainButton());
    soloButton.setBounds (card.soloButton());
    playButton.setBounds (card.playButton());
    layoutDetail();
    needsRedraw = true;
}

bool VocalPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only a bare Escape closes; with a modifier it is passed on as unused.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() ||
        mods.isCommandDown())
        return false;
    if (onClose)
        onClose();
    return true;
}

// A change of the row or close box under the mouse repaints the whole panel. Any other move
// repaints just the picture, and only while module 0 is selected, the one with draggable points.
void VocalPanel::mouseMove (const juce::MouseEvent& e)
{
    const rules::Card card (getWidth(), getHeight());
    const auto p = e.getPosition();
    pointer = p;
    const int row = rules::moduleAt (card, p.x, p.y);
    const bool overClose = closeBox.contains (p);
    if (row != hovered || overClose != closeHover)
    {
        hovered = row;
        closeHover = overClose;
        needsRedraw = true;
        repaint();
    }
    else if (selected == 0 && card.picture().contains (p))
    {
        repaint (card.pictureRepaint().getIntersection (getLocalBounds())); // the point near the mouse
    }
}

void VocalPanel::mouseExit (const juce::MouseEvent&)
{
    pointer.reset();
    if (selected == 0)
        repaint (rules::Card (getWidth(), getHeight()).pictureRepaint().getIntersection (getLocalBounds()));
}

void VocalPanel::mouseDown (const juce::MouseEvent& e)
{
    pointer = e.getPosition();
    // -1 means no point is held. It is reset before the test, so a press on another module or
    // beside a point cannot go on with an older drag.
    dragPoint = -1;
    if (selected == 0)
        dragPoint = rules::eqPointAt (rules::EqPlot (rules::Card (getWidth(), getHeight())), chain, e.position.x, e.position.y);
}

void VocalPanel::mouseDrag (const juce::MouseEvent& e)
{
    pointer = e.getPosition();
    if (dragPoint < 0)
        return;
    const rules::EqPlot plot (rules::Card (getWidth(), getHeight()));
    if (!(plot.width > 0.0))
        return; // no plot to drag across: the values stay as they were
    // The drag writes straight into chain, so the knobs are brought along silently and changed()
    // then runs once for the whole move.
    rules::dragEqPoint (plot, chain, dragPoint, e.position.x, e.position.y);
    showChain();
    changed();
}

// Clicks act on release. Letting go of a dragged point ends there, so a drag that finishes outside
// the card does not close the panel.
void VocalPanel::mouseUp (const juce::MouseEvent& e)
{
    if (dragPoint >= 0)
    {
        dragPoint = -1;
        return;
    }
    const rules::Card card (getWidth(), getHeight());
    const auto p = e.getPosition();
    // A click on the dimmed area around the card counts as a click on the close box.
    if (closeBox.contains (p) || !card.bounds().contains (p))
    {
        if (onClose)
            onClose();
        return;
    }
    const int row = rules::moduleAt (card, p.x, p.y);
    if (row < 0)
        return;
    // A click in the switch area toggles the module and also selects it, since the lines below run
    // in both cases.
    if (p.x >= card.switchLeft())
    {
        rules::switchModule (chain, row);
        changed();
    }
    selected = row;
    layoutDetail();
    needsRedraw = true;
    repaint();
}

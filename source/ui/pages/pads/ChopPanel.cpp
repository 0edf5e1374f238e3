/*
 * Draws pads and runs the panel that cuts a vocal into chops played from them. A worker reads the
 * vocal, vocalRead takes it in, and from then on edits change chops, are recut by cutPads and
 * reach the song through commitChops, at once or after a quiet spell timed by the timer. origin
 * runs parallel to chops and holds each one's index in view.slices, or -1 for a new one, so
 * recorded notes can follow their chop. The part is compared by name and file before later writes,
 * since its track index may come to mean another part.
 */
#include "ui/pages/pads/ChopPanel.h"

#include "song/analysis/ChopFinder.h"
#include "ui/pages/pads/ChopAudio.h"
#include "ui/widgets/Guarded.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace sv::ui
{
namespace
{
    // Clamped because callers work the alpha out from the glow, and JUCE expects a value from 0 to
    // 1.
    juce::Colour at (juce::Colour c, float alpha)
    {
        return c.withAlpha (std::clamp (alpha, 0.0f, 1.0f));
    }
} // namespace

// Painted from back to front: halo, body, coloured glow and top sheen, outline, then badge, dot
// and texts. glow drives the press, the colours and the outline, so one number animates the whole
// pad.
void drawPad (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float glow, const juce::String& name,
              const juce::String& badge, const juce::String& detail, bool selected, const juce::Font& nameFont, const juce::Font& smallFont,
              juce::Colour textColour, juce::Colour detailColour)
{
    if (glow > 0.6f)
    {
        // Pressed in: at most 1.5 px at glow 1.
        const float d = (glow - 0.6f) * 1.5f / 0.4f;
        area = { area.getX() + d, area.getY() + d, std::max (area.getWidth() - 2.0f * d, 0.0f),
                 std::max (area.getHeight() - 2.0f * d, 0.0f) };
    }
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (glow > 0.01f)
    {
        // The opaque body hides the halo's middle: only its rim is filled.
        juce::Graphics::ScopedSaveState rim (g);
        // The hole is inset by the corner radius of 16 and one pixel more, so no gap shows between
        // the halo and the body's rounded corners.
        g.excludeClipRegion (area.reduced (16.0f).getSmallestIntegerContainer().reduced (1));
        const float a = 0.07f * glow;
        const float grow[] = { 3.0f, 6.0f, 9.0f, 12.0f };
        // The four shapes lie over each other, so the halo is strongest at the pad's edge, where
        // all four overlap, and fades out in steps to 12 px. At glow 1 the alphas are 0.07,
        // 0.0525, 0.035 and 0.0175.
        const float alpha[] = { a, 0.75f * a, 0.5f * a, 0.25f * a };
        for (int i = 0; i < 4; ++i)
        {
            g.setColour (at (colour, alpha[i]));
            g.fillRoundedRectangle (area.expanded (grow[i]), 16.0f + grow[i]);
        }
    }

    juce::Path body;
    body.addRoundedRectangle (area, 16.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff17171d), x, y, juce::Colour (0xff0b0b0f), x, y + h, false));
    g.fillPath (body);
    {
        // Clipped to the body so that the rectangles filled below don't spill over its rounded
        // corners.
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (body);
        g.setGradientFill (juce::ColourGradient (at (colour, 0.2f + 0.55f * glow), x + w / 2.0f, y + 1.15f * h, colour.withAlpha (0.0f),
                                                 x + w / 2.0f, y + 1.15f * h - h, true));
        g.fillRect (area.withTop (y + 0.15f * h)); // the glow's circle starts that far down
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x1a), x, y,
                                                 juce::Colours::white.withAlpha (0.0f), x, y + 18.0f, false));
        g.fillRect (juce::Rectangle<float> (x, y, w, 18.0f).getIntersection (area));
    }

    // Selection wins over glow, so a picked pad keeps its strong outline while it sounds.
    const juce::Colour outline = selected       ? colour.withAlpha ((juce::uint8) 0xf2)
                                 : glow > 0.01f ? at (colour, 0.35f + 0.6f * glow)
                                                : juce::Colours::white.withAlpha ((juce::uint8) 0x12);
    g.setColour (outline);
    g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f) }, 16.0f,
                            selected || glow > 0.3f ? 1.6f : 1.0f);

    const juce::Rectangle<float> content (x + 14.0f, y + 12.0f, std::max (w - 28.0f, 0.0f), std::max (h - 24.0f, 0.0f));
    // A pad too small for its content cuts it at its own edge.
    juce::Graphics::ScopedSaveState inside (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());

    if (badge.isNotEmpty())
    {
        const juce::Rectangle<float> box (content.getX(), content.getY(), 24.0f, 22.0f);
        g.setColour (at (juce::Colours::white, 0.05f + 0.1f * glow));
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x24));
        g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);
        g.setColour (textColour.withAlpha ((juce::uint8) 0xd9));
        g.setFont (smallFont);
        g.drawText (badge, box, juce::Justification::centred, false);
    }

    const juce::Point<float> dot (content.getRight() - 3.5f, content.getY() + 11.0f);
    g.setColour (at (colour, 0.25f + 0.75f * glow));
    g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (dot));
    if (glow > 0.05f)
    {
        g.setColour (at (colour, 0.3f * glow));
        g.fillEllipse (juce::Rectangle<float> (15.0f, 15.0f).withCentre (dot));
    }

    // 34 px are 18 for the name and 16 for the detail. When there is less height the name is
    // served first: 20 px leave the detail only 2.
    const float band = std::min (content.getHeight(), detail.isNotEmpty() ? 34.0f : 18.0f);
    auto nameBand = content.withTop (content.getBottom() - band);
    const auto nameArea = nameBand.removeFromTop (std::min (band, 18.0f));
    g.setColour (textColour.withAlpha ((juce::uint8) 0xeb));
    g.setFont (nameFont);
    g.drawText (name, nameArea, juce::Justification::bottomLeft, true);
    if (detail.isNotEmpty())
    {
        g.setColour (detailColour);
        g.setFont (smallFont);
        g.drawText (detail, nameBand, juce::Justification::bottomLeft, true);
    }
}
} // namespace sv::ui

//==================================================================================================
// The chop pads panel.

namespace pads = sv::ui::pads;
using sv::song::ChopSlice;

namespace
{
constexpr float waveHeight = pads::waveHeight;
// The first is how long after a hit every timer tick repaints; the second is the time an idle
// panel lets pass before it repaints again.
constexpr juce::uint32 busyRepaintMs = 259, idleRepaintMs = 251;

pads::PadPanel::Frame chopFrame()
{
    return { 1080, 740, "CHOP PADS", 580, 54, 3 };
}

std::vector<ChopSlice> firstPads (std::vector<ChopSlice> slices)
{
    if (slices.size() > (size_t) pads::chopPadCount)
        slices.resize ((size_t) pads::chopPadCount);
    return slices;
}

// The origin of an untouched list: chop i is the song's slice i.
std::vector<int> ascending (size_t n)
{
    std::vector<int> v (n);
    std::iota (v.begin(), v.end(), 0);
    return v;
}

// A track index alone doesn't identify a part, so the name and the file must match as well.
bool samePart (const sv::song::job::ChopView& view, const juce::String& name, const juce::String& file)
{
    return view.valid && view.name == name && view.file == file;
}
} // namespace

ChopPanel::ChopPanel (sv::ui::PageContext& c, int t, std::function<void()> close) : PadPanel (c, t, std::move (close), chopFrame())
{
    // The button never takes the keyboard, so the pad keys go on reaching the panel after a click
    // on it.
    findButton.setWantsKeyboardFocus (false);
    findButton.setMouseClickGrabsKeyboardFocus (false);
    findButton.onClick = [this] { findAgain(); };
    addAndMakeVisible (findButton);

    view = context.chopView (track);
    // Both start at the version the view was read at, so followSong has nothing to do until the
    // song changes.
    seenEdits = checkedVersion = view.edits;
    partName = view.name;
    partFile = view.file;
    // Held for the panel's life and given back in the destructor.
    claim = context.claimChopPads (track);
    if (!view.valid)
        return;

    // A relative path names no file of ours: it reads as unreadable.
    const auto file = juce::File::isAbsolutePath (view.file) ? juce::File (view.file) : juce::File();
    // The search for chops runs on the worker too, but only for a part that has none yet.
    const bool find = view.slices.empty();
    juce::Component::SafePointer<ChopPanel> self (this);
    // loading is true only if the job was launched. If it wasn't, audio stays empty, and
    // findAgain, addChopAt and the wave's mouse handling refuse on that instead.
    loading = context.launchCounted (
        [self, file, find] (sv::ui::ProcessorJobs& jobs)
        {
            // Held by a shared pointer, so the posted callback can be copied without copying two
            // minutes of samples; the buffer is moved out at the end.
            auto vocal =
                std::make_shared<juce::AudioBuffer<float>> (file == juce::File() ? juce::AudioBuffer<float>() : pads::readVocal (file));
            std::optional<std::vector<ChopSlice>> found;
            if (find && vocal->getNumSamples() > 0)
                found = sv::song::chops::find (*vocal, pads::chopRate);
            jobs.postToProcessor (
                [self, vocal, found] (sv::ui::ProcessorJobs&)
                {
                    sv::ui::guarded ("the chop pads' vocal",
                                     [&]
                                     {
                                         if (self != nullptr)
                                             self->vocalRead (std::move (*vocal), found.value_or (std::vector<ChopSlice>{}));
                                     });
                });
        });
}

// The order matters: the timer stops first, then an armed take is finished, which sends waiting
// chops ahead of its notes, then edits still left are sent. With partGone set, nothing is written.
// The last unmute covers a panel that muted the track without ending in a take.
ChopPanel::~ChopPanel()
{
    stopTimer();
    if (armed && !partGone)
        finishTake();
    if (dirty && !partGone)
        commitChops();
    context.releaseChopPads (claim);
    unmute();
}

void ChopPanel::vocalRead (juce::AudioBuffer<float> vocal, std::vector<ChopSlice> found)
{
    // Cleared before anything else, because commitChops does nothing while loading is set.
    loading = false;
    // A vocal that couldn't be read becomes two channels of no samples, so later code can count on
    // two channels and need only test the length.
    audio = vocal.getNumChannels() == 2 ? std::move (vocal) : juce::AudioBuffer<float> (2, 0);
    peaksWidth = -1;
    if (audio.getNumSamples() > 0 && !partGone)
    {
        // The slices are looked at now, not as they were at the launch, since followSong may have
        // taken in others while the vocal was read. That is also how the list can be empty with
        // nothing found yet, and why the search can run here.
        if (!view.slices.empty())
        {
            takeInChops (view.slices, true);
        }
        else
        {
            // The song has none yet: the found ones are its chops from now on.
            if (found.empty())
                found = sv::song::chops::find (audio, pads::chopRate);
            chops = firstPads (std::move (found));
            // These chops come from no slice in the song, so no existing note is tied to them.
            origin.assign (chops.size(), -1);
            commitChops();
        }
        cutPads();
    }
    repaint();
}

void ChopPanel::takeInChops (std::vector<ChopSlice> slices, bool fromSong)
{
    // view.slices keeps the song's full list even when it is longer than the pads, because
    // commitChops passes its size on to remapOf.
    if (fromSong)
        view.slices = slices;
    chops = firstPads (std::move (slices));
    origin = ascending (chops.size());
    // A pick beyond the new list would point at no chop, so it is dropped.
    if (picked >= (int) chops.size())
        picked = -1;
}

juce::Rectangle<float> ChopPanel::waveArea() const
{
    const auto c = card().toFloat();
    return { c.getX() + 28.0f, c.getY() + 96.0f, c.getWidth() - 56.0f, waveHeight };
}

pads::WaveMap ChopPanel::waveMap() const
{
    const auto wave = waveArea();
    return { wave.getX(), wave.getWidth(), duration() };
}

juce::Rectangle<float> ChopPanel::padBounds (int i) const
{
    const auto c = card().toFloat();
    const auto wave = waveArea();
    const float padsY = wave.getY() + waveHeight + 26.0f, padsH = c.getBottom() - 60.0f - padsY;
    // The grid is a quarter wider than it is high, with its base capped at half the card's width.
    // helpArea repeats this sum to start beside the grid, so the two must be changed together.
    const float gridW = std::min (0.5f * c.getWidth(), padsH) * 1.25f;
    const float w = std::max ((gridW - 30.0f) / 4.0f, 0.0f), h = std::max ((padsH - 30.0f) / 4.0f, 0.0f);
    // Pads count from the bottom left: pad 5 is in column 1 of the second row from the bottom. The
    // 30 taken off above is the three gaps of 10.
    return { wave.getX() + (float) (i % 4) * (w + 10.0f), padsY + (float) (3 - i / 4) * (h + 10.0f), w, h };
}

juce::Rectangle<int> ChopPanel::helpArea() const
{
    const auto c = card();
    const auto wave = waveArea();
    const float padsY = wave.getY() + waveHeight + 26.0f, padsH = (float) c.getBottom() - 60.0f - padsY;
    const float gridW = std::min (0.5f * (float) c.getWidth(), padsH) * 1.25f;
    const int x = (int) (wave.getX() + gridW + 30.0f);
    return { x, (int) padsY, std::max (c.getRight() - 28 - x, 0), std::max ((int) padsH, 0) };
}

void ChopPanel::resized()
{
    PadPanel::resized();
    const auto c = card();
    findButton.setBounds (c.getRight() - 562, c.getY() + 22, 144, 36);
    peaksWidth = -1;
}

int ChopPanel::chopAt (float x, pads::ChopPart& part) const
{
    // The pick is passed along with the chops, so the search can take account of it.
    return pads::chopAt (chops, picked, waveMap(), x, part);
}

bool ChopPanel::inWaveZone (juce::Point<float> at) const
{
    const auto wave = waveArea();
    // The zone reaches 6 px above and below the wave, which makes it easier to grab.
    return at.x >= wave.getX() && at.x <= wave.getX() + std::max (wave.getWidth(), 0.0f) && at.y >= wave.getY() - 6.0f &&
           at.y <= wave.getY() + waveHeight + 6.0f;
}

// Hands over a full new set of sounds. It has to run after a change to chops and before hitPad, or
// the pad would sound as it did before the change.
void ChopPanel::cutPads()
{
    context.setChopPads (pads::cutPads (audio, chops));
}

void ChopPanel::commitChops()
{
    if (loading)
        return; // nothing goes to the song before the vocal is in
    // origin and view.slices still describe the state before the edits here, which is what remapOf
    // needs. With slice 1 of three removed, origin is {0, 2} and the old size 3. Only after this
    // call are both reset to the new list.
    context.setChops (track, chops, pads::remapOf (origin, (int) view.slices.size()));
    view.slices = chops;
    origin = ascending (chops.size());
    dirty = false;
}

void ChopPanel::findAgain()
{
    if (loading || audio.getNumSamples() == 0)
        return;
    chops = firstPads (sv::song::chops::find (audio, pads::chopRate));
    // Found chops have no tie to the ones they replace, even where they happen to cover the same
    // stretch.
    origin.assign (chops.size(), -1);
    picked = -1;
    cutPads();
    commitChops();
    status = "Found " + juce::String ((int) chops.size()) + " chops again";
    repaint();
}

void ChopPanel::addChopAt (float x)
{
    if (loading || audio.getNumSamples() == 0)
        return;
    if ((int) chops.size() >= pads::chopPadCount)
    {
        status = "All 16 pads have a chop: remove one first (pick it, then Delete)";
        repaint();
        return;
    }
    const double t = waveMap().timeAt (x);
    // The new chop runs from the clicked time to wherever newChopEnd puts its end; the length is
    // raised to shortestNewChop when it is stored.
    const double length = pads::newChopEnd (chops, t, duration()) - t;
    const double samples = length * pads::chopRate;
    // Measured on the length before it is raised. 2,880 samples or fewer skip the analysis and
    // store 0, the value for a pitch that can't be named.
    const double pitch = samples > 2880.0 ? pads::chopPitch (audio, (int) (t * pads::chopRate), (int) samples) : 0.0;
    chops.push_back ({ t, std::max (length, pads::shortestNewChop), pitch });
    // origin has to grow with chops, or every later remap would pair the wrong entries.
    origin.push_back (-1);
    picked = (int) chops.size() - 1;
    cutPads();
    context.hitPad (picked, pads::keyVelocity);
    // Not sent yet: the timer commits once no edit has come for commitQuietMs, so a run of quick
    // edits goes to the song as one change.
    dirty = true;
    lastEditMs = juce::Time::getMillisecondCounter();
    status = "Added pad " + juce::String (picked + 1);
    repaint();
}

void ChopPanel::unmute()
{
    // Only a mute set by followTake is undone. A track the user had muted stays muted.
    if (!mutedTrack)
        return;
    context.setTrackMute (track, false);
    mutedTrack = false;
}

void ChopPanel::finishTake()
{
    unmute();
    // The take is emptied as it is read, so a second call finds no hits and writes nothing.
    const auto hits = std::exchange (takeHits, {});
    const double start = std::exchange (takeStart, -1.0), end = std::exchange (takeEnd, -1.0);
    if (hits.empty() || start < 0.0 || partGone)
        return;
    // Read afresh, because notes may have been edited since the panel opened, and the take is laid
    // over the notes as they are now.
    auto fresh = context.chopView (track);
    if (!samePart (fresh, partName, partFile))
        return; // another part took the index: its notes never get this take

    // The notes name pads as they are now: chops still waiting go first, and the kept notes follow them.
    if (dirty)
    {
        // Worked out before commitChops, which resets origin and view.slices and would leave only
        // an unchanged mapping.
        const auto remap = pads::remapOf (origin, (int) view.slices.size());
        commitChops();
        // These notes were read before the commit and still carry the old slice numbers, so they
        // are renumbered here. A slice beyond the map becomes -1, and notes already below 0 are
        // left alone.
        for (auto& n : fresh.notes)
            if (n.slice >= 0)
                n.slice = n.slice < (int) remap.size() ? remap[(size_t) n.slice] : -1;
    }
    // chopTake merges the hits with the existing notes between start and end; the whole resulting
    // list then replaces the part's notes.
    auto take = pads::chopTake (std::move (fresh.notes), hits, chops, start, end, view.tempo, snap);
    context.setNotes (track, std::move (take.notes));
    status = "Recorded " + juce::String (take.made) + " hits into bars " + juce::String (take.fromBar) +
             juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93")) + juce::String (take.toBar) +
             ": they replace what was there (Undo brings it back)";
}

void ChopPanel::hitTaken (const sv::ui::PadHit& hit, juce::uint32 now)
{
    // Counted before the range check, so a hit outside the pads still brings a repaint.
    ++hitsThisTick;
    if (hit.pad < 0 || hit.pad >= pads::chopPadCount)
        return;
    hitMs[(size_t) hit.pad] = now;
    lastHitMs = now;
    // A pad without a chop lights up when hit but can't become the pick.
    if (hit.pad < (int) chops.size())
        picked = hit.pad;
    // The first hit made while playing starts the take at its own beat, unless followTake has set
    // a start already.
    if (armed && hit.playing && takeStart < 0.0)
        takeStart = hit.beat;
}

void ChopPanel::followTake()
{
    const auto live = context.studioLive();
    if (!armed || !live.playing)
        return;
    // Samples to beats: position 96,000 is 2 seconds at 48 kHz, and at 120 beats a minute that is
    // beat 4.
    const double beat = live.playPosition / pads::chopRate * view.tempo / 60.0;
    if (takeStart < 0.0)
        takeStart = beat;
    // Keeps the furthest beat reached, so playback that jumps back doesn't shorten the take.
    takeEnd = std::max (takeEnd, beat);
    // The track's own vocal is quiet while the pads are recorded over it.
    if (!context.trackMix (track).mute)
    {
        // mutedTrack is set only when the panel itself did the muting, which is what unmute relies
        // on.
        context.setTrackMute (track, true);
        mutedTrack = true;
    }
}

// Returns false only when it has just closed the panel; the caller must then stop at once.
bool ChopPanel::followSong()
{
    const int version = context.status().songVersion;
    // Nothing to do when this version has been checked and is either taken in already or held back
    // by waiting edits.
    if (partGone || (version == checkedVersion && (version == seenEdits || dirty)))
        return true;
    // The part is checked at every new version, dirty or not; its chops are taken in only when clean.
    auto fresh = context.chopView (track);
    checkedVersion = version;
    if (!samePart (fresh, partName, partFile))
    {
        // Gone, or another part under this index: close without touching it.
        partGone = true;
        // The edits and the take are dropped before closing, so nothing meant for the old part can
        // be written to the one now under its index.
        dirty = false;
        armed = false;
        takeHits.clear();
        takeStart = takeEnd = -1.0;
        unmute();
        if (onClose)
            onClose();
        return false;
    }
    // With edits waiting, seenEdits is left behind on purpose: once they are committed, a later
    // tick finds the difference and catches up.
    if (dirty || version == seenEdits)
        return true;
    seenEdits = version;
    // When the count is the same, as after the panel's own commit, the chops, the pick and the cut
    // sounds stay as they are.
    if (fresh.slices.size() != view.slices.size())
    {
        takeInChops (fresh.slices, true);
        cutPads();
    }
    return true;
}

void ChopPanel::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    // Reset before the tick's work so that hitTaken counts afresh for this tick.
    hitsThisTick = 0;
    tickFrame (now);
    followTake();
    // The song is followed before the commit, so waiting chops never land on a part that took the index.
    if (!followSong())
        return;
    // No commit in the middle of a drag. The unsigned subtraction also holds when the millisecond
    // counter wraps: 5 minus a time 10 before the wrap gives 15.
    if (dirty && dragIndex < 0 && now - lastEditMs > (juce::uint32) pads::commitQuietMs)
        commitChops();

    // A lastHitMs of 0 means no hit yet; without that test the first moments of the counter would
    // look like a recent hit.
    const bool busy = (lastHitMs != 0 && now - lastHitMs < busyRepaintMs) || hitsThisTick > 0 || (armed && context.studioLive().playing);
    if (busy || now - lastRepaintMs > idleRepaintMs)
    {
        lastRepaintMs = now;
        repaint();
    }
}

//==================================================================================================
// Mouse and keys.

void ChopPanel::mouseMove (const juce::MouseEvent& e)
{
    pads::ChopPart part = pads::ChopPart::none;
    if (inWaveZone (e.position) && chopAt (e.position.x, part) >= 0)
        // The move cursor for a middle: the framework's dragging hand is decoded from a GIF that reads past its end on Linux.
        setMouseCursor (part == pads::ChopPart::middle ? juce::MouseCursor::UpDownLeftRightResizeCursor
                                                       : juce::MouseCursor::LeftRightResizeCursor);
    else if (closeBox.contains (e.getPosition()))
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void ChopPanel::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    // The close check comes first, then the pads, then the wave, and the first that matches ends
    // the handling.
    if (clickCloses (e.getPosition()))
        return;
    for (int i = 0; i < pads::chopPadCount; ++i)
        if (const auto pad = padBounds (i); pad.contains (e.position))
        {
            // An empty pad does nothing, yet still uses up the click. The velocity depends on how
            // high on the pad the mouse is.
            if (!loading && i < (int) chops.size())
                context.hitPad (i, pads::mouseVelocity (e.position.y, pad.getY(), pad.getHeight()));
            return;
        }
    if (!inWaveZone (e.position) || loading || audio.getNumSamples() == 0)
        return;
    // chopAt also fills dragMode with the part that was grabbed, which dragChop uses for the whole
    // drag.
    dragIndex = chopAt (e.position.x, dragMode);
    dragMoved = false;
    if (dragIndex >= 0)
    {
        picked = dragIndex;
        // The time and the chop at the press are kept, and each move is worked out from them
        // rather than from the last position, so clamping on the way leaves no lasting shift.
        dragStartTime = waveMap().timeAt (e.position.x);
        dragStart = chops[(size_t) dragIndex];
        if (dragMode == pads::ChopPart::middle)
            context.hitPad (dragIndex, pads::keyVelocity);
    }
    repaint();
}

void ChopPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (dragIndex < 0 || dragIndex >= (int) chops.size())
        return;
    // Only the times change while dragging; the sounds are cut once, on release.
    chops[(size_t) dragIndex] = pads::dragChop (dragStart, dragMode, waveMap().timeAt (e.position.x), dragStartTime, duration());
    dragMoved = true;
    dirty = true;
    lastEditMs = juce::Time::getMillisecondCounter();
    repaint();
}

void ChopPanel::mouseUp (const juce::MouseEvent&)
{
    // A plain click moves nothing, so it neither recuts the pads nor plays the chop a second time.
    if (dragIndex >= 0 && dragIndex < (int) chops.size() && dragMoved)
    {
        // The chop is heard as it now stands.
        cutPads();
        context.hitPad (dragIndex, pads::keyVelocity);
    }
    dragIndex = -1;
    dragMoved = false;
    // The quiet spell before the commit is counted from the release.
    lastEditMs = juce::Time::getMillisecondCounter();
}

void ChopPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The exact wave is tested here, without the 6 px of slack that a press gets.
    if (!waveArea().contains (e.position) || audio.getNumSamples() == 0)
        return;
    pads::ChopPart part = pads::ChopPart::none;
    chopAt (e.position.x, part);
    // A double click on an edge is taken as handling that chop; one on its middle or on free space
    // adds a new chop.
    if (part == pads::ChopPart::leftEdge || part == pads::ChopPart::rightEdge)
        return;
    addChopAt (e.position.x);
}

bool ChopPanel::keyPressed (const juce::KeyPress& key)
{
    // The frame's own keys come first and are not offered to the pads.
    if (frameKey (key))
        return true;
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (mods.isAnyModifierKeyDown() || picked < 0 || picked >= (int) chops.size())
            return false;
        const int removed = picked;
        // Both lists lose the same entry, which keeps them parallel: removing pad 2 from an origin
        // of {0, 1, 2} leaves {0, 2}, so the old third chop is still known as slice 2.
        chops.erase (chops.begin() + removed);
        origin.erase (origin.begin() + removed);
        status = "Removed pad " + juce::String (removed + 1) + ": the pads after it moved down one";
        picked = -1;
        cutPads();
        dirty = true;
        lastEditMs = juce::Time::getMillisecondCounter();
        repaint();
        return true;
    }
    // Command combinations are left for others, so a shortcut doesn't play the pad that shares its
    // letter.
    if (mods.isCommandDown())
        return false;
    // Some key events carry no character; the key code stands in for it then.
    auto c = key.getTextCharacter();
    if (c == 0)
        c = (juce::juce_wchar) code;
    const int pad = pads::chopPadOfKey (c);
    if (pad < 0)
        return false;
    return padKey (key,
                   [this, pad]
                   {
                       // Tested when the action runs, so a key for a pad without a chop, or one
                       // pressed before the vocal is in, makes no sound.
                       if (!loading && pad < (int) chops.size())
                           context.hitPad (pad, pads::keyVelocity);
                   });
}

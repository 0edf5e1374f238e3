/*
 * Shows how much disk space the songs folder takes and offers to clear replaced track versions out
 * of it. measure() and clear() hand the file work to a job through context.launchCounted, and the
 * job posts its result back, where the members are updated. A finished clear starts a new measure,
 * so the totals on the card come from the disk again. The button's label and enabled state are set
 * in resized(), which therefore also has to run when the figures change, not just the size.
 */
#include "ui/pages/write/StoragePanel.h"

#include "song/job/SongStorage.h"
#include "ui/widgets/WidgetKit.h"

namespace
{
constexpr juce::int64 clearThreshold = 1048576; // below a mebibyte there is nothing worth clearing

juce::String sizeText (juce::int64 bytes)
{
    return juce::File::descriptionOfSizeInBytes (bytes);
}
} // namespace

// The folder passed in is the song open when the panel is made; it stays spared for the panel's
// whole life, even if another song is opened meanwhile.
StoragePanel::StoragePanel (sv::ui::PageContext& c, const sv::ui::Theme*& t, juce::File folder, std::function<void()> close)
    : context (c), theme (t), openSongFolder (std::move (folder)), onClose (std::move (close))
{
    removeButton.getProperties().set ("primary", true);
    for (auto* b : { &removeButton, &openButton })
    {
        // A click on a button then leaves the keyboard focus where it was, so the panel can keep
        // it for Escape.
        b->setWantsKeyboardFocus (false);
        addAndMakeVisible (*b);
    }
    removeButton.onClick = [this] { clear(); };
    openButton.onClick = [this] { sv::ui::fileHandOff().reveal (songsFolder()); };
    setWantsKeyboardFocus (true);
    // Until this first answer arrives, measured is false: paint shows "Measuring..." and the clear
    // button is disabled once laid out.
    measure();
}

// Revealing, measuring and clearing all take the path from here, so they work on the same folder.
juce::File StoragePanel::songsFolder() const
{
    return context.appFolder().getChildFile ("Songs");
}

// The job gets its own copies of the paths and touches no member. The panel may be gone when the
// result comes, so self is checked before anything is written.
void StoragePanel::measure()
{
    ++measuresAsked;
    const auto songs = songsFolder();
    const juce::Array<juce::File> spared{ openSongFolder };
    juce::Component::SafePointer<StoragePanel> self (this);
    context.launchCounted (
        [self, songs, spared] (sv::ui::ProcessorJobs& jobs)
        {
            const auto plan = sv::song::songStorage::plan (songs, spared, {});
            jobs.postToProcessor (
                [self, plan] (sv::ui::ProcessorJobs&)
                {
                    if (self == nullptr)
                        return;
                    self->totalBytes = plan.totalBytes;
                    self->removableBytes = plan.removableBytes;
                    self->songCount = plan.songCount;
                    self->measured = true;
                    // Called by hand because the size hasn't changed, so JUCE wouldn't call it,
                    // and the button would keep its old label and state.
                    self->resized();
                    self->repaint();
                });
        });
}

void StoragePanel::clear()
{
    // The flag stops a second click from starting another clear while one runs. It drops when the
    // job's result arrives or when the job couldn't start.
    if (clearing || removableBytes <= 0)
        return;
    clearing = true;
    statusText = "Clearing out old versions...";
    repaint();
    // The song open now is spared as well as the one open when the panel was made.
    juce::Array<juce::File> spared{ openSongFolder };
    if (const auto& status = context.status(); status.songOpen)
        spared.add (status.rendered.folder);
    juce::Component::SafePointer<StoragePanel> self (this);
    const bool started = context.launchCounted (
        [self, songs = songsFolder(), spared] (sv::ui::ProcessorJobs& jobs)
        {
            const auto cleaned = sv::song::songStorage::clean (songs, spared, {});
            jobs.postToProcessor (
                [self, freed = cleaned.freedBytes] (sv::ui::ProcessorJobs&)
                {
                    if (self == nullptr)
                        return;
                    // Must be reset before measure(), whose answer runs resized() and enables the
                    // button only when no clear is under way.
                    self->clearing = false;
                    self->statusText = "Done: freed " + sizeText (freed) + ".";
                    self->measure();
                });
        });
    // No job was started, so no result will come to reset the flag; left set, it would block
    // further attempts.
    if (!started)
    {
        clearing = false;
        statusText = {};
        repaint();
    }
}

// The height is fixed at 420 and the width follows the panel up to 520: a panel 1000 wide gives a
// card from 240 to 760, one 400 wide leaves 20 on either side. Below 40 the width turns negative,
// which is why its users clamp it.
juce::Rectangle<int> StoragePanel::card() const
{
    const int w = getWidth(), h = getHeight();
    const int cw = std::min (w, 560) - 40;
    return { w / 2 - cw / 2, h / 2 - 210, cw, 420 };
}

// On a card 520 wide, iw is 452 and the two buttons get 220 each with 12 between them. They end 30
// above the card's bottom edge.
void StoragePanel::resized()
{
    const auto c = card();
    closeArea = { c.getRight() - 50, c.getY() + 18, 30, 30 };
    const int iw = std::max (0, c.getWidth() - 68);
    const int rw = std::min (iw, iw / 2 - 6);
    const int y = getHeight() / 2 + 136;
    removeButton.setBounds (c.getX() + 34, y, rw, 44);
    const int gap = std::min (iw - rw, 12);
    openButton.setBounds (removeButton.getRight() + gap, y, iw - rw - gap, 44);

    // Exactly one mebibyte still counts as nothing to clear. The label depends on this alone, so
    // while a clear runs the button can be disabled and still name the size.
    const bool worth = measured && removableBytes > clearThreshold;
    removeButton.setEnabled (worth && !clearing);
    const auto text = worth ? "Free " + sizeText (removableBytes) : juce::String ("Nothing to clear");
    if (removeButton.getButtonText() != text)
        removeButton.setButtonText (text);
}

// The promise about the open song is kept by the spared folders that clear() passes on; a change
// there needs a look at this text too.
juce::String StoragePanel::explanation()
{
    return "Every song keeps its tracks as audio, plus the older versions of tracks you swapped or edited. Clearing them keeps "
           "every song's current tracks: only the replaced versions go, and the copies with effects recorded in (made again "
           "when you drag a track). The song you have open isn't touched.\n\n"
           "Heads up: a DAW project that uses an older version of a track, and didn't keep its own copy (in Ableton: File > "
           "Collect All and Save), would lose it. To remove whole songs, open the folder.";
}

void StoragePanel::paint (juce::Graphics& g)
{
    // The owner's pointer may be null here, in which case theme 0 is used.
    const auto& t = *(theme != nullptr ? theme : sv::ui::theme (0));
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0xa8));
    const auto c = card();
    const auto cf = c.toFloat();
    const int x = c.getX() + 34, y = c.getY();
    const int iw = std::max (0, c.getWidth() - 68);
    {
        // The clip keeps both fills inside the rounded corners and ends with this block, so the
        // outline and texts below are drawn without it.
        juce::Graphics::ScopedSaveState clip (g);
        juce::Path rounded;
        rounded.addRoundedRectangle (cf, 20.0f);
        g.reduceClipRegion (rounded);
        g.setColour (t.inset.interpolatedWith (juce::Colour (0xff0d0d11), 0.6f));
        g.fillRect (c);
        // A radial glow: its centre is 40 in from the card's top right corner, and it fades to
        // nothing at the second point, 260 across and 260 down, so the radius is about 368.
        g.setGradientFill (juce::ColourGradient (t.accent.withAlpha ((juce::uint8) 0x47), cf.getRight() - 40.0f, cf.getY(),
                                                 t.accent.withAlpha ((juce::uint8) 0), cf.getRight() - 300.0f, cf.getY() + 260.0f, true));
        g.fillRect (c);
    }
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    g.drawRoundedRectangle (cf.getX() + 0.5f, cf.getY() + 0.5f, std::max (cf.getWidth() - 1.0f, 0.0f), 419.0f, 20.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    // Taking 9 off each side of the 30-pixel click area leaves a 12-pixel cross.
    const auto cross = closeArea.toFloat().reduced (9.0f);
    g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, 1.6f);
    g.drawLine ({ cross.getBottomLeft(), cross.getTopRight() }, 1.6f);

    const auto line = [&] (const juce::String& text, int top, int height, const juce::Font& f, juce::Colour colour, int width)
    {
        g.setFont (f);
        g.setColour (colour);
        g.drawText (text, x, top, width, height, juce::Justification::centredLeft, true);
    };
    line ("YOUR SONGS ON THIS COMPUTER", y + 30, 14, sv::ui::mono (10.0f, true, 0.18f), t.accentLight, iw);
    line (measured ? sizeText (totalBytes) : juce::String ("Measuring..."), y + 58, 38, sv::ui::font (30.0f, sv::ui::medium, -0.02f),
          t.text, iw);
    if (measured)
        line (juce::String (songCount) + (songCount == 1 ? " song, " : " songs, ") +
                  "kept so you can open them again from your DAW projects",
              y + 96, 22, sv::ui::font (14.5f, sv::ui::light, 0.0f), t.text.withAlpha ((juce::uint8) 0xb2), iw);

    juce::AttributedString text;
    text.setJustification (juce::Justification::left);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (3.0f);
    text.append (explanation(), sv::ui::font (13.0f, sv::ui::light, 0.0f), t.text.withAlpha ((juce::uint8) 0xc7));
    juce::TextLayout layout;
    // The text has to be wrapped to the card's width first, as its height, used in the next call,
    // depends on the line count.
    layout.createLayout (text, (float) iw);
    layout.draw (g, { (float) x, (float) y + 134.0f, (float) iw, std::min (256.0f, layout.getHeight()) });

    // Placed from the button's bounds, so it follows the layout made in resized(), with 8 pixels
    // between the line and the button.
    if (statusText.isNotEmpty())
        line (statusText, removeButton.getY() - 28, 20, sv::ui::font (13.0f, sv::ui::light, 0.0f), t.accentLight, c.getWidth() - 68);
}

// Clicks on the two buttons go to those child components, so this sees just the card, the cross
// and the dimmed surround.
void StoragePanel::mouseUp (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    if (closeArea.contains (at) || !card().contains (at))
        if (onClose)
            onClose();
}

// Escape with a modifier is left unhandled so that others may use it. Plain Escape counts as
// handled even when no onClose was given.
bool StoragePanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() ||
        mods.isCommandDown())
        return false;
    if (onClose)
        onClose();
    return true;
}

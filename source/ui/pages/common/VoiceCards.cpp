/*
 * Shows the chooser's voices as a filtered grid of cards over the editor and turns clicks into a
 * selected item, stored settings, picture files or new voices. The chooser box stays the one list:
 * paint filters its items, draws the visible cards and records their rectangles, and the mouse
 * handlers test against that record, so a click answers to what was last drawn. Geometry comes
 * from shape, which resized fills; scroll is clamped in paint alone. Menus, file dialogs and the
 * voices' worker finish later, so each of their callbacks goes through a SafePointer and leaves
 * the overlay alone once it is gone.
 */
#include "ui/pages/common/VoiceCards.h"

#include "base/SafeFile.h"
#include "song/files/AppFolder.h"
#include "ui/widgets/VoiceArt.h"

#include <algorithm>

namespace sv::ai
{
namespace
{
#if JUCE_WINDOWS
    constexpr bool windowsBuild = true;
#else
    constexpr bool windowsBuild = false; // macOS and Linux take the other-Mac sentence
#endif

    // Filters what both recording dialogs list; recordingChosen itself tests only that the file
    // exists.
    const juce::String audioPatterns = "*.wav;*.m4a;*.mp3;*.aif;*.aiff;*.flac;*.caf;*.aac";

    // alpha counts 0 to 255, so white (13) is about 5 % opaque. The cast picks the byte overload
    // of withAlpha; the float one expects 0 to 1.
    juce::Colour white (int alpha)
    {
        return juce::Colours::white.withAlpha ((juce::uint8) alpha);
    }

    // Uses the colour g already holds, so callers set it first.
    void stroke (juce::Graphics& g, const juce::Path& path)
    {
        g.strokePath (path, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
} // namespace

// The context, the theme pointer and the box are held by reference and must outlive the overlay.
// Because theme refers to the owner's pointer, a later paint sees a theme the owner has switched
// to. It must already point to a theme here, since the search box's colours read it.
VoicePicker::VoicePicker (sv::ui::PageContext& c, const sv::ui::Theme*& t, juce::ComboBox& box, std::function<void()> close)
    : context (c), theme (t), voiceBox (box), onClose (std::move (close))
{
    // Opening focuses the overlay, not the search box, which would hide its hint.
    setWantsKeyboardFocus (true);
    search.setTextToShowWhenEmpty ("Search voices", juce::Colours::grey);
    search.setFont (sv::ui::font (14.0f, sv::ui::light, 0.0f));
    search.setIndents (14, 9);
    search.setColour (juce::TextEditor::backgroundColourId, white (13));
    search.setColour (juce::TextEditor::outlineColourId, white (31));
    search.setColour (juce::TextEditor::focusedOutlineColourId, theme->accentLight.withAlpha ((juce::uint8) 178));
    // The filter runs in paint, which reads the search text again, so a repaint is enough. The
    // scroll returns to the top because the old offset belonged to another list.
    search.onTextChange = [this]
    {
        scroll = 0.0f;
        repaint();
    };
    addAndMakeVisible (search);

    for (auto* button : { &allTab, &madeTab, &recordingsTab, &makeButton, &addButton, &closeButton })
    {
        button->getProperties().set ("glass", true);
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }
    makeButton.getProperties().set ("ai", true);
    makeButton.setTooltip ("Pick a clean recording of you singing (10 to 30 seconds, no music): five more voices are made from it, a "
                           "deeper one, a warm one, a raspy one, a brighter one and a high, airy one. All yours to use.");
    addButton.setTooltip ("Add a recording as a voice as it is (yours, or a singer who gave you permission)");

    // Builds one click handler per tab. The inner lambda copies the number, so it stays valid
    // after the constructor ends. The scroll is kept, and paint clamps it to the new tab's length.
    const auto toTab = [this] (int to)
    {
        return [this, to]
        {
            tab = to;
            showTabs();
        };
    };
    allTab.onClick = toTab (cards::allVoices);
    madeTab.onClick = toTab (cards::madeFromYours);
    recordingsTab.onClick = toTab (cards::recordings);
    closeButton.onClick = [this]
    {
        // Calling an empty std::function throws, hence the test.
        if (onClose)
            onClose();
    };
    makeButton.onClick = [this] { openRecordingDialog (true); };
    addButton.onClick = [this] { openRecordingDialog (false); };

    // No click has marked a tab yet, so the starting one is marked here.
    showTabs();
}

VoicePicker::~VoicePicker() = default;

// Copied afresh on each call, so an item added to the box shows up at the next paint.
juce::StringArray VoicePicker::items() const
{
    juce::StringArray names;
    for (int i = 0; i < voiceBox.getNumItems(); ++i)
        names.add (voiceBox.getItemText (i));
    return names;
}

// Reads the hidden names from the settings each time, so a change made by menuChosen needs only a
// repaint. With nothing stored the default is an empty var, which hides nothing.
std::vector<juce::String> VoicePicker::shownVoices() const
{
    return cards::shownVoices (items(), context.setting ("hiddenVoices", juce::var()), tab, search.getText());
}

VoicePicker::About VoicePicker::about (const juce::String& name)
{
    return cards::about (name);
}

void VoicePicker::drawArt (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& name)
{
    drawVoiceArt (g, r, name);
}

juce::File VoicePicker::picturesFolder()
{
    return sv::song::appFolder().getChildFile ("voice pictures");
}

void VoicePicker::choose (const juce::String& name)
{
    // Matches by text and takes the first item that fits, then selects by id, since a box's ids
    // need not follow its positions. The synchronous notification runs the box's change handler
    // inside this call, before the setting below is stored.
    for (int i = 0; i < voiceBox.getNumItems(); ++i)
        if (voiceBox.getItemText (i) == name)
        {
            voiceBox.setSelectedId (voiceBox.getItemId (i), juce::sendNotificationSync);
            break;
        }
    context.setSetting ("voice", name);
    repaint();
}

void VoicePicker::showTabs()
{
    const std::pair<juce::TextButton*, int> tabs[] = { { &allTab, cards::allVoices },
                                                       { &madeTab, cards::madeFromYours },
                                                       { &recordingsTab, cards::recordings } };
    // Setting a property doesn't redraw a button, so each one is repainted by hand; the final
    // repaint brings in the tab's own list of cards.
    for (const auto& [button, index] : tabs)
    {
        button->getProperties().set ("primary", index == tab);
        button->repaint();
    }
    repaint();
}

void VoicePicker::makeVariants (const juce::File& recording)
{
    status = cards::makingText (recording);
    repaint();

    // The worker holds the processor's side only: the files are sent whether or not the cards (or
    // the editor) are still there when it ends, and only open cards hear of it.
    juce::Component::SafePointer<VoicePicker> self (this);
    // Worked out before the launch and copied into the worker's closure, along with the recording,
    // so the worker needs nothing from the overlay.
    const auto folder = sv::song::appFolder().getChildFile ("voices");
    const bool started = context.launchCounted (
        [recording, folder, self] (sv::ui::ProcessorJobs& jobs)
        {
            // Shared by the worker and the closure it posts, so copying the closure copies a
            // pointer and not the result. The file list stays empty if makeFiles throws, and
            // variantsMade takes an empty list as the failure.
            auto made = std::make_shared<sv::song::variants::Made>();
            try
            {
                *made = sv::song::variants::makeFiles (recording, folder);
            }
            catch (...) // out of memory: nothing is sent, and open cards say it failed
            {
            }
            jobs.postToProcessor (
                [made, self] (sv::ui::ProcessorJobs& side)
                {
                    for (const auto& file : made->files)
                        side.addVoice (file);
                    if (auto* cardsNow = self.getComponent())
                        cardsNow->variantsMade (*made);
                });
        });
    // Replaces the "Making" text set above, which would otherwise stay with no worker to end it.
    if (!started)
    {
        status = "Couldn't start making the voices: try again";
        repaint();
    }
}

void VoicePicker::variantsMade (const sv::song::variants::Made& made)
{
    if (made.files.empty())
    {
        status = cards::variantsFailedText();
        repaint();
        return;
    }
    status = cards::variantsAddedText ((int) made.files.size(), made.base);
    // Moves to the tab where the new voices will be listed. showTabs repaints, which also brings
    // up the status.
    tab = cards::madeFromYours;
    showTabs();
}

void VoicePicker::resized()
{
    // Kept because painting, hit tests and hover repaints all measure from it. The cards'
    // rectangles are not part of it: they depend on the scroll and are worked out in paint.
    shape = cards::layout (getWidth(), getHeight());
    closeButton.setBounds (shape.close);
    search.setBounds (shape.search);
    allTab.setBounds (shape.allTab);
    madeTab.setBounds (shape.madeTab);
    recordingsTab.setBounds (shape.recordingsTab);
    makeButton.setBounds (shape.makeButton);
    addButton.setBounds (shape.addButton);
}

void VoicePicker::paintBackdrop (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 153));
    const auto panel = shape.panel.toFloat();
    juce::Path body;
    body.addRoundedRectangle (panel, 18.0f);

    // The shadow's blur is the dearest part, and soft at any zoom: it is made once per panel size, in
    // points, while the kept backdrop is drawn again for every new pixel scale (a capture's, a zoom's).
    const juce::DropShadow drop (juce::Colours::black.withAlpha ((juce::uint8) 153), 40, { 0, 14 });
    // Covers the blur on all sides after the shift. In a 760 by 660 overlay the panel is 720 by
    // 620 at (20, 20), so the area is 800 by 700 at (-20, -6). The union keeps the panel inside
    // should the offset ever exceed the radius.
    const auto shadowArea = shape.panel.expanded (drop.radius).translated (drop.offset.x, drop.offset.y).getUnion (shape.panel);
    if (shadowFor != shadowArea && !shadowArea.isEmpty())
    {
        shadow = juce::Image (juce::Image::ARGB, shadowArea.getWidth(), shadowArea.getHeight(), true);
        juce::Graphics into (shadow);
        // body is in overlay coordinates, so the origin moves until the area's top left corner
        // lands on the image's first pixel, by (+20, +6) in the example above.
        into.setOrigin (-shadowArea.getPosition());
        drop.drawForPath (into, body);
        shadowFor = shadowArea;
    }
    if (shadow.isValid())
        g.drawImageAt (shadow, shadowFor.getX(), shadowFor.getY());

    g.setColour (theme->panel.withAlpha ((juce::uint8) 247));
    g.fillPath (body);
    g.setGradientFill (juce::ColourGradient (white (18), 0.0f, panel.getY(), white (0), 0.0f, panel.getY() + 160.0f, false));
    g.fillPath (body);
    g.setGradientFill (juce::ColourGradient (white (76), 0.0f, panel.getY(), white (15), 0.0f, panel.getBottom(), false));
    // Half a pixel inwards, so the one-pixel outline stays within the panel and fills whole pixels
    // at scale 1.
    g.drawRoundedRectangle (panel.reduced (0.5f), 18.0f, 1.0f);

    const auto inner = shape.inner;
    g.setColour (juce::Colours::white);
    g.setFont (sv::ui::font (21.0f, sv::ui::medium, -0.01f));
    g.drawText ("Voices", inner.withHeight (std::min (inner.getHeight(), 40)), juce::Justification::centredLeft, false);
}

void VoicePicker::paint (juce::Graphics& g)
{
    // The darkened window, the panel with its shadow and the title change only with the size and the
    // theme: they are kept as one image, and only the cards are drawn every time.
    backdrop.draw (g, getLocalBounds(), backdropTheme != theme, [this] (juce::Graphics& into) { paintBackdrop (into); });
    // Set after the draw, so the changed flag is true for just the first paint with a new theme.
    // Pointers are compared, and the null it starts from makes the first paint count as a change.
    backdropTheme = theme;
    const auto inner = shape.inner;

    const auto shown = shownVoices();
    const auto chosen = voiceBox.getText();
    // This is the member; a name before :: is looked up without variables, so cards:: still means
    // the namespace. The list is rebuilt in full even when one card's area is repainted, because
    // the loop below ignores the clip.
    cards.clear();
    const auto grid = shape.grid;
    // The wheel handler adds to scroll without limits and a filter can shorten the list, so this
    // must come before visibleCards and cardBounds use it.
    scroll = cards::clampScroll (scroll, (int) shown.size(), grid.getHeight());

    {
        // The grid's clip ends with this block; the texts drawn after it are not cut to the grid.
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (grid);
        const auto [first, last] = cards::visibleCards ((int) shown.size(), grid, scroll);
        for (int i = first; i < last; ++i)
        {
            const auto& name = shown[(size_t) i];
            const auto card = cards::cardBounds (i, grid, scroll);
            // Only visible cards are recorded, so cards[0] is shown[first] and positions in the
            // two lists differ once the grid is scrolled. mouseMove therefore looks a card up by
            // name.
            cards.emplace_back (card, name);
            const bool isChosen = name == chosen, hovered = i == hover;
            g.setColour (isChosen ? theme->accent.withAlpha ((juce::uint8) 71) : white (hovered ? 20 : 11));
            g.fillRoundedRectangle (card, 10.0f);
            g.setColour (isChosen ? theme->accentLight.withAlpha ((juce::uint8) 204) : white (hovered ? 51 : 26));
            g.drawRoundedRectangle (card.reduced (0.5f), 10.0f, 1.0f);

            // Normally a 52 pixel square; on a card narrower than 68 pixels the width shrinks,
            // down to 0, while the height stays.
            const juce::Rectangle<float> art (card.getX() + 8.0f, card.getY() + 8.0f,
                                              std::min (std::max (card.getWidth() - 16.0f, 0.0f), 52.0f), 52.0f);
            drawArt (g, art, name);
            const auto a = about (name);
            const float textX = art.getRight() + 12.0f;
            // Leaves 40 pixels for the mark. On a card 340 wide the text starts at 72 and gets 340
            // - 72 - 40 = 228, ending at 300, and the mark's box starts at 308.
            const float textWidth = std::max (0.0f, std::max (0.0f, card.getRight() - textX) - 40.0f);
            g.setColour (theme->text);
            g.setFont (sv::ui::font (15.0f, sv::ui::medium, 0.0f));
            g.drawText (a.title, juce::Rectangle<float> (textX, card.getY(), textWidth, 37.4f), juce::Justification::bottomLeft, true);
            g.setColour (theme->textDim);
            g.setFont (sv::ui::font (11.5f, sv::ui::light, 0.0f));
            g.drawText (a.description, juce::Rectangle<float> (textX, card.getY() + 37.4f, textWidth, 30.6f), juce::Justification::topLeft,
                        true);

            // Corner of the 20 pixel box both marks are drawn in. Its centre is 24 + 10 = 34
            // pixels down, the middle of the card; the chosen voice gets a tick, the others a
            // plus.
            const float px = card.getRight() - 32.0f, ry = card.getY() + 24.0f;
            juce::Path mark;
            if (isChosen)
            {
                mark.startNewSubPath (px + 4.0f, ry + 10.0f);
                mark.lineTo (px + 8.5f, ry + 15.0f);
                mark.lineTo (px + 17.0f, ry + 4.0f);
                g.setColour (theme->accentLight);
            }
            else
            {
                mark.startNewSubPath (px + 10.0f, ry + 3.0f);
                mark.lineTo (px + 10.0f, ry + 17.0f);
                mark.startNewSubPath (px + 3.0f, ry + 10.0f);
                mark.lineTo (px + 17.0f, ry + 10.0f);
                g.setColour (white (hovered ? 230 : 140));
            }
            stroke (g, mark);
        }
    }

    if (shown.empty())
    {
        g.setColour (theme->textDim);
        g.setFont (sv::ui::font (14.0f, sv::ui::light, 0.0f));
        // Asks the box's own count, not the shown list, to tell having no voices from having
        // filtered them all out.
        const auto text = cards::emptyGridText (voiceBox.getNumItems() == 0, tab, context.voiceHelperRuns(), windowsBuild);
        const juce::Rectangle<int> area (grid.getX() + 30, grid.getY() + 30, std::max (0, grid.getWidth() - 60),
                                         std::max (0, grid.getHeight() - 60));
        g.drawFittedText (text, area, juce::Justification::centred, 3);
    }

    // Drawn last because this strip, 86 to 68 pixels above the panel's bottom, reaches into the
    // grid, which normally ends 74 above it.
    if (status.isNotEmpty())
    {
        g.setColour (theme->accentLight);
        g.setFont (sv::ui::font (12.0f, sv::ui::light, 0.0f));
        g.drawText (status, juce::Rectangle<int> (inner.getX(), shape.panel.getBottom() - 86, inner.getWidth(), 18),
                    juce::Justification::centredLeft, true);
    }
}

// The pointer leads into cards and is good only until the next paint clears that list.
const juce::String* VoicePicker::cardAt (juce::Point<float> p) const
{
    for (const auto& [area, name] : cards)
        if (area.contains (p))
            return &name;
    return nullptr;
}

void VoicePicker::mouseMove (const juce::MouseEvent& e)
{
    int now = -1;
    if (const auto* name = cardAt (e.position))
    {
        const auto shown = shownVoices();
        for (int i = (int) shown.size(); --i >= 0;)
            if (shown[(size_t) i] == *name)
            {
                now = i;
                break;
            }
    }
    // Most moves stay on one card and end here without a repaint.
    if (now == hover)
        return;
    // Only the two cards whose look changed are drawn again.
    const auto cardArea = [this] (int index)
    {
        return index < 0 ? juce::Rectangle<int>()
                         : cards::cardBounds (index, shape.grid, scroll).getSmallestIntegerContainer().getIntersection (shape.grid);
    };
    repaint (cardArea (hover));
    hover = now;
    repaint (cardArea (hover));
}

void VoicePicker::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    scroll += cards::wheelScroll (wheel.deltaY, wheel.isSmooth);
    repaint(); // paint clamps it
}

void VoicePicker::mouseDown (const juce::MouseEvent& e)
{
    // A press on the darkened margin closes the overlay; one on the panel beside the cards finds
    // no name below and does nothing.
    if (!shape.panel.contains (e.getPosition()))
    {
        if (onClose)
            onClose();
        return;
    }
    if (cards.empty())
        return;
    // Stays valid through the calls below because repaint only schedules a paint; openMenu copies
    // the name for its later callback.
    const auto* name = cardAt (e.position);
    if (name == nullptr)
        return;
    // isPopupMenu covers the right button, and control-click on macOS; the second test brings
    // control-click to the other platforms.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
        openMenu (*name);
    else
        choose (*name);
}

void VoicePicker::openMenu (const juce::String& name)
{
    const bool builtIn = isOfficial (name);
    const auto lines = cards::cardMenu (name, builtIn, cards::hiddenCount (context.setting ("hiddenVoices", juce::var())),
                                        !builtIn && pictureFileFor (name).existsAsFile());
    juce::PopupMenu menu;
    for (const auto& line : lines)
    {
        // A header line has id 0 too, so it must be tested before the separator's id.
        if (line.header)
            menu.addSectionHeader (line.text);
        else if (line.id == 0)
            menu.addSeparator();
        else
            menu.addItem (line.id, line.text, line.enabled);
    }
    juce::Component::SafePointer<VoicePicker> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options(),
                        [self, name] (int item)
                        {
                            // 0 reports a menu closed without a choice, so no line that can be
                            // picked may use that id.
                            if (auto* cardsNow = self.getComponent(); cardsNow != nullptr && item != 0)
                                cardsNow->menuChosen (name, item);
                        });
}

void VoicePicker::menuChosen (const juce::String& name, int item)
{
    const auto hidden = context.setting ("hiddenVoices", juce::var());
    if (item == cards::bringBack)
    {
        // An empty list brings every removed voice back at once.
        context.setSetting ("hiddenVoices", juce::Array<juce::var>());
    }
    else if (item == cards::removeVoice)
    {
        // Removing only hides: the item stays in the chooser and no recording is deleted.
        context.setSetting ("hiddenVoices", cards::withHidden (hidden, name));
        status = cards::removedText (name);
    }
    else if (item == cards::removePicture)
    {
        for (const auto& file : cards::pictureFiles (picturesFolder(), name))
            file.deleteFile();
    }
    else if (item == cards::setPicture)
    {
        // Held in a member because the dialog must outlive this call; destroying the chooser would
        // end it before the callback.
        chooser = std::make_unique<juce::FileChooser> (
            "A picture for " + name, juce::File::getSpecialLocation (juce::File::userPicturesDirectory), "*.jpg;*.jpeg;*.png");
        juce::Component::SafePointer<VoicePicker> self (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self, name] (const juce::FileChooser& dialog)
                              {
                                  if (auto* cardsNow = self.getComponent())
                                      cardsNow->pictureChosen (name, dialog.getResult());
                              });
        return;
    }
    repaint();
}

void VoicePicker::pictureChosen (const juce::String& name, const juce::File& picture)
{
    // Read whole before anything is deleted: the chosen file may be the picture it replaces.
    juce::MemoryBlock bytes;
    // A cancelled dialog hands back an empty File, which doesn't exist, so it leaves here with
    // nothing changed.
    if (!picture.existsAsFile() || !picture.loadFileAsData (bytes))
        return;
    // Decoding proves that the bytes are a picture before they replace one.
    const auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
    if (!image.isValid())
        return;
    const auto folder = picturesFolder();
    const auto target = cards::pictureTarget (folder, name, picture);
    // The extensions differ when pictureTarget fell back to .png: a .gif is encoded again as PNG,
    // while PHOTO.JPG matches .jpg and keeps its bytes as they are.
    if (target.getFileExtension() != picture.getFileExtension().toLowerCase())
    {
        juce::MemoryOutputStream png;
        if (!juce::PNGImageFormat().writeImageToStream (image, png))
            return;
        bytes = png.getMemoryBlock();
    }
    // Written before the old files are deleted, so a failure here leaves the earlier picture in
    // place.
    if (!folder.createDirectory() || !sv::replaceFileAtomically (target, bytes.getData(), bytes.getSize()))
    {
        status = "Couldn't keep the picture for " + name + " in " + folder.getFullPathName();
        repaint();
        return;
    }
    // Leaves one picture per voice: after a new .png, an older .jpg would otherwise remain beside
    // it.
    for (const auto& file : cards::pictureFiles (folder, name))
        if (file != target)
            file.deleteFile();
    status = cards::pictureText (name);
    repaint();
}

void VoicePicker::openRecordingDialog (bool make)
{
    chooser = std::make_unique<juce::FileChooser> (make ? "A clean recording of you singing (10 to 30 seconds, no music)"
                                                        : "A clean recording of the voice (no music)",
                                                   juce::File(), audioPatterns);
    juce::Component::SafePointer<VoicePicker> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [self, make] (const juce::FileChooser& dialog)
                          {
                              if (auto* cardsNow = self.getComponent())
                                  cardsNow->recordingChosen (dialog.getResult(), make);
                          });
}

void VoicePicker::recordingChosen (const juce::File& recording, bool make)
{
    // Also the way out of a cancelled dialog, whose result is an empty File.
    if (!recording.existsAsFile())
        return;
    if (make)
    {
        makeVariants (recording);
        return;
    }
    // The recording is only handed over here; its card appears once the chooser has an item for
    // it.
    context.addVoice (recording);
    status = cards::addingText (recording);
    repaint();
}
} // namespace sv::ai

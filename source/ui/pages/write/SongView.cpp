/*
 * Shows a song's sections as blocks and lets the user reshape a working copy of them before it is
 * sent. An edit changes shape and ends in markEdited; follow, run by ticks and by most gestures,
 * later lets commitShape send it, which turns edited off and rebuilding on. While rebuilding is
 * set new edits are refused, until follow loads a new version or finds that the send ended without
 * one. selected, picked and dragIndex are indexes into shape, so code that reorders or reloads it
 * has to mind them too. Painting and hit-testing get their left and right edges from the same
 * rules.
 */
#include "ui/pages/write/SongView.h"

#include "ui/look/Theme.h"
#include "ui/pages/write/SectionRules.h"

#include <algorithm>

namespace rules = sv::ui::sections;

// Wires the buttons to the same methods the menus and the Delete key use. The callbacks capture
// this, which holds because the buttons are members and go with the view.
SongView::SongView (sv::ui::PageContext& c) : Page (c)
{
    aiLayerButton.getProperties().set ("primary", true);
    aiLayerButton.setTooltip ("An instrument played by the AI over the sections you picked (shift-click for more): "
                              "drums, bass, guitar, keys, strings...");
    aiLayerButton.onClick = [this] { aiLayerClicked(); };
    addButton.setTooltip ("add a section (a verse, a chorus, a drop...) after the one you picked");
    duplicateButton.setTooltip ("play the section you picked twice");
    removeButton.setTooltip ("take the section you picked out");
    addButton.onClick = [this] { showAddMenu(); };
    duplicateButton.onClick = [this] { duplicateSelected(); };
    removeButton.onClick = [this] { removePicked(); };
    undoButton.onClick = [this] { undoShape(); };
    for (auto* b : { &addButton, &duplicateButton, &removeButton, &undoButton, &aiLayerButton })
    {
        // The view keeps the keyboard focus, so Delete still removes after a button click.
        b->setWantsKeyboardFocus (false);
        b->setMouseClickGrabsKeyboardFocus (false);
        // Added without being made visible; follow decides when the shape buttons show.
        addChildComponent (b);
    }
    setWantsKeyboardFocus (true);
}

SongView::~SongView() = default;

//==================================================================================================
// Following the song.

void SongView::refresh (const sv::ui::Tick& tick)
{
    follow (tick.status, tick.at, true);
}

void SongView::refreshNow()
{
    // The status copy may be older than the last send, so false skips the sendEnded check;
    // otherwise a job that has not yet seen the shape could pass for one that is done with it.
    follow (context.status(), juce::Time::getMillisecondCounter(), false);
}

void SongView::follow (const sv::song::job::Status& status, juce::uint32 now, bool polled)
{
    // Runs before the reload below, so that the same pass can already bring back the song's shape.
    if (polled && rules::sendEnded (rebuilding, status, seenChange, now, sentAt))
    {
        // The job took the shape and made no new version (it failed or changed nothing): back to
        // the song's own shape rather than "rebuilding" for ever.
        rebuilding = false;
        // The value from before the first load, so the version already seen no longer counts as
        // loaded.
        seenChange = -1;
    }
    if (rules::reloads (status, seenChange, edited))
    {
        seenChange = status.songVersion;
        shape = rules::shapeOf (status.song.sections);
        rebuilding = false;
        // A shorter shape leaves indexes past its end: going from six blocks to four turns
        // selected 5 into -1 and picks {3, 5} into {3}.
        if (selected >= (int) shape.size())
            selected = -1;
        std::erase_if (picked, [this] (int i) { return i < 0 || i >= (int) shape.size(); });
    }
    // Comes after the reload and before the buttons, because commitShape changes edited and the
    // buttons are worked out from it.
    if (rules::commitsNow (edited, rebuilding, dragMode, now, lastEditMs))
        commitShape();

    const auto b = rules::buttons (status.songOpen, inStudio, edited, selected, (int) picked.size(), (int) shape.size());
    // Touches a button only where its state differs, so a tick without a change leaves it alone.
    const auto set = [] (juce::Button& button, bool visible, bool enabled)
    {
        if (button.isVisible() != visible)
            button.setVisible (visible);
        if (button.isEnabled() != enabled)
            button.setEnabled (enabled);
    };
    set (addButton, b.shown, true);
    set (duplicateButton, b.shown, b.duplicateOn);
    set (removeButton, b.shown, b.removeOn);
    set (undoButton, b.undoShown, true);
    // Built only for two picks or more: a tick with nothing changed allocates nothing here.
    const int picks = (int) picked.size();
    // The literal has to stay equal to what removeText gives for fewer than two picks, or each
    // tick would set the text again.
    if (picks < 2 ? removeButton.getButtonText() != "remove" : removeButton.getButtonText() != rules::removeText (picks))
        removeButton.setButtonText (rules::removeText (picks));
    if (aiLayerButton.isVisible())
        aiLayerButton.setVisible (false);
    // Unconditional, because the progress bar and the playhead move without any change to the
    // shape.
    repaint();
}

void SongView::aiLayerClicked()
{
    calls.add ("aiLayerClicked");
    // With changes unsent or not yet applied, an index into shape may name a different section in
    // the song.
    if (edited || rebuilding || shape.empty())
        return;
    int low = 0, high = (int) shape.size() - 1;
    // picked is an ordered set, so its ends are the lowest and highest pick. The run has no gaps:
    // picks 1 and 4 open the layer at 1 for four sections, 2 and 3 included.
    if (!picked.empty())
        low = *picked.begin(), high = *picked.rbegin();
    else if (selected >= 0)
        low = high = selected;
    context.navigator().openAiLayer (low, high - low + 1);
}

juce::String SongView::shownName (int index) const
{
    return rules::shownName (shape, index);
}

int SongView::shapeBars() const
{
    int total = 0;
    for (const auto& item : shape)
        total += item.bars;
    return std::max (total, 1);
}

const ArrView* SongView::window (const sv::song::job::Status& status) const
{
    // Null tells barX and blockBounds that no window applies. barWindow is set from outside and
    // not owned here, so it can be null on the strip as well.
    return inStudio && status.songOpen ? barWindow : nullptr;
}

// Gives the block's area for hit-testing; paintBlocks then replaces the height with one that
// follows the energy, which this does not. An index outside the shape gives an empty rectangle.
juce::Rectangle<float> SongView::blockRect (int index) const
{
    if (index < 0 || index >= (int) shape.size())
        return {};
    const auto area = rules::areaOf ((float) getWidth(), (float) getHeight(), inStudio);
    const auto* bars = window (context.status());
    const int total = shapeBars();
    // Bars before the block: with lengths 4, 8 and 8, index 2 starts at bar 12 and ends at 20.
    int first = 0;
    for (int i = 0; i < index; ++i)
        first += shape[(size_t) i].bars;
    const float left = rules::barX (first, area, total, bars);
    const float right = rules::barX (first + shape[(size_t) index].bars, area, total, bars);
    return rules::blockBounds (left, right, area, bars != nullptr);
}

std::vector<juce::Rectangle<float>> SongView::blockRects() const
{
    // One rectangle for each entry, in shape order, so a hit's position in the list is also the
    // index into shape.
    std::vector<juce::Rectangle<float>> rects;
    rects.reserve (shape.size());
    for (int i = 0; i < (int) shape.size(); ++i)
        rects.push_back (blockRect (i));
    return rects;
}

//==================================================================================================
// Editing.

void SongView::markEdited()
{
    edited = true;
    // Restarts the pause that commitsNow measures, so a run of quick edits goes out as one send.
    lastEditMs = juce::Time::getMillisecondCounter();
    repaint();
}

void SongView::commitShape()
{
    // Lets callers run this without checking first; with nothing to send, rebuilding stays as it
    // was.
    if (!edited)
        return;
    calls.add ("commitShape", (int) shape.size());
    context.rearrange (shape);
    // follow hands this time to sendEnded, which weighs it against the time of the polled status.
    sentAt = juce::Time::getMillisecondCounter();
    edited = false;
    rebuilding = true;
    repaint();
}

void SongView::duplicateSelected()
{
    if (rebuilding)
        return;
    // duplicate changes shape in place and returns the index of the copy; a negative result means
    // there was nothing to duplicate, so no edit is marked.
    const int copy = rules::duplicate (shape, selected);
    if (copy < 0)
        return;
    selected = copy;
    picked = { selected };
    markEdited();
}

void SongView::removePicked()
{
    if (rebuilding)
        return;
    // Takes out the blocks in place and returns the one to select next, negative if nothing was
    // removed.
    const int next = rules::remove (shape, picked, selected);
    if (next < 0)
        return;
    selected = next;
    // The old picks are indexes into the longer shape and would now point at other blocks.
    picked = { selected };
    markEdited();
}

void SongView::undoShape()
{
    // Drops only changes that are still unsent. Both fields are reset before refreshNow, because
    // follow does not reload over an edited shape and could send it instead.
    edited = false;
    seenChange = -1;
    refreshNow();
}

void SongView::showAddMenu()
{
    const auto& status = context.status();
    if (!status.songOpen || rebuilding)
        return;
    // Taken from the song's own sections, not from shape, so removing a block from the working
    // copy does not alter what is offered.
    const auto kinds = rules::addKinds (status.song.sections);
    std::vector<sv::song::arrange::Item> items;
    for (const auto& kind : kinds)
        items.push_back ({ kind.section, status.song.sections[(size_t) kind.section].bars, kind.name.toStdString() });

    juce::PopupMenu menu;
    menu.addSectionHeader (rules::addMenuHeader (shape, selected));
    // Ids start at 1 because JUCE reports 0 for a dismissed menu; the callback subtracts the 1
    // again.
    for (int i = 0; i < (int) items.size(); ++i)
        menu.addItem (i + 1, items[(size_t) i].name);
    auto options = juce::PopupMenu::Options();
    // The section menu also leads here on the studio strip, where the button is hidden and cannot
    // anchor the menu.
    options = addButton.isShowing() ? options.withTargetComponent (&addButton) : options.withMousePosition();
    menu.showMenuAsync (options,
                        [safe = juce::Component::SafePointer<SongView> (this), items] (int chosen)
                        {
                            auto* view = safe.getComponent();
                            if (view != nullptr && chosen >= 1 && chosen <= (int) items.size())
                                view->addEntry (items[(size_t) chosen - 1]);
                        });
}

void SongView::addEntry (const sv::song::arrange::Item& item)
{
    // Checked again, since the shape may have been sent while the menu was open.
    if (rebuilding)
        return;
    // An index past the end is passed as -1, which places the item last; the return value is where
    // it landed.
    selected = sv::ui::sections::insertAfter (shape, selected < (int) shape.size() ? selected : -1, item);
    markEdited();
}

// block must be a valid index, as it is used unchecked; mouseDown passes it only after blockAt has
// found a block.
void SongView::showSectionMenu (int block)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (juce::String (shape[(size_t) block].name).toUpperCase());
    // The ids are a contract with sectionMenuChosen: 1 to 3 become VaryKind by subtracting 1, so
    // these three must keep the order of that enum.
    menu.addItem (1, "Hit harder (everything plays, crash, busier hats)");
    menu.addItem (2, "Breakdown (drums and bass drop out, the rest muffled)");
    menu.addItem (3, "Build into the next section (snare roll, rising filter, a beat of silence)");
    if (edited)
        menu.addSectionHeader ("your new shape is rebuilt first");
    menu.addSeparator();
    menu.addItem (10, "Add a section after it...");
    menu.addItem (11, "Duplicate it (play it twice)");
    // Disabled for the last remaining block, so this menu cannot empty the shape.
    menu.addItem (12, "Remove it", shape.size() > 1);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [safe = juce::Component::SafePointer<SongView> (this), block] (int chosen)
                        {
                            if (auto* view = safe.getComponent())
                                view->sectionMenuChosen (block, chosen);
                        });
}

void SongView::sectionMenuChosen (int block, int chosen)
{
    if (block < 0 || block >= (int) shape.size())
        return; // the shape was reloaded shorter while the menu was open
    if (chosen >= 1 && chosen <= 3)
    {
        // The new shape goes first, so the job applies it before the change and block names the
        // same section in the new order.
        commitShape();
        context.changeSection (block, (sv::song::job::VaryKind) (chosen - 1));
    }
    else if (chosen == 10)
        showAddMenu();
    else if (chosen == 11)
        duplicateSelected();
    else if (chosen == 12)
        removePicked();
}

//==================================================================================================
// The mouse and keys.

void SongView::mouseMove (const juce::MouseEvent& e)
{
    const bool band = rules::onResizeBand (blockRects(), e.position.x, e.position.y);
    setMouseCursor (band ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void SongView::mouseDown (const juce::MouseEvent& e)
{
    const auto& status = context.status();
    if (!status.songOpen || rebuilding)
        return;
    // dragIndex keeps the last pressed block, so this 0 is what makes mouseDrag ignore a drag that
    // follows a menu click, a toggling click or a press on empty space.
    dragMode = 0;
    const auto rects = blockRects();
    const float x = e.position.x, y = e.position.y;
    // The right button (Ctrl only on macOS): elsewhere Ctrl is the command key, whose click picks.
    if (e.mods.isPopupMenu())
    {
        const int block = rules::blockAt (rects, x, y);
        if (block < 0)
            return;
        // The menu is asynchronous, so the selection below is in place before a choice comes back.
        showSectionMenu (block);
        selected = block;
        picked = { block };
        repaint();
        return;
    }

    // JUCE expects a component to be on screen when it takes the focus, which keyPressed needs for
    // Delete.
    if (isShowing())
        grabKeyboardFocus();
    const auto press = rules::pressAt (rects, x, y, e.mods.isShiftDown() || e.mods.isCommandDown());
    if (press.toggle)
    {
        // togglePick changes picked itself and returns the new selected; returning here leaves the
        // other picks alone and starts no drag.
        selected = rules::togglePick (picked, press.block);
        refreshNow();
        return;
    }
    if (press.block >= 0)
    {
        dragIndex = selected = press.block;
        dragMode = press.dragMode;
    }
    else
        selected = -1;
    // A plain press replaces earlier picks with the pressed block, or with none on empty space.
    picked.clear();
    if (selected >= 0)
        picked.insert (selected);

    downX = x;
    const int total = shapeBars();
    const double shown = inStudio && barWindow != nullptr ? barWindow->shownBars (total) : (double) total;
    // The scale and the length are frozen at the press. Lengthening a block changes the total and
    // with it the drawn scale, so a live value would shift under the pointer. A view 816 px wide
    // showing 40 bars gives 800 / 40 = 20 px for each bar; the lower limit avoids a division by
    // zero.
    pxPerBar = (float) (std::max (getWidth() - 16, 0) / std::max (shown, 1.0e-6));
    if (dragIndex >= 0 && dragIndex < (int) shape.size())
        barsAtDown = shape[(size_t) dragIndex].bars;
    refreshNow();
}

void SongView::mouseDrag (const juce::MouseEvent& e)
{
    // Checked on each move, because a tick may reload a shorter shape during the drag.
    if (dragIndex < 0 || dragIndex >= (int) shape.size())
        return;
    const float x = e.position.x;
    if (dragMode == 1)
    {
        // Movement that rounds to 0 px is ignored, so a click does not reorder anything.
        if (juce::roundToInt (x - downX) == 0)
            return;
        const int to = rules::dragTarget (blockRects(), dragIndex, x);
        if (to == dragIndex)
        {
            repaint();
            return;
        }
        // Exchanges the two entries and leaves any others in place. dragIndex follows the block,
        // so the next move carries on from its new position.
        std::swap (shape[(size_t) dragIndex], shape[(size_t) to]);
        dragIndex = selected = to;
        picked = { to };
        markEdited();
    }
    else if (dragMode == 2)
    {
        // Works from the length at the press and the whole distance since, not from the last move,
        // so rounding does not add up.
        const int bars = rules::lengthened (barsAtDown, x - downX, pxPerBar);
        auto& entry = shape[(size_t) dragIndex];
        // Leaving without markEdited keeps an unchanged length from counting as an edit or
        // restarting the pause.
        if (bars == entry.bars)
        {
            repaint();
            return;
        }
        entry.bars = bars;
        markEdited();
    }
}

void SongView::mouseUp (const juce::MouseEvent&)
{
    // Cleared before the refresh, since follow passes dragMode to commitsNow.
    dragMode = 0;
    refreshNow();
}

bool SongView::keyPressed (const juce::KeyPress& key)
{
    const bool removeKey = key.getKeyCode() == juce::KeyPress::backspaceKey || key.getKeyCode() == juce::KeyPress::deleteKey;
    const auto mods = key.getModifiers();
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown() && !mods.isCommandDown();
    // Returning false lets JUCE offer the key to the parent components, so shortcuts that combine
    // Delete with a modifier can still work there.
    if (!removeKey || !plain || !context.status().songOpen || rebuilding)
        return false;
    removePicked();
    refreshNow();
    return true;
}

void SongView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float width = (float) std::max (getWidth() - 16, 0);
    // wheel returns true once the bar window has used the movement; 8 px is the left margin and
    // width leaves out both margins.
    if (inStudio && barWindow != nullptr && barWindow->wheel (e, wheel, 8.0f, width, shapeBars()))
        return;
    Component::mouseWheelMove (e, wheel); // on to the parent
}

void SongView::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // scales.
    if (!inStudio || barWindow == nullptr || !(scale > 0.0f))
        return;
    const float width = (float) std::max (getWidth() - 16, 0);
    const int total = shapeBars();
    // The factor is the inverse of the pinch: a scale of 2 passes 0.5. The bar under the pointer
    // is the point to zoom about.
    barWindow->zoomAbout (1.0 / scale, barWindow->barAt (e.position.x, 8.0f, width, total), total);
}

//==================================================================================================
// Layout and drawing.

void SongView::resized()
{
    if (inStudio)
        return; // the strip shows no buttons; refresh keeps them hidden
    const int width = std::max (getWidth() - 16, 0);
    const int rowHeight = std::min (std::max (getHeight() - 8, 0), 24);
    const int centre = 4 + rowHeight / 2;
    // Places the buttons from right to left, leaving 120 px free at the right end. In a view 816
    // px wide, right starts at 688: undo spans 602 to 682, remove 516 to 596, duplicate 430 to 510
    // and add 332 to 424.
    int right = 8 + width - 120;
    for (auto [button, w] :
         { std::pair{ &undoButton, 80 }, std::pair{ &removeButton, 80 }, std::pair{ &duplicateButton, 80 }, std::pair{ &addButton, 92 } })
    {
        right -= 6;
        button->setBounds (right - w, centre - 12, w, 24);
        right -= w;
    }
}

void SongView::paint (juce::Graphics& g)
{
    const auto& theme = *sv::ui::theme (context.themeIndex());
    const auto& status = context.status();
    paintBlocks (g, theme, status);

    // rebuilding counts as well, so the track is already there between the send and the first
    // status that reports a busy job.
    if (rules::jobBusy (status) || rebuilding)
    {
        const float width = (float) getWidth() - 16.0f, y = (float) getHeight() - 3.0f;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 26));
        g.fillRoundedRectangle (8.0f, y, width, 3.0f, 1.5f);
        g.setColour (theme.accent);
        g.fillRoundedRectangle (8.0f, y, std::max (width * status.progress, 0.0f), 3.0f, 1.5f);
    }
}

void SongView::paintBlocks (juce::Graphics& g, const sv::ui::Theme& theme, const sv::song::job::Status& status)
{
    const auto area = rules::areaOf ((float) getWidth(), (float) getHeight(), inStudio);
    const bool song = status.songOpen;
    std::vector<rules::Block> blocks;
    juce::String header;
    if (song)
    {
        // Built from the working shape, so unsent edits show at once and block i is entry i of
        // shape, as the pick test below needs.
        blocks = rules::songBlocks (shape, status.song.sections);
        header = rules::songHeader (status.song, rules::totalBars (blocks), edited, rebuilding);
    }
    else if (status.hasReference)
    {
        blocks = rules::referenceBlocks (status.reference.sections);
        header = "THE SHAPE OF YOUR REFERENCE";
    }
    const int total = rules::totalBars (blocks);

    if (rules::headerDrawn (inStudio, rules::jobBusy (status), edited, rebuilding))
    {
        g.setFont (sv::ui::mono (10.5f, false, 0.12f));
        g.setColour (edited ? theme.accentLight : theme.textDim);
        const auto text = rules::headerShown (status, header);
        if (inStudio)
            g.drawText (text, juce::Rectangle<float> (508.0f, 4.0f, std::max (area.width - 500.0f, 0.0f), area.header),
                        juce::Justification::centredRight, true);
        else
            g.drawText (text, juce::Rectangle<float> (8.0f, 4.0f, song ? std::max (area.width - 330.0f, 0.0f) : area.width, area.header),
                        juce::Justification::centredLeft, true);
    }

    const float inner = std::max ((float) getHeight() - 8.0f, 0.0f);
    // Leaves before any bar is mapped, so the mapping below does not see a total of 0.
    if (blocks.empty() || total == 0)
    {
        g.setFont (sv::ui::font (14.0f, sv::ui::light, 0.0f));
        g.setColour (theme.textDim);
        g.drawText ("Your song's sections appear here: intro, verses, choruses, the bridge...",
                    juce::Rectangle<float> (8.0f, 4.0f + area.header, area.width, inner - area.header), juce::Justification::centred, true);
        return;
    }

    // Restores the clip on leaving. The bar window can put blocks beyond the strip's sides, hence
    // the clip; its 8 px margin above leaves room for the playhead, which starts 4 px over the
    // area.
    juce::Graphics::ScopedSaveState saved (g);
    if (inStudio)
        g.reduceClipRegion (juce::Rectangle<float> (8.0f, area.top - 8.0f, area.width, area.height + 16.0f).toNearestInt());

    const auto* bars = song ? window (status) : nullptr;
    g.setFont (sv::ui::mono (9.5f, false, 0.1f));
    for (int i = 0; i < (int) blocks.size(); ++i)
    {
        const auto& block = blocks[(size_t) i];
        const float left = rules::barX (block.firstBar, area, total, bars);
        const float right = rules::barX (block.firstBar + block.bars, area, total, bars);
        // Skips blocks that lie wholly outside the area, which runs from 8 to 8 + width, with 4 px
        // to spare on both sides.
        if (right < 4.0f || left > 12.0f + area.width)
            continue;
        auto r = rules::blockBounds (left, right, area, bars != nullptr);
        const float height = rules::blockHeight (area, block.energy, inStudio);
        // Keeps the blocks on a common base line: with the area's top at 40 and height 100, a
        // block 60 high starts at 80.
        r = r.withTop (area.top + area.height - height).withHeight (height);
        g.setColour (rules::blockColour (block.name, theme));
        g.fillRoundedRectangle (r, 6.0f);

        if (song && (picked.count (i) > 0 || i == selected))
        {
            g.setColour (juce::Colours::white);
            g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 2.0f);
            g.fillRoundedRectangle (r.getRight() - 4.0f, r.getY() + height / 2.0f - 10.0f, 3.0f, 20.0f, 1.5f);
        }
        if (r.getWidth() > 40.0f)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 230));
            const auto label = rules::blockLabel (block.name, block.bars, song, inStudio);
            if (inStudio)
            {
                // Limits the label to the visible part, so a block reaching from -100 to 200 still
                // has its name starting near the left edge. The max below keeps the box from
                // getting a negative width.
                const float from = std::max (r.getX(), 8.0f), to = std::min (r.getRight(), 8.0f + area.width);
                const auto box = r.withLeft (from).withRight (std::max (from, to)).reduced (6.0f, 3.0f);
                g.drawFittedText (label, box.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
            }
            else
                g.drawFittedText (label, r.reduced (8.0f, 7.0f).toNearestInt(), juce::Justification::topLeft, 2, 0.8f);
        }
    }

    const auto head = context.songPlayhead();
    // Hidden while edited, as the blocks drawn then no longer match the song being played.
    if (song && !edited && head.length > 0.0 && head.playing)
    {
        // With a window the position becomes a bar through the tempo; without one it is a share of
        // the whole, so 30 s of 120 s over 800 px lies 200 px in.
        const float x = bars != nullptr ? bars->xOf (rules::playheadBar (head.position, status.song.bpm), area.left, area.width, total)
                                        : area.left + (float) std::clamp (head.position / head.length, 0.0, 1.0) * area.width;
        g.setColour (juce::Colours::white);
        g.drawLine (x, area.top - 4.0f, x, area.top + area.height, 1.5f);
    }
}

// The studio's clip menu, fold-group menu, remove and rename dialogs, and the clip and group
// operations they and the keys share. Every callback holds a safe pointer to the view, runs behind
// the exception boundary, and does nothing once the view or the track it named has gone.

#include "ui/pages/studio/StudioView.h"

#include "ui/widgets/Guarded.h"

namespace rules = sv::ui::studio;

namespace
{
const juce::String freezeItem = "Freeze to audio   (a new audio track, as you hear it; this one muted)";

/** The dialog that asks for a new name, text filled in. */
StudioView::Ask nameAsk (const char* title, const juce::String& text)
{
    StudioView::Ask question;
    question.title = title;
    question.ok = "Rename";
    question.cancel = "Cancel";
    question.edit = true;
    question.text = text;
    return question;
}

/** The track's display name at index, empty for a stale index. */
juce::String nameOf (const sv::song::job::Status& status, int track)
{
    // Callers compare this result with a name they stored earlier, so a vanished track shows up as
    // an empty string and no out-of-range read happens.
    return track >= 0 && track < (int) status.trackInfos.size() ? status.trackInfos[(size_t) track].name : juce::String();
}
} // namespace

//==================================================================================================
// Windows, or a test's answers.

void StudioView::showMenu (juce::PopupMenu menu, std::function<void (int)> chosen, juce::Rectangle<int> screenArea)
{
    // The wrapper is built before the branch below, so a test's answer passes through the same
    // filter and exception boundary as a real click. Id 0 is what JUCE reports for a menu
    // dismissed without a choice.
    auto guardedChoice = [chosen = std::move (chosen)] (int id)
    {
        if (id != 0)
            sv::ui::guarded ("the studio's menu", [&] { chosen (id); });
    };
    if (onMenu)
    {
        onMenu (menu, std::move (guardedChoice));
        return;
    }
    // The deletion check ties the menu to this view, so JUCE dismisses it if the view is deleted
    // while it is open.
    auto options = juce::PopupMenu::Options().withDeletionCheck (*this);
    if (!screenArea.isEmpty())
        options = options.withTargetScreenArea (screenArea);
    menu.showMenuAsync (options, std::move (guardedChoice));
}

// Shows one of three windows, depending on the question: a text field when edit is set, a plain
// message when cancel is empty, otherwise an OK and Cancel box. With onAsk set, the question goes
// there instead and no window opens.
void StudioView::ask (Ask question)
{
    if (onAsk)
    {
        onAsk (question);
        return;
    }
    // The callback can arrive long after this method has returned, so it holds its own copy of
    // question.done and checks the view first. Text is trimmed here, which lets the rename dialogs
    // treat an entry of spaces as empty.
    auto done = [safe = juce::Component::SafePointer<StudioView> (this), then = question.done] (bool ok, const juce::String& text)
    {
        if (safe != nullptr && then)
            sv::ui::guarded ("the studio's dialog", [&] { then (ok, text.trim()); });
    };
    using Icon = juce::MessageBoxIconType;
    if (question.edit)
    {
        auto* window = new juce::AlertWindow (question.title, question.message, Icon::NoIcon);
        window->addTextEditor (question.field, question.text, question.label);
        // The button values are what the callback receives as result: 1 for OK or return, 0 for
        // Cancel or escape. Only 1 counts as a yes.
        window->addButton (question.ok, 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton (question.cancel, 0, juce::KeyPress (juce::KeyPress::escapeKey));
        // The window is deleted after its callback, which still reads the text.
        window->enterModalState (true,
                                 juce::ModalCallbackFunction::create ([window, done, field = question.field] (int result)
                                                                      { done (result == 1, window->getTextEditorContents (field)); }),
                                 true);
        return;
    }
    // A question without a cancel text only informs; its done callback is not called on this path.
    if (question.cancel.isEmpty())
    {
        juce::AlertWindow::showMessageBoxAsync (Icon::NoIcon, question.title, question.message, question.ok, this);
        return;
    }
    // There is no text field here, so done receives an empty string next to the answer.
    juce::AlertWindow::showOkCancelBox (Icon::NoIcon, question.title, question.message, question.ok, question.cancel, this,
                                        juce::ModalCallbackFunction::create ([done] (int result) { done (result == 1, {}); }));
}

//==================================================================================================
// Clips and groups.

void StudioView::deletePicked()
{
    // The ranges are worked out before the picks are cleared, since they are built from them. The
    // track count goes along as the limit for track indices.
    const auto ranges = rules::pickedRanges (pickedClips, (int) context.status().trackInfos.size());
    pickedClips.clear();
    // The flag true silences the spans; the clip menu's "Bring it back" makes the same call with
    // false.
    for (const auto& [track, spans] : ranges)
        context.silenceTicks (track, spans, true);
    repaint();
}

// Cuts only strictly inside a clip: for one from 0 to 3840, a tick of 1920 splits it, while 0 or
// 3840 does nothing. The left part, here 0 to 1920, becomes the only picked clip.
void StudioView::splitClipAt (int track, int tick)
{
    for (const auto& hit : clipHits)
        if (hit.track == track && hit.firstTick < tick && tick < hit.endTick)
        {
            context.setSplit (track, tick, true);
            pickedClips = { { track, hit.firstTick, tick } };
            repaint();
            return;
        }
}

// Groups the picked tracks or, with none picked, the open one. Without either, nothing happens.
void StudioView::groupPicked()
{
    std::vector<int> tracks (pickedTracks.begin(), pickedTracks.end());
    if (tracks.empty() && openTrack() >= 0)
        tracks = { openTrack() };
    if (tracks.empty())
        return;
    // The names in use are collected from all tracks, not just the picked ones, so that the new
    // name can be chosen against every existing group.
    std::vector<juce::String> groups;
    for (const auto& info : context.status().trackInfos)
        groups.push_back (info.group);
    context.setGroup (tracks, rules::freeGroupName (groups));
    pickedTracks.clear();
    repaint();
}

//==================================================================================================
// The clip menu.

void StudioView::showClipMenu (int track, const ClipHit* hit, juce::Point<float> p)
{
    // The target is a snapshot of the click. The menu answers later, when the clips or sections
    // may have changed, so the choice works from these values and not from hit, which is a pointer
    // and is not kept.
    ClipMenuTarget target;
    target.track = track;
    target.section = hit != nullptr ? hit->section : sectionAt (p.x);
    target.cutTick = tickAtX (p.x, true);
    // A click outside a clip stores -1 for both ends, which disables cut and join in clipMenu.
    target.clipStart = hit != nullptr ? hit->firstTick : -1;
    target.clipEnd = hit != nullptr ? hit->endTick : -1;
    // The name is kept next to the index because an index alone could point to another track by
    // the time an item is chosen.
    target.name = nameOf (context.status(), track);
    showMenu (clipMenu (target),
              [safe = juce::Component::SafePointer<StudioView> (this), target] (int id)
              {
                  if (auto* view = safe.getComponent())
                      view->clipMenuChosen (id, target);
              });
    pick (track);
    repaint();
}

// Builds the menu from the target and the current status; the ids given here are the ones
// clipMenuChosen switches on. A stale track index gives an empty menu.
juce::PopupMenu StudioView::clipMenu (const ClipMenuTarget& target)
{
    const auto& status = context.status();
    juce::PopupMenu menu;
    if (target.track < 0 || target.track >= (int) status.trackInfos.size())
        return menu;
    const auto& info = status.trackInfos[(size_t) target.track];
    const auto& sections = status.song.sections;
    // A click can fall outside the song's sections. Then the header shows the track name alone and
    // "Bring it back" stays disabled.
    const bool inSection = target.section >= 0 && target.section < (int) sections.size();
    auto header = info.name.toUpperCase();
    if (inSection)
        header << juce::String::fromUTF8 ("  \xc2\xb7  ")
               << juce::String::fromUTF8 (sections[(size_t) target.section].name.c_str()).toUpperCase();
    menu.addSectionHeader (header);

    const auto picked = (int) pickedClips.size();
    // This item follows pickedClips and not the clicked clip, just as deletePicked does: three
    // picks read "Delete 3 clips", and none disables it.
    menu.addItem (1, picked >= 2 ? "Delete " + juce::String (picked) + " clips" : juce::String ("Delete this clip"), picked > 0);
    bool silenced = false;
    if (inSection)
    {
        const auto& s = sections[(size_t) target.section];
        // Section bounds are in bars and silence is in ticks, hence the factor. A section starting
        // at bar 8 with 4 bars covers bars 8 up to 12, the end not included.
        silenced = info.silent.any (s.startBar * rules::ticksPerBar, (s.startBar + s.bars) * rules::ticksPerBar);
    }
    menu.addItem (2, "Bring it back (the bars deleted here)", silenced);
    menu.addItem (6, "Change the track's sound...   (same notes)");
    const bool clip = target.clipStart >= 0;
    // The cut has to fall strictly inside the clip, the same test splitClipAt makes, so the item
    // is not offered on a clip's edge.
    menu.addItem (4, rules::cutLabel (target.cutTick), clip && target.clipStart < target.cutTick && target.cutTick < target.clipEnd);
    // Joining removes a split, so it is offered only where the track has one exactly at the clip's
    // end.
    menu.addItem (5, "Join with the next clip", clip && info.splits.count (target.clipEnd) > 0);

    juce::PopupMenu colours;
    // Palette entry i gets id 100 + i, and the track's current colour is ticked. Id 99 sits just
    // below that range for the automatic colour.
    for (int i = 0; i < (int) std::size (rules::palette); ++i)
        colours.addItem (100 + i, rules::palette[i].name, true, info.colour == rules::palette[i].argb);
    colours.addSeparator();
    colours.addItem (99, "Theme colour (automatic)", info.colour != 0);
    menu.addSubMenu ("Track colour", colours);
    // Freezing is listed for MIDI tracks only, and enabled once the track has a file.
    if (info.midi)
        menu.addItem (7, freezeItem, info.file.isNotEmpty());
    menu.addSeparator();
    menu.addItem (3, "Remove the whole track \"" + info.name + "\"", status.trackInfos.size() > 1);
    return menu;
}

// Carries out a choice from clipMenu. Indices are checked again where they are used, because the
// status is read afresh and may differ from the one the menu was built from.
void StudioView::clipMenuChosen (int id, const ClipMenuTarget& target)
{
    const auto& status = context.status();
    const int t = target.track;
    // A track removed or renamed while the menu was open is not the one the user chose.
    if (nameOf (status, t) != target.name || target.name.isEmpty())
        return;
    switch (id)
    {
        case 1:
            deletePicked();
            break;
        case 2:
            // The section count may have shrunk while the menu was open, so the stored index is
            // tested before use.
            if (target.section >= 0 && target.section < (int) status.song.sections.size())
            {
                const auto& s = status.song.sections[(size_t) target.section];
                context.silenceTicks (t, { { s.startBar * rules::ticksPerBar, (s.startBar + s.bars) * rules::ticksPerBar } }, false);
            }
            break;
        case 3:
            askRemove (t);
            break;
        case 4:
            splitClipAt (t, target.cutTick);
            break;
        case 5:
            // Taking out the split at the clip's end is what joins it with the next one; -1 means
            // there was no clip under the click.
            if (target.clipEnd >= 0)
            {
                context.setSplit (t, target.clipEnd, false);
                repaint();
            }
            break;
        case 6:
            layerFromNotes (t);
            break;
        case 7:
            freezeTrack (t);
            break;
        case 99:
            // Colour 0 hands the track back to the theme.
            context.setColour (t, 0);
            break;
        default:
            // Turns the id back into a palette index, so 100 is the first entry; an id outside the
            // palette is ignored.
            if (id >= 100 && id < 100 + (int) std::size (rules::palette))
                context.setColour (t, rules::palette[id - 100].argb);
            break;
    }
}

//==================================================================================================
// The fold-group menu.

juce::PopupMenu StudioView::groupMenu (const juce::String& group)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (group.toUpperCase());
    menu.addItem (1, "Rename group...");
    menu.addItem (2, "Ungroup   (cmd+shift+G)");
    // The label names what the choice will do, so a group now in the folded set reads "Unfold".
    menu.addItem (3, folded.count (group) > 0 ? "Unfold" : "Fold");
    return menu;
}

// Handles the ids from groupMenu. Ungrouping works on the members passed in, while renaming and
// folding go by the group's name.
void StudioView::groupMenuChosen (int id, const juce::String& group, const std::vector<int>& members)
{
    if (id == 1)
    {
        askRenameGroup (group);
    }
    else if (id == 2)
    {
        // An empty group name takes the members out of their group. The name leaves the folded set
        // too, or a later group with the same name would count as folded from the start.
        context.setGroup (members, {});
        folded.erase (group);
    }
    else if (id == 3)
    {
        // This is a toggle: erase returns 0 when the group was not folded, and only then is it
        // inserted.
        if (!folded.erase (group))
            folded.insert (group);
    }
    repaint();
}

//==================================================================================================
// The dialogs.

void StudioView::askRemove (int track)
{
    const auto& status = context.status();
    // The song keeps at least one track, so with a single track the question is not even asked.
    if (track < 0 || track >= (int) status.trackInfos.size() || status.trackInfos.size() < 2)
        return;
    const auto name = status.trackInfos[(size_t) track].name;
    Ask question;
    question.title = "Remove " + name + "?";
    question.message = "\"" + name + "\" comes out of the song, and the tracks below it move up. (Its file stays in the song folder.)";
    question.ok = "Remove";
    question.cancel = "Keep it";
    question.done = [safe = juce::Component::SafePointer<StudioView> (this), track, name] (bool ok, const juce::String&)
    {
        auto* view = safe.getComponent();
        // The track list can change while the dialog is open. Unless the same index still carries
        // the same name, the answer is dropped, so that another track isn't removed in its place.
        if (!ok || view == nullptr || nameOf (view->context.status(), track) != name)
            return;
        view->context.removeTrackMix (track);
        view->context.queueTrackEdit (track, sv::song::EditOp::deleteTrack);
        // Removing a track shifts the indices below it, so the remembered hover index is reset.
        view->hoverTrack = -1;
        view->repaint();
    };
    ask (std::move (question));
}

// Asks for a new track name with the present one filled in. An empty name, which is also what a
// stale index gives, opens no dialog.
void StudioView::askRename (int track)
{
    const auto name = nameOf (context.status(), track);
    if (name.isEmpty())
        return;
    auto question = nameAsk ("Rename track", name);
    question.done = [safe = juce::Component::SafePointer<StudioView> (this), track, name] (bool ok, const juce::String& text)
    {
        auto* view = safe.getComponent();
        // An empty entry counts as no answer, and the index must still belong to the track whose
        // name was shown.
        if (!ok || view == nullptr || text.isEmpty() || nameOf (view->context.status(), track) != name)
            return;
        view->context.renameTrack (track, text);
        view->repaint();
    };
    ask (std::move (question));
}

// Renames a group by name, not by index, so there is no track to check again when the answer
// comes; an empty or unchanged name does nothing.
void StudioView::askRenameGroup (const juce::String& group)
{
    if (group.isEmpty())
        return;
    auto question = nameAsk ("Rename group", group);
    question.done = [safe = juce::Component::SafePointer<StudioView> (this), group] (bool ok, const juce::String& text)
    {
        auto* view = safe.getComponent();
        if (!ok || view == nullptr || text.isEmpty() || text == group)
            return;
        // The fold follows the group to its new name.
        if (view->context.renameGroup (group, text) && view->folded.erase (group) > 0)
            view->folded.insert (text);
        view->repaint();
    };
    ask (std::move (question));
}

// The studio's add menu and track menu: their lines (StudioMenuRules) as popup menus, and what the
// chosen ids ask of the song job. Menus read the poll's status copy once, when they open; every
// callback holds a safe pointer to the view and does nothing once it has gone.

#include "ui/pages/studio/StudioView.h"

#include "ui/pages/studio/ColourGrid.h"
#include "ui/pages/studio/StudioMenuRules.h"
#include "ui/widgets/Guarded.h"

namespace rules = sv::ui::studio;

namespace
{
// Shared by both ways of asking for a vocal, the onChooseFile hook and the native chooser.
const juce::String vocalPatterns = "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.m4a";

/** The popup menu of lines; the colour grid's line gets grid. */
juce::PopupMenu menuOf (const std::vector<rules::MenuLine>& lines, std::unique_ptr<juce::PopupMenu::CustomComponent> grid = {})
{
    // Submenus are built by recursion without the grid, so a colour grid line shows only at the
    // top level.
    juce::PopupMenu menu;
    for (const auto& line : lines)
    {
        switch (line.kind)
        {
            case rules::MenuLine::header:
                menu.addSectionHeader (line.text);
                break;
            case rules::MenuLine::separator:
                menu.addSeparator();
                break;
            case rules::MenuLine::submenu:
                menu.addSubMenu (line.text, menuOf (line.sub), line.enabled);
                break;
            case rules::MenuLine::colourGrid:
                // The grid has one owner and is moved into the first line that wants it. A later
                // grid line, or a call made without a grid, finds null and adds nothing.
                if (grid != nullptr)
                    menu.addCustomItem (line.id, std::move (grid), nullptr, line.text);
                break;
            case rules::MenuLine::item:
                menu.addItem (line.id, line.text, line.enabled);
                break;
        }
    }
    return menu;
}

juce::String nameAt (const sv::song::job::Status& status, int track)
{
    // An index out of range gives an empty name instead of failing, and trackMenuChosen relies on
    // that: it takes an empty name as no track to act on.
    return track >= 0 && track < (int) status.trackInfos.size() ? status.trackInfos[(size_t) track].name : juce::String();
}
} // namespace

//==================================================================================================
// The add menu.

juce::PopupMenu StudioView::addMenu() const
{
    const auto& status = context.status();
    // Built afresh at each call, so the loop counts and the grains line are those of the moment
    // the menu opens.
    return menuOf (rules::addMenuLines (status.loopCounts, hasGrainsSound()));
}

void StudioView::showAddMenu()
{
    // The track count is used as an index one past the last track, which rowIndexOf maps to the
    // add row, so the menu opens at the add button.
    const int count = (int) context.status().trackInfos.size();
    showMenu (
        addMenu(),
        [safe = juce::Component::SafePointer<StudioView> (this)] (int id)
        {
            if (auto* view = safe.getComponent())
                view->addMenuChosen (id);
        },
        localAreaToGlobal (addBounds (count)).getSmallestIntegerContainer());
}

void StudioView::addMenuChosen (int id)
{
    using namespace rules::addItem;
    // The ids 1 to 16 are the loop kinds themselves: choosing id 3 queues addInstrument with 3
    // where other edits put a track index. The items' own ids must therefore stay clear of this
    // range.
    if (id >= 1 && id <= 16)
        context.queueTrackEdit (id, sv::song::EditOp::addInstrument); // the track field carries the loop kind
    else if (id == hook)
        context.queueTrackEdit (0, sv::song::EditOp::addHook);
    else if (id == vocalChops)
        context.queueTrackEdit (0, sv::song::EditOp::addVocalChops);
    else if (id == eightOhEight)
        context.queueTrackEdit (0, sv::song::EditOp::add808);
    else if (id == chopsFromMyVocal || id == tunedNatural || id == tunedHard)
        chooseVocal (id);
    else if (id == grains)
        grainsToTrack();
    else if (id == audioTrack)
        addAudioTrack();
    else if (id == soundFromWords)
    {
        Ask question;
        question.title = "A MIDI track";
        question.message = "On the one-shot in your library that fits what you type.";
        question.ok = "Add it";
        question.cancel = "Cancel";
        question.edit = true;
        question.field = "words";
        question.label = "what it should sound like, e.g. a vibrant synth pluck";
        // The dialog is answered later, so the callback looks the view up again. Cancel, or text
        // that is blank once trimmed, adds nothing.
        question.done = [safe = juce::Component::SafePointer<StudioView> (this)] (bool ok, const juce::String& words)
        {
            // Sound -1: the job picks the library one-shot that fits the words best.
            if (auto* view = safe.getComponent(); view != nullptr && ok && words.trim().isNotEmpty())
                view->context.addMidiTrack (-1, words.trim(), {}, {});
        };
        ask (std::move (question));
    }
    else if (id >= firstBuiltInSound && id < firstBuiltInSound + builtInSounds)
        context.addMidiTrack (id - firstBuiltInSound, {}, {}, {});
    // An id that matches no branch changes nothing and only costs this repaint.
    repaint();
}

void StudioView::addAudioTrack()
{
    const auto& status = context.status();
    if (!status.songOpen)
        return;
    // An open song may still have no folder. The take is a file on disk, so without a folder there
    // is nowhere to record and nothing is added.
    const auto folder = context.songFolder();
    if (folder == juce::File())
        return;
    const auto name = rules::audioTrackName (status.trackInfos);
    // The folder is made before the take's file is chosen and written inside it.
    const auto voice = folder.getChildFile ("voice");
    voice.createDirectory();
    const auto file = rules::emptyTakeFile (voice, name);
    // Without the file the job adds no track, which is all a failed write can do here.
    rules::writeEmptyTake (file);
    context.addSungVocal (file, name, "an audio track: press its red dot, then play, to record", true, "audio track", false);
}

void StudioView::chooseVocal (int id)
{
    const juce::String title = id == rules::addItem::chopsFromMyVocal ? "Choose your vocal: it becomes a catchy chop hook for this song"
                                                                      : "Choose your vocal: it's tuned to the song's key";
    // The callback carries the chosen id, so one chooser serves the chop hook and both kinds of
    // tuning, and vocalChosen tells them apart afterwards.
    auto chosen = [safe = juce::Component::SafePointer<StudioView> (this), id] (const juce::File& file)
    {
        if (auto* view = safe.getComponent())
            view->vocalChosen (id, file);
    };
    // With the hook set no window opens, and the return keeps the native chooser from being
    // launched as well.
    if (onChooseFile)
    {
        onChooseFile (title, vocalPatterns, std::move (chosen));
        return;
    }
    // The view owns the chooser, so its callback may outlive nothing it refers to.
    chooser = std::make_unique<juce::FileChooser> (title, juce::File(), vocalPatterns);
    // launchAsync returns at once, so the chooser has to be a member: a local one would be
    // destroyed while its window was still open. A cancelled window gives an empty File, which
    // vocalChosen turns away.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [chosen] (const juce::FileChooser& fc)
                          { sv::ui::guarded ("the studio's vocal chooser", [&] { chosen (fc.getResult()); }); });
}

void StudioView::vocalChosen (int id, const juce::File& file)
{
    // Covers a cancelled chooser (an empty path), a folder, and a file deleted since it was
    // picked.
    if (!file.existsAsFile())
        return;
    if (id == rules::addItem::chopsFromMyVocal)
        context.addChopHookFrom (file);
    else if (id == rules::addItem::tunedNatural || id == rules::addItem::tunedHard)
        context.addTunedVocal (file, id == rules::addItem::tunedHard);
    repaint();
}

//==================================================================================================
// The track menu.

StudioView::TrackMenuTarget StudioView::trackMenuTarget (int track) const
{
    const auto& status = context.status();
    TrackMenuTarget target;
    // Out of range, the target keeps its default track of -1 and empty lists, which is what
    // showTrackMenu tests before it opens anything.
    if (track < 0 || track >= (int) status.trackInfos.size())
        return target;
    target.track = track;
    target.tracks = rules::actedOnTracks (pickedTracks, track);
    // One name is pushed for each track, so names[i] belongs to tracks[i]. trackMenuChosen indexes
    // both lists with the same i.
    for (const int t : target.tracks)
        target.names.push_back (nameAt (status, t));
    return target;
}

juce::PopupMenu StudioView::trackMenu (const TrackMenuTarget& target)
{
    const auto& infos = context.status().trackInfos;
    // Checked again because this can be called with a target made earlier, and the track's own
    // colour is read by index just below.
    if (target.track < 0 || target.track >= (int) infos.size())
        return {};
    // The grid shares the target's colour value through the shared pointer. Copies of the target
    // point to the same value, so a swatch written by the grid is what trackMenuChosen reads
    // later.
    auto grid = std::make_unique<rules::ColourGrid> (target.colour, infos[(size_t) target.track].colour);
    // Taken before the move below hands the grid to the menu. It is a safe pointer, so it turns
    // null when the menu deletes the grid.
    shownColourGrid = grid.get();
    return menuOf (rules::trackMenuLines (infos, target.track, target.tracks), std::move (grid));
}

void StudioView::showTrackMenu (int track)
{
    const auto target = trackMenuTarget (track);
    if (target.track < 0)
        return;
    // The target is captured by value: the choice acts on the tracks and names fixed at opening,
    // even if the picks change meanwhile.
    showMenu (
        trackMenu (target),
        [safe = juce::Component::SafePointer<StudioView> (this), target] (int id)
        {
            if (auto* view = safe.getComponent())
                view->trackMenuChosen (id, target);
        },
        juce::Rectangle<int> (1, 1).withPosition (localPointToGlobal (mouse).roundToInt()));
}

void StudioView::trackMenuChosen (int id, const TrackMenuTarget& target)
{
    namespace item = rules::trackItem;
    const auto& status = context.status();
    // The job may have changed the tracks while the menu was open: a track whose name changed is not
    // the one the menu showed, and is left alone.
    std::vector<int> still;
    // For example, a menu opened on tracks 2 and 5 named "Bass" and "Pad": if index 5 now holds
    // "Keys", still is {2} and only the bass is touched.
    for (size_t i = 0; i < target.tracks.size(); ++i)
        if (target.names[i].isNotEmpty() && nameAt (status, target.tracks[i]) == target.names[i])
            still.push_back (target.tracks[i]);
    const int t = target.track;
    // Counted from the tracks the menu was opened on, not from the survivors. A menu for two
    // tracks of which one is left stays a menu for several, so it never falls into the
    // single-track actions below.
    const bool several = target.tracks.size() > 1;

    if (id == item::remove && several)
    {
        // Goes from the back of the list: with {1, 3}, track 3 goes first and index 1 still means
        // the same track. From the front, removing 1 would shift the later one to index 2.
        for (auto it = still.rbegin(); it != still.rend(); ++it)
        {
            context.removeTrackMix (*it);
            context.queueTrackEdit (*it, sv::song::EditOp::deleteTrack);
        }
        // Picks are track indices, so after the removals they would point at other tracks.
        pickedTracks.clear();
    }
    else if (id == item::group)
        groupPicked();
    else if (id == item::ungroup && !still.empty())
        context.setGroup (still, {});
    else if (id == item::colour || id == item::themeColour)
    {
        // 0 means two things here. For the theme colour it is the value to write; from the grid it
        // means that no swatch was chosen, and the tracks keep their colours.
        const auto argb = id == item::colour ? *target.colour : 0u;
        if (id == item::themeColour || argb != 0)
            for (const int track : still)
                context.setColour (track, argb);
    }
    else if (!several && still.size() == 1)
    {
        // Reached only when the menu was for one track and that track still has its name. Removal
        // asks first here, while the branch for several tracks above queues its deletions
        // directly.
        switch (id)
        {
            case item::remove:
                askRemove (t);
                break;
            case item::swap:
                context.queueTrackEdit (t, sv::song::EditOp::swap);
                break;
            case item::reverse:
                context.queueTrackEdit (t, sv::song::EditOp::reverse);
                break;
            case item::pitchUp:
                context.queueTrackEdit (t, sv::song::EditOp::pitchUp);
                break;
            case item::pitchDown:
                context.queueTrackEdit (t, sv::song::EditOp::pitchDown);
                break;
            case item::changeSound:
                layerFromNotes (t);
                break;
            case item::rename:
                askRename (t);
                break;
            case item::duplicate:
                context.duplicateTrack (t);
                break;
            default:
                break;
        }
    }
    repaint();
}

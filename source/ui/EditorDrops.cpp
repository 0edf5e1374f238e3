// Files dropped on the editor, and the overlay while they hover. Only the first path that names an
// existing audio file is ever used, and nothing here reads a dropped file on the message thread:
// the studio and the song job read it on their own threads, the sound loaders on a worker.

#include "ui/SkyvendaleEditor.h"

#include "ui/DropRules.h"
#include "ui/Guarded.h"
#include "ui/SoundLoadWorker.h"

namespace drops = sv::ui::drops;

namespace
{
// The outline sits 40 pixels in from each edge: an 800 by 600 editor gets a 720 by 520 rectangle.
constexpr float overlayInset = 40.0f, overlayCorner = 18.0f, overlayStroke = 2.0f;
constexpr float overlayDash[] = { 8.0f, 6.0f };
} // namespace

bool SkyvendaleEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Judges the paths alone, since the host asks this while the drag is still under way.
    return drops::anyAudioPath (files);
}

void SkyvendaleEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHover = true;
    repaint();
}

void SkyvendaleEditor::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

void SkyvendaleEditor::paintOverChildren (juce::Graphics& g)
{
    // This runs on each repaint of the editor, so the flag has to be tested before anything is
    // drawn. Whatever changes dragHover must also call repaint(), or the overlay appears or goes
    // late.
    if (!dragHover)
        return;
    const auto w = (float) getWidth(), h = (float) getHeight();
    // 0x99 is 153 of 255, so the page stays visible through a 60 percent black veil.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x99));

    juce::Path outline, dashed;
    // The sizes are held at zero or above: an editor 60 pixels wide would otherwise ask for a
    // width of -20.
    outline.addRoundedRectangle (overlayInset, overlayInset, std::max (w - 2.0f * overlayInset, 0.0f),
                                 std::max (h - 2.0f * overlayInset, 0.0f), overlayCorner);
    // The two lengths alternate, 8 pixels drawn and 6 left open. The result is the shape of the
    // dashes themselves, which is why it is filled below and not stroked.
    juce::PathStrokeType (overlayStroke).createDashedStroke (dashed, outline, overlayDash, 2);
    g.setColour (lookAndFeel.theme->accent);
    g.fillPath (dashed);

    g.setColour (juce::Colours::white);
    g.setFont (sv::ui::font (26.0f, sv::ui::medium, 0.0f));
    g.drawText (drops::overlayText (page), getLocalBounds(), juce::Justification::centred, false);
}

void SkyvendaleEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    sv::ui::guarded ("a file drop",
                     [&]
                     {
                         // Cleared before any decision, so the early return for a drop with no
                         // usable file takes the overlay down too.
                         dragHover = false;
                         const auto file = drops::firstDroppable (files);
                         if (!file.has_value())
                         {
                             repaint();
                             return;
                         }

                         // Set only when a lane took the file. A drop on the studio that misses
                         // the lanes leaves it false, and dropActionFor then decides from the page
                         // what happens.
                         bool placed = false;
                         if (page == sv::ui::Page::studio && studio.isVisible())
                         {
                             // The drop arrives in the editor's coordinates, while the lane search
                             // compares it with the studio's own width, height and rows.
                             const auto p = studio.getLocalPoint (this, juce::Point<int> (x, y));
                             // Must come before the query is filled, because rowOfTrack and the
                             // row count are read from what it builds.
                             studio.buildRows(); // the rows as the song stands now, not as last painted
                             drops::LaneQuery q;
                             q.x = p.x;
                             q.y = p.y;
                             q.viewWidth = studio.getWidth();
                             q.viewHeight = studio.getHeight();
                             q.songOpen = polled.songOpen;
                             q.trackCount = (int) polled.trackInfos.size();
                             q.rowOfTrack = studio.rowOfTrack;
                             q.rowCount = (int) studio.rows.size();
                             q.firstRow = studio.firstRow;
                             q.laneHeight = studio.laneHeight;
                             // These two callbacks capture this without a guard, which holds
                             // because the query is a local used only for the findLane call below.
                             q.isAudioTrack = [this] (int track) { return studio.isAudioTrack (track); };
                             q.barAtX = [this] (float px) { return studio.barAtX (px); };
                             if (const auto lane = drops::findLane (q))
                             {
                                 processor.placeAudio (*file, lane->track, lane->bar);
                                 placed = true;
                             }
                         }

                         // The place and none cases have nothing left to do here: a file that
                         // found its lane was already handed to placeAudio above. The reference
                         // case goes to the song job, and the menu case waits for the user's
                         // choice.
                         switch (drops::dropActionFor (page, placed))
                         {
                             case drops::DropAction::reference:
                                 processor.song.submitReference (*file);
                                 break;
                             case drops::DropAction::menu:
                             {
                                 juce::PopupMenu menu;
                                 menu.addSectionHeader (drops::dropMenuTitle (*file));
                                 for (const auto& item : drops::dropMenuItems (polled.songOpen))
                                     menu.addItem (item.id, item.text, item.enabled);
                                 // The button is hidden on the vocals and grains pages: the menu opens at the drop.
                                 auto options = juce::PopupMenu::Options();
                                 // isShowing() is also false when a parent is hidden, so the
                                 // button is used as the anchor only when it is really on screen.
                                 // Otherwise a one-pixel rectangle at the drop, converted to
                                 // screen coordinates, takes its place.
                                 options = soundPage.chopVocalButton.isShowing()
                                               ? options.withTargetComponent (&soundPage.chopVocalButton)
                                               : options.withTargetScreenArea (juce::Rectangle<int> (1, 1).withPosition (
                                                     localPointToGlobal (juce::Point<int> (x, y))));
                                 juce::Component::SafePointer<SkyvendaleEditor> self (this);
                                 // The menu answers after this function has returned, so the
                                 // callback holds its own copy of the file and a safe pointer to
                                 // the editor. If the editor has closed by then, the choice is
                                 // dropped.
                                 auto chosen = [self, dropped = *file] (int item)
                                 {
                                     sv::ui::guarded ("the drop menu",
                                                      [&]
                                                      {
                                                          if (self != nullptr)
                                                              self->dropMenuChosen (item, dropped);
                                                      });
                                 };
                                 // When showDropMenu is set it receives the menu, the options and
                                 // the callback in place of JUCE's popup, and it must call the
                                 // callback itself for a choice to take effect.
                                 if (showDropMenu)
                                     showDropMenu (menu, options, std::move (chosen));
                                 else
                                     menu.showMenuAsync (options, std::move (chosen));
                                 break;
                             }
                             case drops::DropAction::place:
                             case drops::DropAction::none:
                                 break;
                         }
                         repaint();
                     });
}

void SkyvendaleEditor::dropMenuChosen (int item, const juce::File& file)
{
    // Shared by the three choices that load a sound. It captures file by reference, which is sound
    // only because load is called within this function; the completion callback must not use that
    // reference.
    const auto load = [this, &file] (sv::ui::SoundKind kind)
    {
        sv::ui::SoundRequest request;
        request.kind = kind;
        request.file = file;
        request.samplerOffFirst = kind == sv::ui::SoundKind::userSample;
        // The song's key goes along only for chops, and only with a song open; otherwise
        // request.key keeps its default.
        if (kind == sv::ui::SoundKind::vocalChops && polled.songOpen)
            request.key = sv::song::ChopKey{ polled.song.key, polled.song.minor };
        juce::Component::SafePointer<SkyvendaleEditor> self (this);
        sv::ui::loadSoundOnWorker (processor, request, dropLoads,
                                   [self] (const sv::ui::SoundLoaded& result)
                                   {
                                       if (self == nullptr)
                                           return; // the sound is the processor's; only the note is lost
                                       // Switches the key mode only after a successful load of
                                       // chops or a sampler instrument. A user sample leaves the
                                       // mode as it was.
                                       if (result.loaded && result.kind != sv::ui::SoundKind::userSample)
                                           sv::ui::keyModeToPlay (self->processor);
                                       // Only chops report back in a note: the chops found, or
                                       // that there were no syllables when the load failed.
                                       if (result.kind == sv::ui::SoundKind::vocalChops)
                                           self->soundPage.showSoundNote (result.loaded ? drops::chopsNote (result.chops)
                                                                                        : juce::String (drops::noSyllablesNote));
                                       self->repaint();
                                   });
    };

    switch (item)
    {
        case drops::chopOnKeys:
            load (sv::ui::SoundKind::vocalChops);
            break;
        case drops::oneShot:
            load (sv::ui::SoundKind::samplerInstrument);
            break;
        case drops::grainsSound:
            load (sv::ui::SoundKind::userSample);
            break;
        // This choice and the tuning ones below go to the song, not through the sound worker, and
        // their note is shown at once without waiting for a result.
        case drops::chopHook:
            processor.song.addChopHookFrom (file);
            soundPage.showSoundNote (drops::chopHookNote);
            break;
        case drops::tuneNatural:
        case drops::tuneHard:
            // Both tuning items share this path, and the flag tells them apart: tuneHard passes
            // true, tuneNatural passes false.
            processor.song.addTunedVocal (file, item == drops::tuneHard);
            soundPage.showSoundNote (drops::tunedVocalNote);
            break;
        // A dismissed menu answers 0, which ends here and leaves sounds and song alone.
        default:
            break;
    }
    repaint();
}

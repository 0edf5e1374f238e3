// The words a scripted demo may use on the editor's pages ("do NAME", "wait NAME"), registered only
// when a demo script runs. Each holds a condition on what the editor shows or an action a person
// could take there.

#include "ui/EditorContext.h"

#include "song/files/AppFolder.h"
#include "ui/Guarded.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/pages/common/VoiceCards.h"
#include "ui/pages/effects/EffectsRules.h"
#include "ui/pages/studio/ColourGrid.h"
#include "ui/pages/studio/DockRules.h"
#include "ui/pages/track/NoteGridRules.h"
#include "ui/pages/voice/VoiceRows.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

void EditorContext::addDemoWords()
{
    // "do openDrums": the studio with the song's first drum part in the dock; "wait gridCommitted": the
    // track editor's grid edits came back from the song job, which holds no edit waiting.
    gridWords.push_back (
        sv::demo::Word::action ("openDrums", sv::ui::guard ("the demo's openDrums",
                                                            [this] (const sv::demo::WordCall&)
                                                            {
                                                                const int count = (int) processor.song.getStatus().trackInfos.size();
                                                                for (int i = 0; i < count; ++i)
                                                                    if (processor.song.partKind (i) == sv::song::PartKind::drums)
                                                                    {
                                                                        openTrackInStudio (i);
                                                                        return juce::String();
                                                                    }
                                                                return juce::String ("the song has no drum part");
                                                            })));
    gridWords.push_back (sv::demo::Word::condition (
        "gridCommitted", [this] { return editor.dock.trackEditor.gridsCommitted() && !processor.song.getStatus().editsPending; }));
    // "wait shapeChanged": the section view holds a new shape, waiting to be sent or rebuilt.
    shapeWords.push_back (sv::demo::Word::condition ("shapeChanged",
                                                     [this]
                                                     {
                                                         const auto& view = editor.write.songView;
                                                         return view.edited || view.rebuilding;
                                                     }));
    // "wait shapeSettled": the section view holds no shape to send and awaits no rebuild, and the job
    // holds no edit and no work.
    shapeWords.push_back (sv::demo::Word::condition ("shapeSettled",
                                                     [this]
                                                     {
                                                         const auto& view = editor.write.songView;
                                                         const auto status = processor.song.getStatus();
                                                         const bool busy = status.stage == sv::song::job::analysing ||
                                                                           status.stage == sv::song::job::writing ||
                                                                           status.stage == sv::song::job::rendering;
                                                         return !view.edited && !view.rebuilding && !status.editsPending && !busy;
                                                     }));
    // "wait sectionVaried": a section change from the section menu was applied (the job's sentence
    // names the variation) and nothing else is queued.
    shapeWords.push_back (sv::demo::Word::condition ("sectionVaried",
                                                     [this]
                                                     {
                                                         const auto status = processor.song.getStatus();
                                                         const auto& said = status.message;
                                                         return !status.editsPending &&
                                                                (said.endsWith (" hits harder") || said.endsWith (" is a breakdown") ||
                                                                 said.endsWith (" builds into what comes next"));
                                                     }));
    // "wait layerDone": the layer popup closed after its start and the song job holds no edit queued or
    // running, so the layer it asked for is in the song (or was refused).
    shapeWords.push_back (sv::demo::Word::condition (
        "layerDone", [this] { return editor.write.layerPopup == nullptr && !processor.song.getStatus().editsPending; }));
    // "wait layerWords": the layer popup shows its description box (the mode switch is a posted click).
    shapeWords.push_back (sv::demo::Word::condition ("layerWords",
                                                     [this]
                                                     {
                                                         const auto* popup = editor.write.layerPopup.get();
                                                         return popup != nullptr && popup->mode == 0 && popup->description.isShowing();
                                                     }));
    // "wait envelopes": every audio lane of the studio has its waveform to draw.
    gridWords.push_back (sv::demo::Word::condition ("envelopes", [this] { return editor.studio.envelopesReady(); }));
    // "wait drumGrid": the drum grid shows its rows where the dock laid it out for a drum track.
    gridWords.push_back (sv::demo::Word::condition ("drumGrid",
                                                    [this]
                                                    {
                                                        const auto& grid = editor.dock.trackEditor.drumGrid;
                                                        return grid.isShowing() && !grid.rows.empty() && editor.dock.dockWantsRoom;
                                                    }));
    // "wait effectsBrowser": the browser shows; "do effectOff ID": the open track's effect switched off,
    // as the rack's remove button will.
    effectWords.push_back (sv::demo::Word::condition ("effectsBrowser", [this] { return editor.dock.browser.isShowing(); }));
    effectWords.push_back (sv::demo::Word::action ("effectOff", sv::ui::guard ("the demo's effectOff",
                                                                               [this] (const sv::demo::WordCall& call)
                                                                               {
                                                                                   if (call.args.isEmpty())
                                                                                       return juce::String ("name an effect");
                                                                                   setEffect (editor.dock.trackEditor.track, call.args[0],
                                                                                              false);
                                                                                   return juce::String();
                                                                               })));
    // The grains page's: "wait grainsTold" until the page shows a message; "do grainsMessage" prints it.
    grainsWords.push_back (sv::demo::Word::condition ("grainsTold", [this] { return editor.grainsPage.message.isNotEmpty(); }));
    grainsWords.push_back (sv::demo::Word::action ("grainsMessage",
                                                   [this] (const sv::demo::WordCall&)
                                                   {
                                                       std::fprintf (stderr, "demo: grains message: %s\n",
                                                                     editor.grainsPage.message.toRawUTF8());
                                                       return juce::String();
                                                   }));
    // "wait grainsIdle": no recording of the grains is under way.
    grainsWords.push_back (sv::demo::Word::condition ("grainsIdle", [this] { return !editor.grainsPage.busy; }));
    // "do exportFolder [NAME]": the open export panel's button, its folder question answered with the
    // app folder's NAME ("Exports"), made when missing; "wait exported": that export has ended.
    exportWords.push_back (sv::demo::Word::action (
        "exportFolder", sv::ui::guard ("the demo's exportFolder",
                                       [this] (const sv::demo::WordCall& call)
                                       {
                                           auto* panel = editor.handOff.exportPanel.get();
                                           if (panel == nullptr)
                                               return juce::String ("the export panel is not open");
                                           const auto folder = sv::song::appFolder().getChildFile (
                                               call.rest.trim().isEmpty() ? "Exports" : call.rest.trim());
                                           if (!folder.createDirectory())
                                               return "couldn't make " + folder.getFullPathName();
                                           panel->chooseFolder = [folder] (const juce::File&, std::function<void (const juce::File&)> done)
                                           { done (folder); };
                                           panel->choose();
                                           return panel->busy ? juce::String() : juce::String ("the export did not start");
                                       })));
    exportWords.push_back (sv::demo::Word::condition ("exported",
                                                      [this]
                                                      {
                                                          const auto* panel = editor.handOff.exportPanel.get();
                                                          return panel != nullptr && !panel->busy && panel->statusText.startsWith ("Done");
                                                      }));
    // The vocals hub: "do hubVocal TILE PATH" stands in for the native chooser of file tile TILE (3
    // chops, 4 tuned, 5 hard-tuned): PATH, relative to the app folder, is the file the person picked.
    hubWords.push_back (sv::demo::Word::action (
        "hubVocal", sv::ui::guard ("the demo's hubVocal",
                                   [this] (const sv::demo::WordCall& call)
                                   {
                                       const int tile = call.args[0].getIntValue();
                                       if (call.args.size() < 2 || tile < 3 || tile > 5)
                                           return juce::String ("name a file tile (3-5) and a file");
                                       const auto path = call.rest.fromFirstOccurrenceOf (" ", false, false).trim();
                                       editor.vocals.hub.fileChosen (tile, sv::song::appFolder().getChildFile (path));
                                       return juce::String();
                                   })));

    // The piano roll's: "do openNotes" opens the song's first part that the piano roll edits in the
    // studio's dock; "wait noteGrid" holds until the roll shows there.
    gridWords.push_back (
        sv::demo::Word::action ("openNotes", sv::ui::guard ("the demo's openNotes",
                                                            [this] (const sv::demo::WordCall&)
                                                            {
                                                                const int count = (int) processor.song.getStatus().trackInfos.size();
                                                                for (int i = 0; i < count; ++i)
                                                                    if (sv::ui::notes::opensInRoll (processor.song.partView (i)) &&
                                                                        processor.song.partKind (i) != sv::song::PartKind::drums)
                                                                    {
                                                                        navigator().openTrackInStudio (i);
                                                                        return juce::String();
                                                                    }
                                                                return juce::String ("the song has no part for the piano roll");
                                                            })));
    gridWords.push_back (sv::demo::Word::condition ("noteGrid",
                                                    [this]
                                                    {
                                                        const auto& dock = editor.dock;
                                                        return dock.trackEditor.noteGrid.isShowing() && dock.dockWantsRoom;
                                                    }));
    // The effects rack's: "do masterEffects": the master's chain in the dock's rack, as the studio's master
    // row will open it.
    effectWords.push_back (sv::demo::Word::action ("masterEffects", sv::ui::guard ("the demo's masterEffects",
                                                                                   [this] (const sv::demo::WordCall&)
                                                                                   {
                                                                                       openMasterEffects();
                                                                                       return juce::String();
                                                                                   })));

    // The track editor dock's: "do roomOnOpen" gives the open track's mix some room (space 0.5), so its
    // printed file is warmed up once the mix is calm.
    dockWords.push_back (sv::demo::Word::action ("roomOnOpen", sv::ui::guard ("the demo's roomOnOpen",
                                                                              [this] (const sv::demo::WordCall&)
                                                                              {
                                                                                  setMixAmount (editor.dock.trackEditor.track,
                                                                                                MixAmount::space, 0.5f);
                                                                                  return juce::String();
                                                                              })));

    // The vocals hub's stacks: "wait stacked" holds while a stack is sung or the song job holds edits.
    hubWords.push_back (sv::demo::Word::condition (
        "stacked", [this] { return !editor.vocals.hub.stacking->load() && !processor.song.getStatus().editsPending; }));
    // The track editor header's: "do openLoop" opens the song's first sample loop in the studio's dock;
    // "wait trackWave" holds until the dock shows and has the open track's waveform.
    dockWords.push_back (sv::demo::Word::action ("openLoop", sv::ui::guard ("the demo's openLoop",
                                                                            [this] (const sv::demo::WordCall&)
                                                                            {
                                                                                const auto infos = processor.song.getStatus().trackInfos;
                                                                                for (int i = 0; i < (int) infos.size(); ++i)
                                                                                    if (infos[(size_t) i].isLoop &&
                                                                                        infos[(size_t) i].samplePath.isNotEmpty())
                                                                                    {
                                                                                        openTrackInStudio (i);
                                                                                        return juce::String();
                                                                                    }
                                                                                return juce::String ("the song has no sample loop");
                                                                            })));
    dockWords.push_back (sv::demo::Word::condition ("trackWave",
                                                    [this]
                                                    {
                                                        const auto& dock = editor.dock.trackEditor;
                                                        const auto& infos = editor.polled.trackInfos;
                                                        return dock.isShowing() && dock.track < (int) infos.size() &&
                                                               dock.waveCache.count (TrackEditor::waveFile (infos[(size_t) dock.track])) >
                                                                   0;
                                                    }));

    // The studio's track menu: "do colourSwatch ROW COLUMN [up]" moves the mouse onto that swatch of the
    // open menu's colour grid (wherever the menu opened), and with "up" releases it there.
    studioMenuWords.push_back (sv::demo::Word::action (
        "colourSwatch", sv::ui::guard ("the demo's colourSwatch",
                                       [this] (const sv::demo::WordCall& call)
                                       {
                                           auto* grid = editor.studio.shownColourGrid.getComponent();
                                           if (grid == nullptr || !grid->isShowing())
                                               return juce::String ("no track menu with its colour grid is open");
                                           const int row = call.args.size() >= 2 ? call.args[0].getIntValue() : -1;
                                           const int column = call.args.size() >= 2 ? call.args[1].getIntValue() : -1;
                                           if (row < 0 || row >= 4 || column < 0 || column >= 14)
                                               return juce::String ("name a row (0-3) and a column (0-13)");
                                           const auto at = sv::ui::studio::ColourGrid::swatchBox (row, column).getCentre();
                                           const auto now = juce::Time::getCurrentTime();
                                           const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0, 0,
                                                                     0, 0, grid, grid, now, at, now, 1, false);
                                           grid->mouseMove (e);
                                           if (call.args[2] == "up")
                                               grid->mouseUp (e);
                                           return juce::String();
                                       })));

    // The voice page's version rows: "wait voiceRows" holds once rows show and each is prepared;
    // "wait voiceRowAdded" once a row was added and the song job holds no edit.
    voiceRowWords.push_back (sv::demo::Word::condition ("voiceRows",
                                                        [this]
                                                        {
                                                            int shown = 0;
                                                            for (const auto* row : editor.voicePage.rows)
                                                                if (row->isVisible())
                                                                {
                                                                    if (row->audio == nullptr)
                                                                        return false;
                                                                    ++shown;
                                                                }
                                                            return shown > 0;
                                                        }));
    voiceRowWords.push_back (sv::demo::Word::condition ("voiceRowAdded",
                                                        [this]
                                                        {
                                                            if (processor.song.getStatus().editsPending)
                                                                return false;
                                                            for (const auto* row : editor.voicePage.rows)
                                                                if (row->isVisible() && row->addButton.getButtonText() == "added")
                                                                    return true;
                                                            return false;
                                                        }));

    // The voice page's drawing: the state of the helper's first job as the page last copied it.
    const auto firstJobIs = [this] (std::initializer_list<const char*> states)
    {
        const auto& jobs = editor.voicePage.snapshot.jobs;
        for (const auto* state : states)
            if (!jobs.empty() && jobs.front().state == state)
                return true;
        return false;
    };
    voicePaintWords.push_back (sv::demo::Word::condition ("voiceRunning", [firstJobIs] { return firstJobIs ({ "queued", "running" }); }));
    voicePaintWords.push_back (sv::demo::Word::condition ("voiceStopped", [firstJobIs] { return firstJobIs ({ "cancelled" }); }));

    // Draw & sing's words: "wait drawSingMelody" holds once a melody written for the words has landed.
    drawSingWordsWords.push_back (sv::demo::Word::condition (
        "drawSingMelody", [this] { return !editor.drawSing.notes.empty() && editor.drawSing.status.startsWith ("Here's a melody"); }));

    // The voice cards' made voices: "do makeVoices" stands in for the native chooser of "Make voices
    // from a recording..." on the open cards, with the recording SV_DEMO_RECORDING names; "wait
    // voicesMade": the open cards say the made voices were sent.
    const auto openCards = [this]() -> sv::ai::VoicePicker*
    {
        if (auto* parent = panelParent())
            for (auto* child : parent->getChildren())
                if (auto* cards = dynamic_cast<sv::ai::VoicePicker*> (child))
                    return cards;
        return nullptr;
    };
    voiceVariantWords.push_back (sv::demo::Word::action (
        "makeVoices", sv::ui::guard ("the demo's makeVoices",
                                     [openCards] (const sv::demo::WordCall&)
                                     {
                                         auto* cards = openCards();
                                         if (cards == nullptr)
                                             return juce::String ("the voice cards are not open");
                                         const char* named = std::getenv ("SV_DEMO_RECORDING");
                                         const auto recording =
                                             juce::File::isAbsolutePath (named != nullptr ? named : "") ? juce::File (named) : juce::File();
                                         if (!recording.existsAsFile())
                                             return juce::String ("SV_DEMO_RECORDING names no recording");
                                         cards->makeVariants (recording);
                                         return juce::String();
                                     })));
    voiceVariantWords.push_back (sv::demo::Word::condition ("voicesMade",
                                                            [openCards]
                                                            {
                                                                const auto* cards = openCards();
                                                                return cards != nullptr && cards->status.startsWith ("Adding ");
                                                            }));
}

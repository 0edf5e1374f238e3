// The actions behind the editor's hooks. The ones with empty bodies are stand-ins that the work on
// each action fills; the few whose whole body is a line or two are here already.

#include "ui/SkyvendaleEditor.h"

#include "song/files/AppFolder.h"
#include "ui/EditorSettings.h"
#include "ui/Guarded.h"
#include "ui/VoiceDemo.h"

#include <array>
#include <cstdio>

int SkyvendaleEditor::keyModeIndex() const
{
    const auto* mode = processor.parameters.getRawParameterValue ("keymode");
    // The parameter's value is split at 0.5 into the two indices, and a missing parameter reads as
    // 0.
    return mode != nullptr && mode->load() > 0.5f ? 1 : 0;
}

void SkyvendaleEditor::setKeyMode (int index)
{
    if (auto* mode = processor.parameters.getParameter ("keymode"))
    {
        // The gesture brackets the change so a host recording automation takes it as one complete
        // edit. setValueNotifyingHost expects the normalised 0 to 1 range, hence the conversion of
        // the index.
        mode->beginChangeGesture();
        mode->setValueNotifyingHost (mode->convertTo0to1 ((float) index));
        mode->endChangeGesture();
    }
}

void SkyvendaleEditor::themeChanged()
{
    applyTheme();
}

void SkyvendaleEditor::showRecordMessage (const juce::String& text)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "Record", text);
}

bool SkyvendaleEditor::playsSong() const
{
    return page != sv::ui::Page::sound;
}

void SkyvendaleEditor::takeTourAgain()
{
    startTour();
}

void SkyvendaleEditor::repaintSong()
{
    write.songView.repaint();
    studio.repaint();
}

void SkyvendaleEditor::flashStudioMessage (const juce::String& text)
{
    studioMessage.text = text;
    studioMessage.at = (int) juce::Time::getMillisecondCounter(); // read back as the unsigned counter
    studio.repaint();
}

void SkyvendaleEditor::demoMidi (int note, bool on)
{
    processor.pads.pressKey (note, on); // a full ring drops it
}

// Runs one named action, and an unknown name does nothing. The branches that work on the newest
// track find it through lastTrack, which gives -1 when the song has no tracks.
void SkyvendaleEditor::demoCommand (const juce::String& action)
{
    const auto lastTrack = [this] { return (int) processor.song.getStatus().trackInfos.size() - 1; };
    if (action == "grainsTrack")
    {
        grainsPage.addAsMidiTrack();
    }
    else if (action == "notesLast")
    {
        std::vector<sv::song::Note> notes;
        // Read as MIDI notes, 60, 64, 67 and 72 are a rising C major chord, with the first field
        // counting 0, 1, 2, 3.
        for (int i = 0; i < 4; ++i)
            notes.push_back ({ (double) i, 1.0, std::array{ 60, 64, 67, 72 }[(size_t) i], 0.8f, false, -1 });
        processor.song.setNotes (lastTrack(), std::move (notes));
    }
    else if (action == "freezeGrains1")
    {
        const auto tracks = processor.song.getStatus().trackInfos;
        // The track is found by its exact name, and the loop stops at the first match so that one
        // track at most is frozen.
        for (size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].name == "Grains 1")
            {
                studio.freezeTrack ((int) i);
                break;
            }
    }
    else if (action == "armLast")
    {
        // Looked up once, so the track armed and the track whose sound is loaded are the same one.
        const auto last = lastTrack();
        processor.takes.armMidiTrack (last);
        processor.sounds.loadTrackSound (last);
    }
    else if (action == "grainsDump")
    {
        std::fprintf (stderr, "demo: %s\n", grainsPage.settingsLine().toRawUTF8());
    }
}
void SkyvendaleEditor::voiceDemo()
{
    voicePage.setSnapshot (sv::ui::voiceDemoSnapshot ((double) juce::Time::currentTimeMillis() / 1000.0));
    const auto song = sv::ui::voiceDemoSong();
    voicePage.setSong (song.sections, song.index, song.keyText, song.tempoText);
    // The tab is chosen before setPage, so the page switch already runs with it, as in
    // EditorContext::showVocalTab.
    vocals.tab = sv::ui::VocalTab::createWithAi;
    setPage (sv::ui::Page::vocals);
}

void SkyvendaleEditor::startTourAtLaunch()
{
    startTour();
}

// Builds a new tour over the whole editor, replacing one that is still there. The targets are
// functions rather than rectangles because the layout differs from page to page.
void SkyvendaleEditor::startTour()
{
    ++tourStarts;
    // Each highlight is read when its step is entered, after the page switch has laid it out.
    sv::ui::TourTargets targets;
    // The panel's areas are shifted by its own position, which moves them from the panel's
    // coordinates into its parent's.
    targets.optionsColumn = [this] { return write.songPanel.rightArea + write.songPanel.getPosition(); };
    targets.referenceArea = [this] { return write.songPanel.leftArea + write.songPanel.getPosition(); };
    targets.studioArea = [this] { return studioArea; };
    targets.studioView = [this] { return studio.getBounds(); };
    targets.trackEditor = [this] { return dock.trackEditor.getBounds(); };
    targets.soundPanelArea = [this] { return soundPage.instrumentCard; };
    targets.helpDot = [this] { return tourDot.getBounds(); };

    // Becomes null when the editor is deleted, so the end callback and the later deletion can both
    // test it before they touch anything.
    juce::Component::SafePointer<SkyvendaleEditor> self (this);
    auto onDone = [self]
    {
        sv::ui::guarded ("the tour's end",
                         [&]
                         {
                             if (self == nullptr)
                                 return;
                             // Stored before the tour is taken down, so the finished tour is
                             // remembered even if the editor closes before the queued deletion
                             // runs.
                             sv::ui::settings::set ("tourDone", true);
                             // Deleted later: this runs inside the tour's own button. Only the tour that
                             // finished goes; one restarted from "?" before then stays.
                             const auto* finished = self->tour.get();
                             // finished is only compared, not dereferenced, because a restart may
                             // already have destroyed that tour. If the user starts a second tour
                             // before this runs, the addresses differ and the second one is kept.
                             juce::MessageManager::callAsync (
                                 [self, finished]
                                 {
                                     if (self != nullptr && self->tour.get() == finished)
                                         self->tour.reset();
                                 });
                             // Hidden at once, since the deletion waits for a later turn of the
                             // message loop.
                             if (self->tour != nullptr)
                                 self->tour->setVisible (false);
                             self->setPage (sv::ui::Page::write);
                         });
    };
    // The step callback can hold the plain this pointer because the editor owns the tour that
    // keeps it.
    tour = std::make_unique<Tour> (sv::ui::tourSteps (targets), sv::ui::guard ("the tour's step", [this] (sv::ui::Page p) { setPage (p); }),
                                   std::move (onDone));
    addAndMakeVisible (*tour);
    tour->setBounds (getLocalBounds());
    // Passing true also gives the tour the keyboard focus.
    tour->toFront (true);
    // Comes last, when the tour already has its parent and its size.
    tour->go (0);
}

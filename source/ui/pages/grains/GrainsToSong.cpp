// The grains into the song: as a Grains MIDI track that plays the sound with notes, or recorded
// holding one note over the whole song or one section, on a counted worker, as a new track.

#include "ui/pages/grains/GrainsPage.h"

#include "audio/grains/GrainRender.h"
#include "audio/grains/GrainSettingsJson.h"
#include "song/files/LoopAudio.h"
#include "ui/widgets/Guarded.h"

namespace
{
namespace rules = sv::ui::grains;

const char* const midiTrackAdded = "a Grains MIDI track is in your song: arm it (I) in the Studio to play it, or write its notes";
const char* const noInstrument = "couldn't make the Grains instrument";
const char* const notRecorded = "couldn't record the grains";

// The sound's own file, when it still is one.
juce::File ownFile (const sv::grains::Source& source)
{
    // A relative or empty path is turned away before a juce::File is built from it, because that
    // constructor expects an absolute path. An empty File is the answer for "no file", here and in
    // the check by addAsMidiTrack.
    if (!juce::File::isAbsolutePath (source.path))
        return {};
    const juce::File file (source.path);
    return file.existsAsFile() ? file : juce::File();
}
} // namespace

void GrainsPage::addToSong()
{
    calls.add ("addToSong");
    const auto& status = context.status();
    if (!status.songOpen || !context.grainsSoundLoaded() || busy)
        return;
    // The menu answers later, when the page may already be gone. The safe pointer turns null then,
    // and the choice is dropped.
    juce::Component::SafePointer<GrainsPage> self (this);
    // Sections and tempo are copied as the menu opens, so the number that comes back is matched
    // against the same list the menu was built from, even if the song has changed since.
    popUpEntries (rules::addMenu (status.song.sections), addButton,
                  [self, sections = status.song.sections, tempo = status.song.bpm] (int result)
                  {
                      if (self != nullptr)
                          self->addToSongChosen (result, sections, tempo);
                  });
}

void GrainsPage::addToSongChosen (int result, const std::vector<sv::song::Section>& sections, double tempo)
{
    // 0 is what a JUCE menu returns when it is dismissed without a choice.
    if (result == 0)
        return;
    // Only 2 means the MIDI track. Every other nonzero result goes on to recordIntoSong, where
    // rules::recordRange turns it into a start, a number of bars and a label, so these numbers
    // must stay in step with rules::addMenu.
    if (result == 2)
        addAsMidiTrack();
    else
        recordIntoSong (result, sections, tempo);
}

void GrainsPage::addAsMidiTrack()
{
    calls.add ("addAsMidiTrack");
    const auto& status = context.status();
    const auto source = context.grainSound();
    // Checked again although addToSong did so: the song, the sound or the busy state can have
    // changed while the menu was open.
    if (!status.songOpen || source == nullptr || busy)
        return;
    const auto tracks = status.trackInfos.size();
    if (tracks == 0)
        return;
    // A song already holding exactly maxSongTracks is full, hence >= and not >.
    if (tracks >= (size_t) rules::maxSongTracks)
    {
        onMessage (rules::songFullText);
        return;
    }

    const auto name = rules::shortName (source->name);
    // The settings are frozen as one line of JSON at this moment. The copying path carries the
    // same text through the worker, so moving a control meanwhile doesn't alter the track being
    // made.
    const auto settingsText = juce::JSON::toString (sv::grains::toVar (settings()), true);
    // A sound whose file still exists is named by its path and needs no worker. Only a sound with
    // no file, or with one since deleted or moved, takes the slower way through
    // copyThenAddMidiTrack.
    if (const auto file = ownFile (*source); file != juce::File())
    {
        context.addMidiTrack (-2, name, file.getFullPathName(), settingsText);
        onMessage (midiTrackAdded);
        return;
    }
    copyThenAddMidiTrack (source, name, settingsText);
}

void GrainsPage::copyThenAddMidiTrack (sv::grains::SourcePtr source, const juce::String& name, const juce::String& settingsText)
{
    // The sound has no file of its own any more: a copy in the song's "grains" folder plays instead.
    const auto folder = context.songFolder();
    if (folder == juce::File())
    {
        onMessage (noInstrument);
        return;
    }
    juce::Component::SafePointer<GrainsPage> self (this);
    // The worker gets its own hold on everything it needs: the shared source keeps the samples
    // alive if the page loads another sound, and the texts and the folder are copies.
    const bool started = context.launchCounted (
        [self, source, name, settingsText, grains = folder.getChildFile ("grains"),
         counter = juce::Time::getMillisecondCounter()] (sv::ui::ProcessorJobs& jobs)
        {
            // An empty copy is the one sign of failure. It stays empty when the folder can't be
            // made, when the WAV can't be written and when something throws inside the guard.
            juce::File copy;
            sv::ui::guarded ("grains source",
                             [&]
                             {
                                 if (!grains.isDirectory() && !grains.createDirectory())
                                     return;
                                 const auto target = rules::freshGrainsFile (grains, "grains source ", name, counter);
                                 if (sv::song::writeWav (target, source->buffer, source->rate))
                                     copy = target;
                             });
            // Posted from outside the guard, so the page hears of a failure as well as a success.
            jobs.postToProcessor (
                [self, copy, name, settingsText] (sv::ui::ProcessorJobs&)
                {
                    sv::ui::guarded ("grains source",
                                     [&]
                                     {
                                         // The context is reached through the page here, so a page
                                         // that has closed gets neither track nor message. The
                                         // recording path differs: it adds its track through the
                                         // processor.
                                         if (self == nullptr)
                                             return;
                                         if (copy == juce::File())
                                         {
                                             self->onMessage (noInstrument);
                                             return;
                                         }
                                         self->context.addMidiTrack (-2, name, copy.getFullPathName(), settingsText);
                                         self->onMessage (midiTrackAdded);
                                     });
                });
        });
    if (!started)
        onMessage (noInstrument);
}

void GrainsPage::recordIntoSong (int result, const std::vector<sv::song::Section>& sections, double tempo)
{
    // busy is tested here too, so a second recording can't start while one is running.
    const auto source = context.grainSound(); // shared: a later load on the page leaves the recording alone
    if (source == nullptr || busy)
        return;
    if (context.status().trackInfos.size() >= (size_t) rules::maxSongTracks)
    {
        onMessage (rules::songFullText);
        return;
    }
    const auto folder = context.songFolder();
    if (folder == juce::File())
    {
        onMessage (notRecorded);
        return;
    }

    const auto range = rules::recordRange (result, sections);
    const auto name = rules::shortName (source->name);
    // Set before the launch and cleared only in recorded(), so each way out from here on has to
    // end there, or the page would go on refusing to add to the song.
    busy = true;
    syncControls();
    repaint();

    juce::Component::SafePointer<GrainsPage> self (this);
    // The settings are copied, so changes on the page during the render don't reach it. A tempo of
    // 0 or less is rendered at 120.
    const bool started = context.launchCounted (
        [self, source, copy = settings(), bpm = tempo > 0.0 ? tempo : 120.0, range, name, grains = folder.getChildFile ("grains"),
         counter = juce::Time::getMillisecondCounter()] (sv::ui::ProcessorJobs& jobs)
        {
            // target and ok live outside the guard so the code after it can read them. ok turns
            // true only on a finished write; an early return or a throw leaves it false.
            juce::File target;
            bool ok = false;
            // An allocation failure (a very long song) or any other throw ends as a failed recording.
            sv::ui::guarded ("record the grains",
                             [&]
                             {
                                 const auto audio = sv::grains::renderRecording (source, copy, bpm, range.first, range.bars);
                                 if (!grains.isDirectory() && !grains.createDirectory())
                                     return;
                                 target = rules::freshGrainsFile (grains, "grains ", name, counter);
                                 ok = sv::song::writeWav (target, audio, sv::grains::recordingRate);
                             });
            // The track count is read again after the render, because tracks may have been added
            // while it ran. full is only ever true together with ok, so a failed render is
            // reported as failed, not as a full song.
            const bool full = ok && jobs.songStatus().trackInfos.size() >= (size_t) rules::maxSongTracks;
            jobs.postToProcessor (
                [self, ok, full, target, name, label = range.label] (sv::ui::ProcessorJobs& processor)
                {
                    // The track is added even when the page has gone.
                    if (ok && !full)
                        processor.addSungVocal (target, "grains, " + name,
                                                "grains of " + name + " over " + label + ", made on the Grains page", false, "grains",
                                                false);
                    // This second guard covers only the page's update; by now the track has
                    // already been handed over.
                    sv::ui::guarded ("record the grains",
                                     [&]
                                     {
                                         if (self != nullptr)
                                             self->recorded (ok, full, label);
                                     });
                });
        });
    // No job is running to report back, so the failure is passed on directly, which also clears
    // busy.
    if (!started)
        recorded (false, false, range.label);
}

// The common end of a recording, whether it worked, failed, met a full song or was never launched.
// It gives the controls back before it says anything.
void GrainsPage::recorded (bool ok, bool full, const juce::String& label)
{
    busy = false;
    syncControls();
    repaint();
    // full is tested first because ok is true as well in that case: the WAV was written, but no
    // track was added.
    if (full)
        onMessage (rules::songFullText);
    else
        onMessage (ok ? "recording the grains into your song (" + label + "): a new track" : juce::String (notRecorded));
}

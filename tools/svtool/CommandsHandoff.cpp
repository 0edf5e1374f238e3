/*
 * Writes files that carry notes, song markers and helper scripts into other music programs, and
 * returns a JSON account of what was written. The "handoff" commands share one path: songHandoff
 * opens the song folder as a job, calls the given function to make one file, checks that it is on
 * disk and passes it to a summary function. The summaries read the finished file back, as MIDI
 * tracks or as a list of chunks, so the report describes the file itself. Installing the helper
 * and writing recent notes need no song and go straight to the library functions.
 */
#include "OpenJob.h"
#include "Svtool.h"

#include "song/files/AppFolder.h"
#include "song/files/RecentNotesFile.h"
#include "song/model/MarkerFiles.h"
#include "song/work/SongHelperFiles.h"

#include <cmath>
#include <cstdint>

namespace svtool
{
namespace
{
    // Success is judged by the device file being on disk. The scripts are listed by the paths the
    // install returned, and an empty list is not treated as an error.
    juce::var helperInstall (const Args&)
    {
        const auto install = sv::song::installSongHelperFiles (sv::song::appFolder(), sv::song::documentsFolder());
        if (!install.device.existsAsFile())
            throw Failure (("couldn't write " + install.device.getFullPathName()).toStdString());
        juce::Array<juce::var> scripts;
        for (const auto& f : install.scripts)
            scripts.add (f.getFullPathName());
        return object ({ { "device", install.device.getFullPathName() },
                         { "deviceBytes", (juce::int64) install.device.getSize() },
                         { "patcherBytes", install.patcherBytes },
                         { "scripts", scripts } });
    }

    // Reads the option as a double so that a fraction can be refused instead of cut off: 2.5
    // differs from its floor and throws. NaN differs from itself and fails the same test, and
    // infinity fails the range test, so the cast to int at the end only sees values between lowest
    // and highest.
    int wholeOption (const Args& args, const char* name, int fallback, int lowest, int highest)
    {
        const double value = args.number (name, fallback);
        if (value != std::floor (value) || value < lowest || value > highest)
            throw UsageError (juce::String ("--" + juce::String (name) + " takes a whole number from " + juce::String (lowest) + " to " +
                                            juce::String (highest))
                                  .toStdString());
        return (int) value;
    }

    // Rows [beat, channel, note, velocity, on] as the live instrument keeps them.
    std::vector<sv::song::RecentNote> notesOf (const juce::var& rows, const juce::String& file)
    {
        // getArray gives null when the JSON is anything but an array, so an object wrapped around
        // the rows is refused.
        auto* list = rows.getArray();
        if (list == nullptr)
            throw Failure ((file + " holds no list of notes").toStdString());
        std::vector<sv::song::RecentNote> notes;
        for (const auto& row : *list)
        {
            auto* r = row.getArray();
            // One malformed row fails the whole file. Each row needs exactly five values, so an
            // extra one is an error too.
            if (r == nullptr || r->size() != 5)
                throw Failure ((file + ": every note is [beat, channel, note, velocity, on]").toStdString());
            const double beat = (*r)[0];
            // Keeps infinities and NaN out of the beat positions before the notes reach the code
            // that works out the take.
            if (!std::isfinite (beat))
                throw Failure ((file + ": a beat is not a number").toStdString());
            notes.push_back ({ beat, (int) (*r)[1], (int) (*r)[2], (float) (double) (*r)[3], (bool) (*r)[4] });
        }
        return notes;
    }

    // The notes are parsed and the options checked before anything is written. The same list then
    // goes to recentNotesTake for the reported range and to writeRecentNotes for the file, so the
    // two must choose the same notes for the report to match.
    juce::var recentNotes (const Args& args)
    {
        const auto input = fileArg (args.at (0));
        const auto notes = notesOf (readJsonFile (input), input.getFullPathName());
        const auto city = args.option ("city", "Tokyo");
        const int key = wholeOption (args, "key", 9, 0, 11);
        const int scale = wholeOption (args, "scale", 4, 0, 4);

        const auto take = sv::song::recentNotesTake (notes);
        const auto file = sv::song::writeRecentNotes (notes, city, key, scale, sv::song::recentNotesFolder());
        // A file that isn't on disk is reported with 0 bytes, not as a Failure, so callers have to
        // look at "bytes" to tell whether something was written.
        return object ({ { "start", take.start },
                         { "end", take.end },
                         { "events", take.events.getNumEvents() },
                         { "file", file.getFullPathName() },
                         { "bytes", file.existsAsFile() ? (juce::int64) file.getSize() : (juce::int64) 0 } });
    }

    // Starts with the path and size that each hand-off report has, then sets the caller's fields
    // on the same object. A field named "file" or "bytes" in more would replace the shared one.
    juce::var fileFields (const juce::File& file, std::initializer_list<std::pair<const char*, juce::var>> more)
    {
        auto result = object ({ { "file", file.getFullPathName() }, { "bytes", (juce::int64) file.getSize() } });
        for (auto& [name, value] : more)
            result.getDynamicObject()->setProperty (name, value);
        return result;
    }

    /** The file's chunks (a four-letter id and a little-endian size each) from offset on; RIFF pads
        odd sizes to even. */
    juce::var chunkList (const juce::File& file, juce::int64 offset, bool padded)
    {
        juce::Array<juce::var> chunks;
        juce::FileInputStream in (file);
        // A file that can't be opened gives an empty list and no error. The offset must land on a
        // chunk id: a WAV passes 12 to step over "RIFF", the total size and "WAVE", while the FL
        // project passes 0.
        if (!in.openedOk() || !in.setPosition (offset))
            return chunks;
        // A chunk header takes 8 bytes, four for the id and four for the size, so fewer bytes left
        // at the end are ignored. Reading it moves on by 8 each time, so a chunk of size 0 can't
        // stall the loop.
        while (in.getNumBytesRemaining() >= 8)
        {
            char id[4];
            in.read (id, 4);
            // readInt is signed. Going through uint32_t first keeps sizes of 2 GB and more
            // positive: the bytes FF FF FF FF give 4294967295 instead of -1.
            const auto size = (juce::int64) (std::uint32_t) in.readInt();
            chunks.add (object ({ { "id", juce::String (id, 4) }, { "bytes", size } }));
            // Jumps over the contents to the next header. With padding, a chunk of 5 bytes is
            // followed by one filler byte, so the jump is 6; without it, the next id would be read
            // one byte early.
            if (!in.setPosition (in.getPosition() + size + (padded ? size % 2 : 0)))
                break;
        }
        return chunks;
    }

    // Parses the written file again and counts what each track holds. Times are never converted to
    // seconds, so "end" is in ticks: with 960 ticks per quarter note, an end of 3840 is four
    // quarter notes.
    juce::var midiSummary (const juce::File& file)
    {
        juce::MidiFile midi;
        juce::FileInputStream in (file);
        int format = 0;
        if (!in.openedOk() || !midi.readFrom (in, true, &format))
            throw Failure (("couldn't read back " + file.getFullPathName()).toStdString());
        juce::Array<juce::var> tracks;
        for (int t = 0; t < midi.getNumTracks(); ++t)
        {
            const auto& track = *midi.getTrack (t);
            juce::String name;
            int notes = 0, markers = 0;
            for (const auto* event : track)
            {
                const auto& m = event->message;
                // Keeps the first name that has any text; later name events in the track are
                // passed over.
                if (m.isTrackNameEvent() && name.isEmpty())
                    name = m.getTextFromTextMetaEvent();
                // isNoteOn is false for a note-on with velocity 0, which MIDI uses as a note-off,
                // so each note counts once. "events" counts the other messages as well and is
                // usually larger.
                notes += m.isNoteOn() ? 1 : 0;
                // Meta event type 6 is the marker in the standard MIDI file format.
                markers += m.isMetaEvent() && m.getMetaEventType() == 6 ? 1 : 0;
            }
            tracks.add (object ({ { "name", name },
                                  { "events", track.getNumEvents() },
                                  { "notes", notes },
                                  { "markers", markers },
                                  { "end", track.getEndTime() } }));
        }
        return fileFields (file, { { "format", format }, { "ticks", midi.getTimeFormat() }, { "tracks", tracks } });
    }

    /** Opens DIR in a job, has it make one hand-off file and summarises what was written. */
    juce::var songHandoff (const Args& args, const char* what, const std::function<juce::File (sv::song::SongJob&)>& make,
                           const std::function<juce::var (const juce::File&)>& summary)
    {
        // The job lives until this function returns, so the file is made and summarised while the
        // song is still open. The reference passed to make must not be kept beyond that.
        OpenJob open (args.at (0));
        const auto file = make (open.job);
        // An empty File from make and a path with nothing behind it both fail here, so the summary
        // functions can count on a real file. what is used only for this message.
        if (!file.existsAsFile())
            throw Failure ((juce::String ("couldn't make the ") + what + " in " + open.job.songFolder().getFullPathName()).toStdString());
        return summary (file);
    }

    juce::var handoffMidi (const Args& args)
    {
        return songHandoff (
            args, "song MIDI file", [] (sv::song::SongJob& job) { return job.allMidi(); }, midiSummary);
    }

    juce::var handoffLocators (const Args& args)
    {
        return songHandoff (
            args, "locator file", [] (sv::song::SongJob& job) { return job.locatorsMidi(); }, midiSummary);
    }

    juce::var handoffChords (const Args& args)
    {
        return songHandoff (
            args, "chords and bass file", [] (sv::song::SongJob& job) { return job.chordsAndBassMidi(); }, midiSummary);
    }

    juce::var handoffFlp (const Args& args)
    {
        return songHandoff (
            args, "FL marker project", [] (sv::song::SongJob& job) { return job.flpMarkers(); },
            [] (const juce::File& file) {
                return fileFields (file, { { "chunks", chunkList (file, 0, false) } });
            });
    }

    // Zero, the default, is allowed and leaves the choice of rate to the job. Only negative and
    // non-finite values are refused here.
    juce::var handoffCues (const Args& args)
    {
        const double rate = args.number ("rate", 0.0);
        if (!std::isfinite (rate) || rate < 0.0)
            throw UsageError ("--rate takes a sample rate in Hz (0: 48000)");
        return songHandoff (
            args, "cue-point WAV", [rate] (sv::song::SongJob& job) { return job.cueWav (rate); },
            [rate] (const juce::File& file) {
                // Reports the rate that cueWavRate settles on for the request, not the number
                // typed, because the two can differ: with no --rate the request is 0.
                return fileFields (file, { { "rate", sv::song::cueWavRate (rate) }, { "chunks", chunkList (file, 12, true) } });
            });
    }

    // The words in the first column are the whole command, so "handoff midi" and "handoff cues"
    // are separate rows with handlers of their own.
    const Registration handoff ({
        { "helper install", "", "write the Ableton helper script into the app folder and the Max library folders, and the helper device",
          helperInstall },
        { "recent-notes", "FILE.json [--city C] [--key 0-11] [--scale 0-4]",
          "write the last bars of [beat, channel, note, velocity, on] rows as the recent-notes MIDI file in the temporary folder",
          recentNotes },
        { "handoff midi", "DIR", "make the song's MIDI file for a DAW (a track per part, the loops' chords and bass) in the song folder",
          handoffMidi },
        { "handoff locators", "DIR", "make the song's locator MIDI file (a marker and cue point per section)", handoffLocators },
        { "handoff flp", "DIR", "make the FL Studio marker project (tempo, title, a time marker per section)", handoffFlp },
        { "handoff cues", "DIR [--rate R]", "make the silent WAV with a cue point per section, at R Hz (48000 when R is 8000 or less)",
          handoffCues },
        { "handoff chords", "DIR", "make the chords-and-bass MIDI file (chord names as markers, chord and bass tracks)", handoffChords },
    });
} // namespace
} // namespace svtool

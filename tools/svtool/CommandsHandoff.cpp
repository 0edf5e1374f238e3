#include "Svtool.h"

#include "song/files/AppFolder.h"
#include "song/files/RecentNotesFile.h"
#include "song/work/SongHelperFiles.h"

#include <cmath>

namespace svtool
{
namespace
{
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
        auto* list = rows.getArray();
        if (list == nullptr)
            throw Failure ((file + " holds no list of notes").toStdString());
        std::vector<sv::song::RecentNote> notes;
        for (const auto& row : *list)
        {
            auto* r = row.getArray();
            if (r == nullptr || r->size() != 5)
                throw Failure ((file + ": every note is [beat, channel, note, velocity, on]").toStdString());
            const double beat = (*r)[0];
            if (!std::isfinite (beat))
                throw Failure ((file + ": a beat is not a number").toStdString());
            notes.push_back ({ beat, (int) (*r)[1], (int) (*r)[2], (float) (double) (*r)[3], (bool) (*r)[4] });
        }
        return notes;
    }

    juce::var recentNotes (const Args& args)
    {
        const auto input = fileArg (args.at (0));
        const auto notes = notesOf (readJsonFile (input), input.getFullPathName());
        const auto city = args.option ("city", "Tokyo");
        const int key = wholeOption (args, "key", 9, 0, 11);
        const int scale = wholeOption (args, "scale", 4, 0, 4);

        const auto take = sv::song::recentNotesTake (notes);
        const auto file = sv::song::writeRecentNotes (notes, city, key, scale, sv::song::recentNotesFolder());
        return object ({ { "start", take.start },
                         { "end", take.end },
                         { "events", take.events.getNumEvents() },
                         { "file", file.getFullPathName() },
                         { "bytes", file.existsAsFile() ? (juce::int64) file.getSize() : (juce::int64) 0 } });
    }

    const Registration handoff ({
        { "helper install", "", "write the Ableton helper script into the app folder and the Max library folders, and the helper device",
          helperInstall },
        { "recent-notes", "FILE.json [--city C] [--key 0-11] [--scale 0-4]",
          "write the last bars of [beat, channel, note, velocity, on] rows as the recent-notes MIDI file in the temporary folder",
          recentNotes },
    });
} // namespace
} // namespace svtool

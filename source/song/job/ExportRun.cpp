/*
 * Exports a song from one snapshot of the job's status, taking each file from the live sources
 * while that song is still open and from the snapshot's rendered paths otherwise. The mix, the
 * stems and the MIDI are handled in that order, as far as the choice asks for them. A failed file
 * doesn't stop the run: successes are counted, the latest error is kept, and both decide the
 * closing report and whether the folder is shown.
 */
#include "song/job/ExportRun.h"

#include "base/SafeFile.h"

namespace sv::song::inline job
{
namespace
{
    /** Whether a source gave something to read: a path naming a file. */
    bool gives (const juce::File& file)
    {
        return file.getFullPathName().isNotEmpty() && file.existsAsFile();
    }

    /** "01 drums": the track's number padded to two digits and its name as a legal file name. */
    juce::String stemName (int track, const juce::String& name, const juce::String& extension)
    {
        // Track index 0 named "Drums" becomes "01 Drums.wav", index 9 starts with "10". The number
        // also keeps two tracks of the same name from sharing a file.
        return juce::String (track + 1).paddedLeft ('0', 2) + " " + juce::File::createLegalFileName (name) + extension;
    }

    bool copyAtomically (const juce::File& from, const juce::File& to)
    {
        return replaceFileAtomically (to, [&] (const juce::File& temporary) { return from.copyFileTo (temporary); });
    }
} // namespace

juce::File uniqueExportName (const juce::File& file)
{
    return file.exists() ? file.getNonexistentSibling (false) : file;
}

void runExport (ExportSources& sources, const ExportChoice& choice, const ExportReport& report)
{
    const auto status = sources.status();
    if (!status.songOpen)
    {
        report ("No song to export", true);
        return;
    }
    // The snapshot's folder serves as the song's identity: stillOpen compares it with the current
    // folder at every call.
    const auto songFolder = status.rendered.folder;
    // The song may change while the export runs: the processor's files then belong to another song,
    // and this song's own rendered files stand in for them.
    const auto stillOpen = [&] { return sources.songFolder() == songFolder; };

    const auto name = juce::File::createLegalFileName (songFolder.getFileName());
    const auto extension = exportExtension (choice.type);
    const bool everything = choice.what == exportEverything;
    auto output = choice.folder;
    // Stems alone or everything get a new folder named after the song, while a lone mix or MIDI
    // file goes straight into the picked folder and is made unique by file name instead.
    if (choice.what == exportStems || everything)
        output = uniqueExportName (choice.folder.getChildFile (name));
    output.createDirectory();

    juce::String error;
    int written = 0;
    // An empty result means success. A later error overwrites an earlier one, so the final text
    // names only the last.
    const auto convertInto = [&] (const juce::File& source, const juce::File& destination)
    {
        const auto result = convert (source, destination, choice.type, choice.sampleRate, choice.encoder);
        if (result.isEmpty())
            ++written;
        else
            error = result;
    };

    if (choice.what == exportMix || everything)
    {
        report ("Exporting the mix...", false);
        juce::File source;
        // Sources are tried in order of preference: the master if it is heard, a bounce of the
        // current mix, then the mix rendered with the song.
        if (stillOpen() && sources.masterOn())
            source = sources.masteredFile();
        // Asked again because making the master can take time, during which another song may have
        // been opened.
        if (!gives (source) && stillOpen())
            source = sources.mixNowFile();
        if (!gives (source))
            source = status.rendered.mix;
        const auto destination =
            everything ? output.getChildFile (name + " - mix" + extension) : uniqueExportName (output.getChildFile (name + extension));
        convertInto (source, destination);
    }

    if (choice.what == exportStems || everything)
    {
        const auto stems = everything ? output.getChildFile ("stems") : output;
        stems.createDirectory();
        const int n = (int) status.trackInfos.size();
        for (int i = 0; i < n; ++i)
        {
            report ("Exporting track " + juce::String (i + 1) + " of " + juce::String (n) + "...", false);
            const auto& info = status.trackInfos[(size_t) i];
            auto source = stillOpen() ? sources.fileToDrag (i) : juce::File();
            // The snapshot's path is used only when absolute, as juce::File expects a full path.
            if (!gives (source))
                source = info.file.isNotEmpty() && juce::File::isAbsolutePath (info.file) ? juce::File (info.file) : juce::File();
            convertInto (source, stems.getChildFile (stemName (i, info.name, extension)));
        }
    }

    if (choice.what == exportMidi || everything)
    {
        const auto midi = stillOpen() ? sources.allMidi() : status.rendered.midi;
        auto destination = output.getChildFile (name + ".mid");
        if (!everything)
            destination = uniqueExportName (destination);
        if (gives (midi) && copyAtomically (midi, destination))
            ++written;
        else
            error = "no MIDI in this song yet";
    }

    if (error.isEmpty())
        report ("Done: " + juce::String (written) + (written == 1 ? " file" : " files") + " exported.", true);
    else
        report ("Done, but " + error, true);
    // A partly failed export still shows its folder, as long as one file came out.
    if (written > 0)
        sources.reveal (output);
}
} // namespace sv::song::job

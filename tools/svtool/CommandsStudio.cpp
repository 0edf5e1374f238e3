/*
 * Renders a song's stems through StudioPlayer offline, either as a stereo mix of a stretch of the
 * song or as one track printed with its effects. Both commands read the song first, find the stem
 * files by track number, and set up a player with the song's state and an optional mix file. An
 * index means the same track in the stem list, the player's mixes and the reported peaks. Tracks
 * past StudioPlayer::numSlots are left out.
 */
#include "AudioFiles.h"
#include "Svtool.h"
#include "audio/studio/StudioPlayer.h"
#include "base/JsonFields.h"
#include "song/model/SongFolder.h"
#include "song/render/StudioState.h"

#include <cmath>

namespace svtool
{
namespace
{
    constexpr double stemRate = sv::StudioPlayer::stemRate;

    // Has to run before stemsFolder, which reads --song without testing that it was given. A song
    // with no parts is refused here, so callers can count on at least one track.
    sv::song::Song readSongArg (const Args& args)
    {
        if (!args.has ("song"))
            throw UsageError ("--song FILE is required");
        sv::song::Song song;
        const auto result = sv::song::file::loadSong (fileArg (args.option ("song")), song);
        if (result.failed())
            throw Failure (result.getErrorMessage().toStdString());
        if (song.parts.empty())
            throw Failure ("the song has no tracks");
        return song;
    }

    /** The stems folder: --stems, or the song folder's "stems". */
    juce::File stemsFolder (const Args& args)
    {
        juce::File folder;
        if (args.has ("stems"))
            folder = fileArg (args.option ("stems"));
        else
        {
            // --song may name the song folder or a file in it, so Demo and Demo/song.json both
            // lead to Demo/stems.
            const auto songArg = fileArg (args.option ("song"));
            folder = (songArg.isDirectory() ? songArg : songArg.getParentDirectory()).getChildFile ("stems");
        }
        if (!folder.isDirectory())
            throw Failure (("no stems folder: " + folder.getFullPathName()).toStdString());
        return folder;
    }

    /** Track i's stem is "NN name.wav" with NN = i + 1; a track without one plays silence. */
    juce::Array<juce::File> stemFiles (const juce::File& folder, int trackCount)
    {
        juce::Array<juce::File> files;
        const auto found = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
        for (int i = 0; i < trackCount; ++i)
        {
            // A track without a stem gets a placeholder path, which keeps the list at one entry
            // per track; leaving it out would shift later stems onto the wrong tracks.
            juce::File match = folder.getChildFile ("missing stem " + juce::String (i + 1) + ".wav");
            for (const auto& f : found)
            {
                const auto name = f.getFileName();
                const auto number = name.upToFirstOccurrenceOf (" ", false, false);
                // For "03 Bass.wav" the text before the space is "03", which reads as 3 and so
                // belongs to track index 2. A name with no space, such as "03.wav", comes back
                // whole and fails the digit test. When two files share a number, the first one
                // found is used.
                if (number.isNotEmpty() && number.containsOnly ("0123456789") && number.getIntValue() == i + 1)
                {
                    match = f;
                    break;
                }
            }
            files.add (match);
        }
        return files;
    }

    /** The mix file: the plug-in state's "studioMix" rows as a JSON array of objects (or an object
        holding them under "studioMix", optionally inside "track"), with the feel values beside them. */
    void applyMixFile (const juce::File& file, sv::StudioPlayer& player)
    {
        const auto value = readJsonFile (file);
        // A bare array is taken as the rows directly and leaves the player's feel values and
        // autoMix as they were.
        auto rows = value;
        if (value.getDynamicObject() != nullptr)
        {
            rows = value.getProperty ("studioMix", {});
            if (rows.getDynamicObject() != nullptr)
                rows = rows.getProperty ("track", {});
            player.pump = sv::numberIn (value, "pump", 0.0f, 0.0f, 1.0f);
            player.feelBright = sv::numberIn (value, "feelBright", 0.0f, -1.0f, 1.0f);
            player.feelSparse = sv::numberIn (value, "feelSparse", 0.0f, 0.0f, 1.0f);
            player.feelPunch = sv::numberIn (value, "feelPunch", 0.0f, -1.0f, 1.0f);
            player.autoMix = sv::switchIn (value, "autoMix", true);
        }
        if (!rows.isArray())
            throw Failure (
                ("a mix file holds an array of track mixes (or an object with \"studioMix\"): " + file.getFullPathName()).toStdString());
        // Rows beyond the last slot are ignored, and slots without a row keep the mix they had.
        for (int i = 0; i < std::min (rows.size(), sv::StudioPlayer::numSlots); ++i)
            sv::song::readMixRow (rows[i], player.mixes[(size_t) i]);
    }

    /** A player holding the song's state and the mix, as the processor keeps its live one. */
    void setUpPlayer (sv::StudioPlayer& player, const sv::song::Song& song, const Args& args)
    {
        sv::song::publishStudioState (player, sv::song::studioStateFor (song));
        if (args.has ("mix"))
            applyMixFile (fileArg (args.option ("mix")), player);
    }

    // A missing stem is listed as null instead of being dropped, so positions still match track
    // numbers. A name here says that the file exists, not that it could be decoded.
    juce::var loadedStems (const juce::Array<juce::File>& stems)
    {
        juce::Array<juce::var> list;
        for (const auto& f : stems)
            list.add (f.existsAsFile() ? juce::var (f.getFileName()) : juce::var());
        return list;
    }

    juce::var play (const Args& args)
    {
        const auto out = fileArg (args.at (0));
        const auto seconds = args.number ("seconds", -1.0);
        // The default of -1 makes a missing --seconds fail the same test as a bad one, and the
        // negated comparison also refuses NaN. The upper limit keeps the frame count within an
        // int: 3600 s at 48 kHz is 172800000 frames.
        if (!(seconds > 0.0) || seconds > 3600.0)
            throw UsageError ("--seconds N (above 0, at most 3600) is required");
        const auto block = (int) args.number ("block", 1024.0);
        if (block < 1 || block > 8192)
            throw UsageError ("--block must be 1 to 8192");
        const auto startSeconds = args.number ("start", 0.0);
        if (!(startSeconds >= 0.0))
            throw UsageError ("--start must be 0 or more seconds");

        const auto song = readSongArg (args);
        const auto stems = stemFiles (stemsFolder (args), std::min ((int) song.parts.size(), sv::StudioPlayer::numSlots));

        sv::StudioPlayer player;
        setUpPlayer (player, song, args);
        player.load (stems, 5000); // every frame buffered before it is read
        player.prepare (block, stemRate);
        // Single missing stems are accepted as silence, but a player with no length at all has
        // nothing to mix.
        if (player.getLengthFrames() <= 0)
            throw Failure ("none of the song's stems could be read");

        const auto total = (int) std::llround (seconds * stemRate);
        const auto start = (double) std::llround (startSeconds * stemRate);
        juce::AudioBuffer<float> mix (2, total);
        mix.clear();
        juce::ScopedNoDenormals noDenormals;
        // With 72000 frames (1.5 s) and blocks of 1024, 70 full blocks cover 71680 and the last
        // call gets the remaining 320. The song position is start plus offset, so consecutive
        // blocks join without a gap.
        for (int offset = 0; offset < total; offset += block)
        {
            const int n = std::min (block, total - offset);
            player.render (mix.getWritePointer (0, offset), mix.getWritePointer (1, offset), n, start + offset, 1.0, stemRate, nullptr,
                           nullptr, nullptr, nullptr, song.bpm);
        }
        writeWav (out, mix, stemRate);

        juce::Array<juce::var> peaks;
        for (int i = 0; i < (int) stems.size(); ++i)
            peaks.add (object ({ { "left", player.peakLeft[(size_t) i].load() }, { "right", player.peakRight[(size_t) i].load() } }));
        return object ({ { "out", out.getFullPathName() },
                         { "frames", total },
                         { "stems", loadedStems (stems) },
                         { "stemFrames", (juce::int64) player.getLengthFrames() },
                         { "peaks", peaks },
                         { "levels", levels (mix) } });
    }

    juce::var print (const Args& args)
    {
        const auto out = fileArg (args.at (0));
        if (!args.has ("track"))
            throw UsageError ("--track N (counting from 0) is required");
        const auto track = (int) args.number ("track", -1.0);
        const auto song = readSongArg (args);
        if (track < 0 || track >= std::min ((int) song.parts.size(), sv::StudioPlayer::numSlots))
            throw Failure (("the song has no track " + juce::String (track)).toStdString());
        // Only track + 1 entries are needed for stems[track] to exist; the later tracks' stems are
        // not looked up.
        const auto stems = stemFiles (stemsFolder (args), track + 1);
        const auto stem = stems[track];
        if (!stem.existsAsFile())
            throw Failure (
                ("no stem for track " + juce::String (track) + " in " + stem.getParentDirectory().getFullPathName()).toStdString());

        // This player loads no stems and renders nothing here; it carries the song's state and the
        // mixes that printTrack is given.
        sv::StudioPlayer live;
        setUpPlayer (live, song, args);
        if (!sv::StudioPlayer::printTrack (stem, live.mixes[(size_t) track], song.bpm, out, &live, track))
            throw Failure (("could not print " + stem.getFileName() + " to " + out.getFullPathName()).toStdString());

        // Read back from disk, so the frame count and levels describe the file as written, effect
        // tail included.
        const auto printed = readAudio (out);
        return object ({ { "out", out.getFullPathName() },
                         { "stem", stem.getFileName() },
                         { "frames", printed.buffer.getNumSamples() },
                         { "levels", levels (printed.buffer) } });
    }

    Registration registration ({
        { "play", "--song FILE [--stems DIR] [--mix FILE.json] --seconds N [--start S] [--block N] OUT.wav",
          "mix the song's stems as the studio plays them (48 kHz, blocks as an audio callback) and write the result", play },
        { "print", "--song FILE [--stems DIR] --track N [--mix FILE.json] OUT.wav",
          "print one track with its effects, chain and effect tail to a 24-bit WAV", print },
    });
} // namespace
} // namespace svtool

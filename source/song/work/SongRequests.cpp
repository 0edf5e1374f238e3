/*
 * Turns a reference recording into a profile the job can use, and writes a song in several takes
 * that know of each other. Both jobs run against an EditContext: slow work happens outside its
 * lock, while results, stage and message go into the shared Status under it. For takes, the first
 * song written fixes tempo, key, mode and style for the rest, and its samples start a list that
 * later takes are told to avoid. Once the writing ends, each take's song file gets the same list
 * of folders and the first take is reopened.
 */
#include "song/work/SongRequests.h"

#include "base/AudioIn.h"
#include "base/JsonText.h"
#include "base/SafeFile.h"
#include "song/analysis/ReferenceAnalysis.h"
#include "song/files/AppFolder.h"
#include "song/job/SessionFile.h"
#include "song/library/Library.h"
#include "song/model/SongFolder.h"
#include "song/model/SongPaths.h"
#include "song/work/SongWriter.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace sv::song::inline work::requests
{
namespace
{
    const juce::String cannotOpen = "couldn't open that file. try a wav, aiff, flac or mp3.";
    const juce::String tooShort =
        "that's too short or too quiet to learn a song's feel from (it needs at least 8 seconds). A recording of your voice? "
        "Drop it on Vocals > Create with AI (I sing it) or on Draw & sing instead.";

    juce::String takesSentence (int count)
    {
        return juce::String (count) + " takes written: click Take 1, 2, 3 to compare, and mix takes to combine them";
    }
} // namespace

void analyseReference (EditContext& context, const juce::File& recording)
{
    const auto name = recording.getFileNameWithoutExtension();
    context.setStage (job::analysing, 0.1f, "listening to " + name + "...");

    // A header with no channels or no usable rate opens nothing worth reading.
    audioin::Limits limits;
    limits.lowestRate = 1000.0;
    auto reader = audioin::open (recording, limits);
    if (reader == nullptr)
    {
        context.setStage (job::failed, 0.0f, cannotOpen);
        return;
    }

    const auto rate = reader->sampleRate;
    const auto channels = (int) reader->numChannels;
    // A negative length counts as zero and anything past maxReferenceSeconds is not read, which
    // also bounds the buffers allocated below.
    const auto frames = (int) std::max ((juce::int64) 0, std::min (reader->lengthInSamples, (juce::int64) (rate * maxReferenceSeconds)));

    // One block for every channel and frame; std::vector throws std::bad_alloc when it can't be had.
    std::vector<float> audio ((size_t) channels * (size_t) frames);
    std::vector<float*> channelPointers ((size_t) channels);
    // Channels lie one after another: with 2 channels of 1000 frames, channel 1 starts at sample
    // 1000.
    for (int c = 0; c < channels; ++c)
        channelPointers[(size_t) c] = audio.data() + (size_t) c * (size_t) frames;
    if (frames > 0)
        reader->read (channelPointers.data(), channels, 0, frames);
    reader.reset();

    std::vector<float> mono ((size_t) frames, 0.0f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            mono[(size_t) i] += channelPointers[(size_t) c][i];
    for (auto& x : mono)
        x /= (float) channels;
    // Half the difference of the first two channels; it stays empty for a mono file, and the
    // analysis then gets a null pointer.
    std::vector<float> side;
    if (channels >= 2)
    {
        side.resize ((size_t) frames);
        for (int i = 0; i < frames; ++i)
            side[(size_t) i] = (channelPointers[0][i] - channelPointers[1][i]) * 0.5f;
    }
    // channelPointers point into this block, so nothing may read through them from here on.
    audio = {};

    context.setStage (job::analysing, 0.5f, "finding tempo, key and sections, splitting it into parts...");

    // A tempo in the file name is passed on only within 60 to 200: 128 goes through, 220 becomes
    // 0.
    const auto named = Library::parse (recording, recording.getParentDirectory());
    const auto hint = named.bpm >= 60.0 && named.bpm <= 200.0 ? named.bpm : 0.0;
    auto profile = analyse (mono.data(), frames, rate, hint, side.empty() ? nullptr : side.data());
    // A key given by the file name overrides the measured one, but can't make an invalid profile
    // usable.
    if (named.key >= 0 && profile.valid)
    {
        profile.key = named.key;
        profile.minor = named.minor;
    }
    profile.name = name;

    // The profile and its names change in one holding of the lock. An invalid profile leaves an
    // earlier reference in place and only sets the failed stage.
    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            if (profile.valid)
            {
                status.reference = std::move (profile);
                status.referenceName = name;
                status.profileName = name;
                status.hasReference = true;
                context.setStage (job::idle, 0.0f, {});
            }
            else
            {
                context.setStage (job::failed, 0.5f, tooShort);
            }
        });
}

// Part samples are listed by path, drum samples by their whole pack as "pack:" plus its name. A
// drum path the library doesn't hold adds nothing, and repeats are dropped.
void addAvoided (const Song& song, const Library& library, juce::StringArray& list)
{
    for (auto& part : song.parts)
        if (part.samplePath.isNotEmpty())
            list.addIfNotAlreadyThere (part.samplePath);
    for (auto& [note, path] : song.drumSamples)
    {
        for (auto& entry : library.entries)
        {
            if (entry.path == path)
            {
                list.addIfNotAlreadyThere ("pack:" + entry.pack);
                break;
            }
        }
    }
}

void writeTakes (SongWriter& writer, EditContext& context, const WriteRequest& request,
                 const std::function<void (const juce::File& folder)>& reopen)
{
    context.withLock ([] (EditArgs&, Status& status) { status.takes.clear(); });

    writer.write (request);

    const int n = request.options.takes;
    bool firstDone = false;
    juce::File first;
    Song firstSong;
    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            firstDone = status.songOpen && status.stage == job::done;
            first = context.songFolder();
            firstSong = context.openSongCopy();
        });
    // The later takes copy from the first, so without a finished, open first song there is nothing
    // to build on.
    if (n < 2 || !firstDone)
        return;

    juce::Array<juce::File> folders{ first };
    juce::StringArray avoid;
    addAvoided (firstSong, context.jobLibrary(), avoid);

    // An exit request stops further takes, but those already written are still linked below.
    for (int k = 2; k <= n && !context.shouldExit(); ++k)
    {
        auto take = request;
        auto& o = take.options;
        // Each take gets its own pick seed from the same base: take 2 with seed 5 gives 2 * 7919 +
        // 5 = 15843. The unsigned product wraps instead of overflowing.
        o.pickSeed = (int) ((juce::uint32) k * 7919u + o.seed);
        o.fixedBpm = firstSong.bpm;
        o.fixedKey = firstSong.key;
        o.fixedMinor = firstSong.minor;
        o.style = firstSong.style;
        o.vary = false;
        // The list grows with each take, so take 3 avoids the samples of takes 1 and 2.
        const TakeSettings settings{ " (take " + juce::String (k) + ")", avoid };

        context.setStage (job::writing, 0.02f, "writing take " + juce::String (k) + " of " + juce::String (n) + "...");
        writer.write (take, settings);

        context.withLock (
            [&] (EditArgs&, Status& status)
            {
                const auto folder = context.songFolder();
                if (status.songOpen)
                    addAvoided (context.openSongCopy(), context.jobLibrary(), avoid);
                // If a write leaves an earlier take open, its folder is already here and must not
                // be listed twice.
                const bool listed =
                    std::any_of (folders.begin(), folders.end(),
                                 [&] (const juce::File& f) { return f.getFullPathName().equalsIgnoreCase (folder.getFullPathName()); });
                if (status.songOpen && folder != juce::File() && !listed)
                    folders.add (folder);
            });
    }

    juce::StringArray paths;
    for (auto& f : folders)
        paths.add (f.getFullPathName());
    // A song file that doesn't parse to an object is skipped, though its folder stays in the other
    // takes' lists.
    for (auto& f : folders)
    {
        const auto songFile = f.getChildFile (file::songFileName);
        auto value = readJsonFile (songFile);
        if (auto* object = value.getDynamicObject())
        {
            juce::Array<juce::var> list;
            for (auto& p : paths)
                list.add (file::storedPath (p, f)); // its own folder as "."
            object->setProperty ("takes", list);
            writeJsonFile (songFile, value);
        }
    }

    // Reopening comes after the song files are rewritten, so the list is already on disk by then.
    reopen (first);
    rememberLastSong (context.appFolder(), first); // the take left open, not the last one written
    // Counts the folders collected, not the takes requested: 3 asked for and 2 listed reports 2.
    context.withLock ([&] (EditArgs&, Status& status) { status.message = takesSentence (folders.size()); });
}
} // namespace sv::song::work::requests

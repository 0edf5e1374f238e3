// The audio take: arming a track opens a take file in the song's "voice" folder with its writer; the
// audio callback fills the writer while the song plays; a kept take is closed, checked, brought to
// 48 kHz and spliced into the track's audio where it began on a worker, and the song gets the
// result as the track's new take. A take that can't be finished stays on disk.

#include "plugin/ProcessorWorkers.h"

#include "base/AudioIn.h"
#include "base/SafeFile.h"
#include "plugin/TakeHandOff.h"
#include "song/render/TakeSplice.h"

#include <cmath>

namespace
{
constexpr int takeStreamBuffer = 16384;
constexpr double shortestTakeSeconds = 0.2; // shorter takes were a slip of the finger: no message
constexpr float quietestTake = 0.002f;      // a take whose peak stays under this heard no microphone
constexpr double longestTakeSeconds = 24.0 * 3600.0;

const char* const noMicInPlugin =
    "Plug-ins get no mic in a DAW: record in your DAW and drop the file on the track, or record in the Brakkensol app";

juce::File voiceFolderOf (const juce::File& songFolder)
{
    return songFolder.getChildFile ("voice");
}

/** What the finishing worker gets, by value. */
struct TakeToFinish
{
    juce::File take, base, folder;
    double start = 0.0;
    juce::String name;
    bool vocal = false;
    bool standalone = false;
};

void finishTake (SkyvendaleProcessor& p, const TakeToFinish& job)
{
    auto audio = sv::audioin::read (job.take, sv::audioin::Layout::stereo, longestTakeSeconds);
    const double rate = audio.buffer.getNumSamples() > 0 ? audio.sampleRate : 48000.0;
    const int n = audio.buffer.getNumSamples();
    if (n < (int) (shortestTakeSeconds * rate))
    {
        // A take whose header holds audio that couldn't be read (too long to hold) stays on disk.
        const auto header = sv::audioin::info (job.take);
        if (header.readable && header.frames >= (juce::int64) (shortestTakeSeconds * header.sampleRate))
        {
            sv::plugin::tellUser (p, "Couldn't save the recording");
            return;
        }
        job.take.deleteFile();
        return;
    }

    float peak = 0.0f;
    for (int c = 0; c < audio.buffer.getNumChannels(); ++c)
        peak = std::max (peak, audio.buffer.getMagnitude (c, 0, n));
    if (audio.buffer.getNumChannels() == 0 || peak < quietestTake)
    {
        job.take.deleteFile();
        sv::plugin::tellUser (p, job.standalone
                                     ? "Nothing came in: Options > Audio/MIDI Settings, pick your mic and turn off Mute audio input"
                                     : "Nothing came in");
        return;
    }

    job.folder.createDirectory();
    const auto out = job.folder.getChildFile (sv::safeFileName (job.name, {}) + " rec.wav").getNonexistentSibling();
    const auto start = std::max ((juce::int64) 0, (juce::int64) std::llround (job.start));
    const auto spliced = sv::song::spliceIntoFile (audio.buffer, rate, job.base, start, out);
    if (!spliced.written)
    {
        sv::plugin::tellUser (p, "Couldn't save the recording"); // the take file stays: nothing is lost
        return;
    }
    job.take.deleteFile();
    sv::plugin::postToProcessor (p,
                                 [out, name = job.name, vocal = job.vocal] (SkyvendaleProcessor& q)
                                 {
                                     q.song.addSungVocal (out, name, "recorded in Brakkensol", vocal, "recorded", true);
                                     if (q.onMessage)
                                         q.onMessage ("Recorded into " + name);
                                 });
}
} // namespace

namespace
{
/** A take file opened in the song's "voice" folder with its writer; none when it couldn't be made. */
struct NewTake
{
    juce::File file;
    double rate = 48000.0;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

NewTake openTake (const juce::File& songFolder, double rate)
{
    NewTake take;
    const auto folder = voiceFolderOf (songFolder);
    folder.createDirectory();
    take.file = folder.getChildFile ("take " + juce::Time::getCurrentTime().formatted ("%H.%M.%S") + ".wav").getNonexistentSibling();
    take.rate = rate > 0.0 ? rate : 48000.0;
    auto stream = std::make_unique<juce::FileOutputStream> (take.file, takeStreamBuffer);
    if (stream->openedOk())
    {
        juce::WavAudioFormat wav;
        take.writer.reset (wav.createWriterFor (stream.get(), take.rate, juce::AudioChannelSet::stereo(), 24, {}, 0));
        if (take.writer != nullptr)
            stream.release(); // the writer owns it now
    }
    if (take.writer == nullptr)
        take.file.deleteFile();
    return take;
}

/** Installs take's writer for track; unless always, only while nothing armed or disarmed since the
    change count armedAs and track is still the armed one. False when it was dropped. */
bool installTake (SkyvendaleProcessor& p, int track, NewTake& take, unsigned armedAs, bool always)
{
    p.recordThread.startThread();
    auto fresh = std::make_unique<sv::plugin::TakeWriter> (std::move (take.writer), p.recordThread);
    juce::File previous;
    bool replacedUnused = false;
    {
        const std::lock_guard files (p.recordFileLock);
        if (!always && (p.armChanges.load() != armedAs || p.recordTrack.load() != track))
        {
            fresh.reset();
            take.file.deleteFile(); // a disarm or a newer arm won
            return false;
        }
        {
            const juce::SpinLock::ScopedLockType hold (p.recordLock);
            std::swap (fresh, p.recordWriter);
        }
        replacedUnused = fresh != nullptr && !p.recording.load() && !p.recordKeep.load();
        previous = p.recordFile;
        p.recordFile = take.file;
        p.recordRate = take.rate;
        p.recording = false;
        p.recordKeep = false;
        p.recordTrack = track;
    }
    fresh.reset(); // the previous take's writer, closed outside the locks
    if (replacedUnused)
        previous.deleteFile(); // armed before but never recorded: no empty take is left behind
    return true;
}
} // namespace

bool SkyvendaleProcessor::armRecord (int track, juce::String& message)
{
    if (getTotalNumInputChannels() <= 0)
    {
        message = noMicInPlugin;
        return false;
    }
    const auto status = song.getStatus();
    if (track < 0 || !status.songOpen || track >= (int) status.trackInfos.size())
        return false;

    ++armChanges;
    auto take = openTake (song.songFolder(), getSampleRate());
    if (take.writer == nullptr)
    {
        message = "Couldn't make a file to record into";
        return false;
    }
    return installTake (*this, track, take, 0, true);
}

void SkyvendaleProcessor::disarmRecord()
{
    ++armChanges;
    std::unique_ptr<sv::plugin::TakeWriter> old;
    juce::File file;
    {
        const std::lock_guard files (recordFileLock);
        recordTrack = -1;
        const juce::SpinLock::ScopedLockType hold (recordLock);
        std::swap (old, recordWriter);
        file = recordFile;
    }
    old.reset();
    if (!recording.load() && !recordKeep.load() && file != juce::File())
        file.deleteFile(); // armed but never recorded
    recording = false;
}

void SkyvendaleProcessor::finishTrackTake()
{
    if (!recordKeep.exchange (false))
        return;

    const int t = recordTrack.load();
    std::shared_ptr<sv::plugin::TakeWriter> closing;
    TakeToFinish job;
    {
        const std::lock_guard files (recordFileLock);
        {
            const juce::SpinLock::ScopedLockType hold (recordLock);
            closing.reset (recordWriter.release());
        }
        job.take = recordFile;
        recordFile = juce::File(); // the finisher owns this take now
    }
    job.start = takeStart.load();
    job.standalone = loadedAs == wrapperType_Standalone;
    const auto armedAs = armChanges.load();

    // Closing the writer writes out what it still buffers and the next take's file is made: both
    // wait for the disk, so a worker does them.
    sv::plugin::launchCounted (*this,
                               [this, closing, job, t, armedAs]() mutable
                               {
                                   closing.reset(); // the take is complete on disk from here on
                                   const auto folder = song.songFolder();
                                   if (t >= 0)
                                   {
                                       auto take = openTake (folder, getSampleRate());
                                       if (take.writer != nullptr)
                                           installTake (*this, t, take, armedAs, false);
                                   }

                                   bool known = false;
                                   sv::plugin::TakeTrack track;
                                   song.withOpenSong (
                                       [&] (sv::song::Song& open, sv::song::Status& status)
                                       {
                                           if (t < 0 || !status.songOpen || t >= (int) status.trackInfos.size())
                                               return;
                                           known = true;
                                           track.name = status.trackInfos[(size_t) t].name;
                                           track.file = status.trackInfos[(size_t) t].file;
                                           if (t < (int) open.parts.size())
                                           {
                                               track.hasPart = true;
                                               track.partName = juce::String (open.parts[(size_t) t].name);
                                               track.partSample = open.parts[(size_t) t].samplePath;
                                           }
                                       });
                                   if (!known)
                                       return; // the take file stays where it is
                                   const auto handOff =
                                       sv::plugin::takeHandOff (track, [] (const juce::File& f) { return f.existsAsFile(); });
                                   job.name = handOff.inner;
                                   job.vocal = handOff.vocal;
                                   job.base = handOff.base;
                                   job.folder = voiceFolderOf (folder);
                                   finishTake (*this, job);
                               });
}

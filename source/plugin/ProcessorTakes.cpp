// The audio take: arming a track opens a take file in the song's "voice" folder with its writer; the
// audio callback fills the writer while the song plays; a kept take is closed, checked, brought to
// 48 kHz and spliced into the track's audio where it began on a worker, and the song gets the
// result as the track's new take. A take that can't be finished stays on disk.

#include "plugin/ProcessorWorkers.h"

#include "base/AudioIn.h"
#include "base/SafeFile.h"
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

    const auto previous = recordFile;
    const auto folder = voiceFolderOf (song.songFolder());
    folder.createDirectory();
    recordFile = folder.getChildFile ("take " + juce::Time::getCurrentTime().formatted ("%H.%M.%S") + ".wav").getNonexistentSibling();
    recordRate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;

    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (recordFile, takeStreamBuffer);
        if (stream->openedOk())
        {
            juce::WavAudioFormat wav;
            writer.reset (wav.createWriterFor (stream.get(), recordRate, juce::AudioChannelSet::stereo(), 24, {}, 0));
            if (writer != nullptr)
                stream.release(); // the writer owns it now
        }
    }
    if (writer == nullptr)
    {
        recordFile.deleteFile();
        recordFile = previous;
        message = "Couldn't make a file to record into";
        return false;
    }

    recordThread.startThread();
    auto fresh = std::make_unique<sv::plugin::TakeWriter> (std::move (writer), recordThread);
    {
        const juce::SpinLock::ScopedLockType hold (recordLock);
        std::swap (fresh, recordWriter);
    }
    const bool replacedUnused = fresh != nullptr && !recording.load() && !recordKeep.load();
    fresh.reset(); // the previous take's writer, closed outside the lock
    if (replacedUnused)
        previous.deleteFile(); // armed before but never recorded: no empty take is left behind

    recording = false;
    recordKeep = false;
    recordTrack = track;
    return true;
}

void SkyvendaleProcessor::disarmRecord()
{
    recordTrack = -1;
    std::unique_ptr<sv::plugin::TakeWriter> old;
    {
        const juce::SpinLock::ScopedLockType hold (recordLock);
        std::swap (old, recordWriter);
    }
    old.reset();
    if (!recording.load() && !recordKeep.load() && recordFile != juce::File())
        recordFile.deleteFile(); // armed but never recorded
    recording = false;
}

void SkyvendaleProcessor::finishTrackTake()
{
    if (!recordKeep.exchange (false))
        return;

    const int t = recordTrack.load();
    std::unique_ptr<sv::plugin::TakeWriter> closing;
    {
        const juce::SpinLock::ScopedLockType hold (recordLock);
        std::swap (closing, recordWriter);
    }
    closing.reset(); // the take is complete on disk from here on
    TakeToFinish job;
    job.take = recordFile;
    job.start = takeStart.load();
    recordFile = juce::File(); // the finisher owns this take now

    const auto status = song.getStatus();
    if (t >= 0)
    {
        juce::String ignored;
        armRecord (t, ignored); // ready for the next take at once
    }
    if (t < 0 || !status.songOpen || t >= (int) status.trackInfos.size())
        return; // the take file stays where it is

    const auto& info = status.trackInfos[(size_t) t];
    job.name = sv::song::takeNameOf (info.name);
    job.vocal = sv::song::isVocalName (info.name);
    job.base = juce::File::isAbsolutePath (info.file) ? juce::File (info.file) : juce::File();
    job.folder = voiceFolderOf (song.songFolder());
    job.standalone = loadedAs == wrapperType_Standalone;
    sv::plugin::launchCounted (*this, [this, job] { finishTake (*this, job); });
}

// The audio take: arming a track opens a take file in the song's "voice" folder with its writer; the
// audio callback fills the writer while the song plays; a kept take is closed, checked, brought to
// 48 kHz and spliced into the track's audio where it began on a worker, and the song gets the
// result as the track's new take. A take that can't be finished stays on disk.
// The MIDI take: the audio callback stamps the armed track's notes with their beat and pushes them
// into the ring; the message thread drains the ring while recording, and the stop step pairs the
// events into notes, merges them into the track's part and hands an audio take on.

#include "plugin/Takes.h"

#include "plugin/ProcessorBlockParts.h"
#include "plugin/ProcessorWorkers.h"

#include "base/AudioIn.h"
#include "base/SafeFile.h"
#include "plugin/TakeHandOff.h"
#include "song/render/TakeSplice.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
constexpr double shortestNote = 0.0625;  // beats: a tap still shows as a note
constexpr double heldNoteMinimum = 0.25; // beats a note held past the stop lasts at least
constexpr float softestVelocity = 0.05f;

/** The take's events paired by pitch into notes, in the order they closed. */
std::vector<sv::song::Note> notesOf (const std::vector<sv::plugin::Takes::TakeEvent>& events)
{
    double last = 0.0;
    for (const auto& e : events)
        last = std::max (last, e.time);

    struct Open
    {
        double start = 0.0;
        float velocity = 0.0f;
    };
    std::map<int, Open> open; // by pitch, so the held notes close in rising order
    std::vector<sv::song::Note> notes;
    auto close = [&notes] (int pitch, const Open& o, double at)
    {
        sv::song::Note note;
        note.start = o.start;
        note.length = std::max (at - o.start, shortestNote);
        note.pitch = pitch;
        note.velocity = std::clamp (o.velocity, softestVelocity, 1.0f);
        note.slide = false;
        note.slice = -1;
        notes.push_back (note);
    };

    for (const auto& e : events)
    {
        const auto found = open.find (e.note);
        if (e.on)
        {
            if (found != open.end())
                close (e.note, found->second, e.time); // a repeated note-on ends the earlier note
            open[e.note] = { e.time, e.velocity };
        }
        else if (found != open.end())
        {
            close (e.note, found->second, e.time);
            open.erase (found);
        }
    }
    for (const auto& [pitch, o] : open)
        close (pitch, o, std::max (o.start + heldNoteMinimum, last));
    return notes;
}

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
    juce::String name, track;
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
    // The take stays until the song naming the track is saved: a crash before then leaves it for
    // the next open to offer.
    sv::plugin::postToProcessor (p,
                                 [out, name = job.name, vocal = job.vocal, take = job.take, track = job.track] (SkyvendaleProcessor& q)
                                 {
                                     q.song.addSungVocal (out, name, "recorded in Brakkensol", vocal, "recorded", true, take, track);
                                     if (q.onMessage)
                                         q.onMessage ("Recorded into " + name);
                                 });
}
} // namespace

namespace sv::plugin
{
/** A take file opened in the song's "voice" folder with its writer; none when it couldn't be made. */
struct Takes::NewTake
{
    juce::File file;
    double rate = 48000.0;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
} // namespace sv::plugin

namespace
{
using NewTake = sv::plugin::Takes::NewTake;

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
        {
            // The header is on disk at once: a take killed in its first second is a readable WAV.
            stream->flush();
            stream.release(); // the writer owns it now
        }
    }
    if (take.writer == nullptr)
        take.file.deleteFile();
    return take;
}

} // namespace

namespace sv::plugin
{
Takes::Takes (SkyvendaleProcessor& owner) : processor (owner) {}

void Takes::closeWriter()
{
    std::unique_ptr<TakeWriter> take;
    {
        const juce::SpinLock::ScopedLockType hold (recordLock);
        std::swap (take, recordWriter);
    }
    take.reset();
}

void Takes::prepare (double sampleRate, int bufferLength)
{
    // Sixty seconds of microphone; the buffer only grows, so a take survives a lower rate.
    const int takeLength = (int) (60.0 * sampleRate);
    if (voiceTakeBuffer.getNumSamples() < takeLength)
    {
        voiceTakeOn = false; // a capture under way must not write into the buffer while it moves
        voiceTakeBuffer.setSize (2, takeLength);
    }
    voiceTakeRate = sampleRate;
    for (auto& b : recordBuffers)
        b.assign ((size_t) bufferLength, 0.0f);
}

/** Installs take's writer for track; unless always, only while nothing armed or disarmed since the
    change count armedAs and track is still the armed one. False when it was dropped. */
bool Takes::installTake (int track, NewTake& take, unsigned armedAs, bool always)
{
    recordThread.startThread();
    auto fresh = std::make_unique<TakeWriter> (std::move (take.writer), recordThread);
    juce::File previous;
    bool replacedUnused = false;
    {
        const std::lock_guard files (recordFileLock);
        if (!always && (armChanges.load() != armedAs || recordTrack.load() != track))
        {
            fresh.reset();
            take.file.deleteFile(); // a disarm or a newer arm won
            return false;
        }
        {
            const juce::SpinLock::ScopedLockType hold (recordLock);
            std::swap (fresh, recordWriter);
        }
        replacedUnused = fresh != nullptr && !recording.load() && !recordKeep.load();
        previous = recordFile;
        recordFile = take.file;
        recordRate = take.rate;
        recording = false;
        recordKeep = false;
        recordTrack = track;
    }
    fresh.reset(); // the previous take's writer, closed outside the locks
    if (replacedUnused)
        previous.deleteFile(); // armed before but never recorded: no empty take is left behind
    return true;
}

bool Takes::armRecord (int track, juce::String& message)
{
    if (processor.getTotalNumInputChannels() <= 0)
    {
        message = noMicInPlugin;
        return false;
    }
    const auto status = processor.song.getStatus();
    if (track < 0 || !status.songOpen || track >= (int) status.trackInfos.size())
        return false;

    ++armChanges;
    auto take = openTake (processor.song.songFolder(), processor.getSampleRate());
    if (take.writer == nullptr)
    {
        message = "Couldn't make a file to record into";
        return false;
    }
    return installTake (track, take, 0, true);
}

void Takes::disarmRecord()
{
    ++armChanges;
    std::unique_ptr<TakeWriter> old;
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

void Takes::finishTrackTake()
{
    if (!recordKeep.exchange (false))
        return;

    const int t = recordTrack.load();
    std::shared_ptr<TakeWriter> closing;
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
    job.standalone = processor.loadedAs == juce::AudioProcessor::wrapperType_Standalone;
    const auto armedAs = armChanges.load();

    // Closing the writer writes out what it still buffers and the next take's file is made: both
    // wait for the disk, so a worker does them.
    launchCounted (processor,
                   [this, closing, job, t, armedAs]() mutable
                   {
                       closing.reset(); // the take is complete on disk from here on
                       auto& p = processor;
                       const auto folder = p.song.songFolder();
                       if (t >= 0)
                       {
                           auto take = openTake (folder, p.getSampleRate());
                           if (take.writer != nullptr)
                               installTake (t, take, armedAs, false);
                       }

                       bool known = false;
                       sv::plugin::TakeTrack track;
                       p.song.withOpenSong (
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
                       const auto handOff = sv::plugin::takeHandOff (track, [] (const juce::File& f) { return f.existsAsFile(); });
                       job.name = handOff.inner;
                       job.track = track.name;
                       job.vocal = handOff.vocal;
                       job.base = handOff.base;
                       job.folder = voiceFolderOf (folder);
                       finishTake (p, job);
                   });
}

void Takes::drainMidiTake()
{
    TakeEvent event;
    while (takeEventRing.pop (event))
        takeEvents.push_back (event);
}

void Takes::stopRecording()
{
    if (!midiTakeOn.exchange (false))
        return;
    midiTakeEndedFlag = false;
    drainMidiTake();

    auto events = std::move (takeEvents);
    takeEvents.clear();
    const int track = takeEventsTrack;

    const auto added = track >= 0 ? notesOf (events) : std::vector<sv::song::Note>();
    if (!added.empty())
    {
        const auto view = processor.song.partView (track);
        if (view.valid && view.midi)
        {
            auto notes = view.notes;
            notes.insert (notes.end(), added.begin(), added.end());
            std::stable_sort (notes.begin(), notes.end(),
                              [] (const sv::song::Note& a, const sv::song::Note& b) { return a.start < b.start; });
            processor.song.setNotes (track, std::move (notes));
            const auto count = (int) added.size();
            if (processor.onMessage)
                processor.onMessage ("Recorded " + juce::String (count) + (count == 1 ? " note" : " notes") + " into " + view.name);
        }
    }

    if (recording.exchange (false))
        recordKeep = true; // the editor's timer finishes the audio take
}

Takes::Start Takes::startRecording()
{
    const int midi = midiTakeTrack.load(), audio = recordTrack.load();
    if (midi < 0 && audio < 0)
        return Start::nothingArmed;
    if (midi < 0 && processor.getTotalNumInputChannels() <= 0)
        return Start::noAudioInput;

    // The message thread reads the take's queue and the audio callback writes it, so the queue is
    // emptied from the reading end; the flags follow once the lists are clear.
    takeEventRing.clear();
    takeEvents.clear();
    takeEventsTrack = midi;
    midiTakeEndedFlag = false;
    midiTakeOn = true;
    if (!processor.songTransport.isRolling() && processor.songTransport.length() > 0)
        processor.songTransport.playOn();
    return Start::started;
}

bool Takes::poll()
{
    finishTrackTake();
    if (midiTakeOn.load())
        drainMidiTake();
    bool ended = false;
    if (midiTakeEndedFlag.exchange (false))
    {
        stopRecording();
        ended = true;
    }
    return ended || midiTakeOn.load();
}

juce::File Takes::takeFile()
{
    const std::lock_guard files (recordFileLock);
    return recordFile;
}

double Takes::takeRate()
{
    const std::lock_guard files (recordFileLock);
    return recordRate;
}

int Takes::takeSamplesWaiting()
{
    const juce::SpinLock::ScopedLockType hold (recordLock);
    return recordWriter != nullptr ? recordWriter->waiting() : 0;
}

void Takes::startNoteTake()
{
    takeNotesReset = true;
    takeNotesOn = true;
}

bool Takes::nextTakeNote (TakeNote& note) noexcept
{
    while (takeNoteRing.pop (note))
    {
        // Written before the audio side's latest reset: part of an earlier take.
        if ((int) (note.resets - takeNotesResets.load()) >= 0)
            return true;
    }
    return false;
}

void Takes::startVoiceCapture() noexcept
{
    // The count first, so the audio side starts at the buffer's beginning.
    voiceTakeLength = 0;
    voiceTakeOn = true;
}

void Takes::captureInput (const juce::AudioBuffer<float>& buffer, int inputs, int n) noexcept
{
    float in = 0.0f;
    for (int c = 0; c < inputs; ++c)
        in = std::max (in, buffer.getMagnitude (c, 0, n));
    block::raiseTo (inputPeak, in);

    if (recordTrack.load() >= 0 && (int) recordBuffers[0].size() >= n && (int) recordBuffers[1].size() >= n)
    {
        std::copy_n (buffer.getReadPointer (0), n, recordBuffers[0].data());
        std::copy_n (buffer.getReadPointer (inputs > 1 ? 1 : 0), n, recordBuffers[1].data());
    }
    if (voiceTakeOn.load())
    {
        const int length = voiceTakeLength.load();
        const int room = voiceTakeBuffer.getNumSamples() - length;
        const int k = std::min (room, n);
        if (k > 0 && voiceTakeBuffer.getNumChannels() >= 2)
        {
            voiceTakeBuffer.copyFrom (0, length, buffer, 0, 0, k);
            voiceTakeBuffer.copyFrom (1, length, buffer, inputs > 1 ? 1 : 0, 0, k);
            voiceTakeLength = length + k;
        }
        if (room < n)
            voiceTakeOn = false; // the capture is full
    }
}

void Takes::beginNoteBlock() noexcept
{
    if (takeNotesReset.exchange (false))
    {
        takeNotesClock = 0;
        // The page reads the ring: it drops what was written before this count moved on.
        takeNotesResets.fetch_add (1);
    }
}

void Takes::keepTakeNote (int p, int note, float velocity, bool on) noexcept
{
    if (takeNotesOn.load())
        takeNoteRing.push ({ takeNotesClock + p, note, velocity, on, takeNotesResets.load() }); // lost when full
}

void Takes::endNoteBlock (int n) noexcept
{
    if (takeNotesOn.load())
        takeNotesClock += n;
}

void Takes::gatherEvent (int p, int note, float velocity, bool on) noexcept
{
    if (midiTakeOn.load() && blockEventCount < (int) blockEvents.size())
        blockEvents[(size_t) blockEventCount++] = { (double) p, note, velocity, on };
}

void Takes::songStopped() noexcept
{
    if (recording.exchange (false))
        recordKeep = true;
    blockEventCount = 0; // notes gathered for a take are dropped
    if (midiTakeOn.load() && midiTakeRunningFlag.load())
        midiTakeEndedFlag = true;
    midiTakeRunningFlag = false;
}

void Takes::stampEvents (double start, double speed, double beatsPerSample) noexcept
{
    // What the ring cannot hold is lost: the message thread's drain makes room again.
    for (int i = 0; i < blockEventCount; ++i)
    {
        auto event = blockEvents[(size_t) i];
        event.time = beatsPerSample * (start + event.time * speed);
        if (!takeEventRing.push (event))
            break;
    }
    blockEventCount = 0;
}

void Takes::writeAudioTake (double start, int n, bool hasInput) noexcept
{
    if (!midiTakeOn.load() || recordTrack.load() < 0 || !hasInput || n <= 0 || (int) recordBuffers[0].size() < n ||
        (int) recordBuffers[1].size() < n)
        return;

    if (!recording.load())
    {
        takeStart = start; // before the flag, so whoever sees the flag sees where the take began
        recording = true;
    }

    const float* channels[] = { recordBuffers[0].data(), recordBuffers[1].data() };
    writeTakeBlock (channels, n);
}

bool Takes::writeTakeBlock (const float* const* channels, int n) noexcept
{
    // A busy lock, or a writer whose queue is full, loses this block of the take.
    const juce::SpinLock::ScopedTryLockType hold (recordLock);
    return hold.isLocked() && recordWriter != nullptr && recordWriter->write (channels, n);
}
} // namespace sv::plugin

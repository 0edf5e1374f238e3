// The voice client's commands: queued by the pages, performed one at a time on the client thread.

#include "services/LoopbackHttp.h"

#include "base/AudioIn.h"
#include "services/VoiceClient.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sv::voice
{
namespace
{
    constexpr int fetchTimeoutMs = 8000;
    constexpr int fetchDeadlineMs = 10 * 60 * 1000;  // 300 MiB from a helper on this machine takes seconds
    constexpr juce::int64 maxFetchBytes = 314572800; // 300 MiB
    constexpr double maxRecordingSeconds = 30.0;

    int clampedInt (int value, int low, int high)
    {
        return std::clamp (value, low, high);
    }

    // Halves to even, then 50-220; a tempo that is not a number is the default.
    int sentBpm (double bpm)
    {
        // NaN and infinities must go before the cast, as NaN passes through clamp unchanged.
        // Otherwise 120.5 gives 120, 121.5 gives 122, and 300 gives 220.
        if (!std::isfinite (bpm))
            bpm = 120.0;
        return (int) std::clamp (std::nearbyint (bpm), 50.0, 220.0);
    }

    // The float's shortest decimal form as a double, so 0.95f goes out as 0.95.
    double sentTune (float tune)
    {
        const float t = std::isfinite (tune) ? std::clamp (tune, 0.0f, 1.0f) : 0.95f;
        char text[32];
        // to_chars writes the fewest digits that still identify the float, "0.95" here, and
        // reading them back as a double gives 0.95. Widening the float directly would give about
        // 0.94999999.
        const auto end = std::to_chars (text, text + sizeof (text), t).ptr;
        double value = t;
        std::from_chars (text, end, value);
        return value;
    }

    // The part file of a fetch, opened only once the helper answered 200.
    class PartFile : public juce::OutputStream
    {
    public:
        // Only stores the name: until open() succeeds nothing touches the disk, and write() and
        // finish() report failure.
        explicit PartFile (juce::File f) : file (std::move (f)) {}

        bool open()
        {
            file.getParentDirectory().createDirectory();
            stream = std::make_unique<juce::FileOutputStream> (file, 16384);
            // JUCE opens an existing file at its end, so a part file left by an earlier fetch must
            // be rewound and emptied, or the new bytes would follow the old ones.
            if (!stream->openedOk() || !stream->setPosition (0) || stream->truncate().failed())
            {
                stream.reset();
                return false;
            }
            return true;
        }

        // Flushes before reading the status, since up to 16384 buffered bytes may fail only now,
        // then closes the file so that it can be moved or deleted afterwards. False when open()
        // never succeeded.
        bool finish()
        {
            if (stream == nullptr)
                return false;
            stream->flush();
            const bool ok = stream->getStatus().wasOk() && !writeFailed;
            stream.reset();
            return ok;
        }

        void flush() override
        {
            if (stream != nullptr)
                stream->flush();
        }
        // The download is written strictly front to back, so seeking is refused.
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return stream != nullptr ? stream->getPosition() : 0; }
        bool write (const void* data, size_t size) override
        {
            // The first failure sticks: later writes are not tried, so the file can't have a gap
            // in the middle, and runFetch() can tell a disk error from a broken connection.
            writeFailed = writeFailed || stream == nullptr || !stream->write (data, size);
            return !writeFailed;
        }

        const juce::File file;
        bool writeFailed = false;

    private:
        std::unique_ptr<juce::FileOutputStream> stream;
    };

    // More than 43 bytes beginning "RIFF": only the first bytes are read.
    bool looksLikeWav (const juce::File& file)
    {
        if (file.getSize() <= 43)
            return false;
        juce::FileInputStream in (file);
        char magic[4] = {};
        return in.openedOk() && in.read (magic, 4) == 4 && std::memcmp (magic, "RIFF", 4) == 0;
    }

    enum class Converted
    {
        ok,
        unreadable,
        failed
    };

    // The first 30 s of a recording, mixed to one channel, as a 16-bit WAV at its own rate.
    Converted convertRecording (const juce::File& recording, const juce::File& wav)
    {
        auto reader = sv::audioin::open (recording);
        if (reader == nullptr)
            return Converted::unreadable;
        const double rate = reader->sampleRate;
        const int channels = (int) reader->numChannels;
        // Written as a negated test so that a NaN rate is refused too; the rate sets the length
        // below and goes to the WAV writer.
        if (!(rate > 0.0 && std::isfinite (rate)) || channels < 1)
            return Converted::unreadable;

        std::unique_ptr<juce::FileOutputStream> out (wav.createOutputStream());
        if (out == nullptr)
            return Converted::failed;
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (out.get(), rate, 1, 16, {}, 0));
        if (writer == nullptr)
            return Converted::failed;
        // Released only after the writer exists: a failed createWriterFor() leaves the stream with
        // the caller, and the unique_ptr then closes it.
        out.release(); // the writer owns it now

        // At 44100 Hz the limit is 1323000 samples: 80 blocks of 16384 and a last one of 12280. A
        // shorter recording keeps its own length.
        const auto length = std::min (reader->lengthInSamples, (juce::int64) (maxRecordingSeconds * rate));
        constexpr int block = 16384;
        juce::AudioBuffer<float> all (channels, block), mono (1, block);
        for (juce::int64 at = 0; at < length; at += block)
        {
            // Checked at each block, so that stop() isn't held up by a long conversion;
            // runAddVoice() then removes the partly written file.
            if (juce::Thread::currentThreadShouldExit())
                return Converted::failed;
            const int n = (int) std::min<juce::int64> (block, length - at);
            all.clear();
            if (!reader->read (&all, 0, n, at, true, true))
                return Converted::failed;
            mono.clear();
            // Each channel counts 1/channels, half each for stereo, so the mix can't be louder
            // than the loudest channel and doesn't clip by adding up.
            for (int c = 0; c < channels; ++c)
                mono.addFrom (0, 0, all, c, 0, n, 1.0f / (float) channels);
            if (!writer->writeFromAudioSampleBuffer (mono, 0, n))
                return Converted::failed;
        }
        // Flushed here because the writer's destructor couldn't report a failure.
        return writer->flush() ? Converted::ok : Converted::failed;
    }
} // namespace

// The lock is released before the wake, so the client thread can take the command without running
// into it.
void Client::push (Cmd cmd)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        queue.push_back (std::move (cmd));
    }
    startIfNeeded();
}

void Client::create (Request request)
{
    Cmd cmd;
    cmd.kind = 0;
    cmd.request = std::move (request);
    push (std::move (cmd));
}

void Client::cancel (const juce::String& jobId)
{
    // A bad id is dropped without a message and never reaches the queue.
    if (!validJobId (jobId))
        return;
    Cmd cmd;
    cmd.kind = 1;
    cmd.jobId = jobId;
    push (std::move (cmd));
}

void Client::addVoice (const juce::File& recording)
{
    Cmd cmd;
    cmd.kind = 2;
    cmd.recording = recording;
    push (std::move (cmd));
}

void Client::fetch (const juce::String& jobId, int version, const juce::File& target)
{
    // Both values become part of the request path in runFetch(); 1 to 9 is also the range
    // readJob() accepts for a result.
    if (!validJobId (jobId) || version < 1 || version > 9)
        return;
    Cmd cmd;
    cmd.kind = 3;
    cmd.jobId = jobId;
    cmd.version = version;
    cmd.target = target;
    push (std::move (cmd));
}

// Port and token are read again first, so that a helper restarted on another port is found. When
// that fails the command is dropped, not queued again, and the user has to repeat it.
void Client::handle (Cmd& cmd)
{
    if (!readConnection())
    {
        say ("The voice helper isn't running", true);
        return;
    }
    switch (cmd.kind)
    {
        case 0:
            runCreate (cmd.request);
            break;
        case 1:
            runCancel (cmd.jobId);
            break;
        case 2:
            runAddVoice (cmd.recording);
            break;
        case 3:
            runFetch (cmd.jobId, cmd.version, cmd.target);
            break;
        default:
            poll();
            break;
    }
}

// Gathers the parts in order, first the section, then the take, then the melodies, and stops at
// the first failure, so no job is created with a part missing. "sending" covers these slow steps
// and is off again before the short create request.
void Client::runCreate (Request& r)
{
    // Every early exit below goes through this; a plain return would leave "sending" on.
    auto fail = [this] (const juce::String& sentence)
    {
        setSending (false);
        say (sentence, true);
    };

    setSending (true);
    say ("Sending your song section...", false);
    juce::File section;
    try // the caller's function runs here, on the client thread; whatever it throws is its step's failure
    {
        if (r.sectionAudio != nullptr)
            section = r.sectionAudio();
    }
    catch (...)
    {
        section = juce::File();
    }
    juce::String error;
    juce::String track;
    // Without a usable file upload() isn't called and error stays empty, so the general sentence
    // is shown.
    if (section != juce::File() && section.existsAsFile())
        track = upload (section, "track", error);
    if (track.isEmpty())
        return fail (error.isNotEmpty() ? error : "Couldn't record the song section");

    juce::String guide;
    if (r.take != juce::File())
    {
        say ("Sending your take...", false);
        error.clear();
        guide = upload (r.take, "guide", error);
        if (guide.isEmpty())
            return fail (error.isNotEmpty() ? error : "Couldn't send your take");
    }

    juce::var melodies;
    if (r.melodies != nullptr)
    {
        say ("Writing your melody...", false);
        try
        {
            melodies = r.melodies();
        }
        catch (...)
        {
            melodies = juce::var();
        }
        // An empty array counts as a failure too: melodies were asked for, and a job without them
        // would sing something else.
        if (!melodies.isArray() || melodies.getArray()->isEmpty())
            return fail ("Couldn't write a melody for these words");
    }
    setSending (false);

    // The object has no owner until the var "request" takes it over below, so no return may come
    // between.
    auto* body = new juce::DynamicObject();
    body->setProperty ("lyrics", r.lyrics.substring (0, 4000));
    body->setProperty ("style", r.style.substring (0, 300));
    body->setProperty ("track", track);
    body->setProperty ("voice", r.voice);
    body->setProperty ("key", r.key);
    body->setProperty ("bpm", sentBpm (r.bpm));
    body->setProperty ("takes", clampedInt (r.takes, 1, 8));
    body->setProperty ("results", clampedInt (r.results, 1, 3));
    body->setProperty ("tune", sentTune (r.tune));
    body->setProperty ("runs", clampedInt (r.runs, 0, 8));
    body->setProperty ("clean", r.clean);
    body->setProperty ("consent", r.consent);
    // Optional properties are left out when unset, not sent empty or false.
    if (guide.isNotEmpty())
        body->setProperty ("guide", guide);
    if (melodies.isArray())
        body->setProperty ("melodies", melodies);
    if (r.layer.isNotEmpty())
        body->setProperty ("layer", r.layer);
    if (r.quick)
        body->setProperty ("quick", true);
    if (r.loopBars > 0)
        body->setProperty ("loop_bars", r.loopBars);

    int status = 0;
    const juce::var request (body);
    const auto reply = callJson ("/api/create", &request, status);
    if (status == 200)
    {
        say ("Started", false);
        // Set before the poll, so the loop keeps following the job even if that poll fails; the
        // next successful one works the flag out again from the job list.
        jobsPending = true;
        // A reply without a valid id still counts as started; only the tag, voice and layer can't
        // be kept for it.
        if (const auto id = reply["id"].toString(); validJobId (id))
        {
            // Stored before poll() runs, so that the job's tag is already there when the job first
            // appears in a snapshot.
            std::lock_guard<std::mutex> guard (lock);
            snapshot.tags[id] = r.tag;
            jobVoices[id] = r.voice;
            if (r.layer.isNotEmpty())
                layerJobs.insert (id);
            ++snapshot.counter;
        }
    }
    else
    {
        say (errorOf (reply, status), true);
    }
    // Also done after a refusal; poll() leaves the message alone, so the error stays visible.
    poll();
}

void Client::runCancel (const juce::String& jobId)
{
    int status = 0;
    auto* body = new juce::DynamicObject();
    body->setProperty ("id", jobId);
    const juce::var request (body);
    const auto reply = callJson ("/api/cancel", &request, status);
    // A 200 only means that the helper took the request; the job's new state comes with a later
    // poll.
    if (status == 200)
        say ("Stopping...", false);
    else
        say (errorOf (reply, status), true);
    poll();
}

void Client::runAddVoice (const juce::File& recording)
{
    setSending (true);
    auto toSend = recording;
    // A converted recording goes into a folder of its own, so that it keeps the recording's name
    // without touching any other file in the shared temporary folder.
    juce::File privateFolder;
    // Decided by the extension alone, in any case: "Take.WAV" is sent as it is, at full length and
    // with its own channels, and anything else goes through the 30 s mono conversion.
    if (!recording.getFileExtension().equalsIgnoreCase (".wav"))
    {
        privateFolder =
            juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brakkensol-voice-" + juce::Uuid().toString());
        Converted converted = Converted::failed;
        // converted starts as failed, so a folder that can't be created ends in the same message
        // as a failed conversion.
        if (privateFolder.createDirectory())
        {
            toSend = privateFolder.getChildFile (recording.getFileNameWithoutExtension() + ".wav");
            try
            {
                converted = convertRecording (recording, toSend);
            }
            catch (const std::exception&)
            {
                converted = Converted::failed;
            }
        }
        if (converted != Converted::ok)
        {
            // By now convertRecording() has returned and closed its files, which Windows requires
            // before they can be deleted.
            privateFolder.deleteRecursively();
            setSending (false);
            say (converted == Converted::unreadable ? "Couldn't read that recording: try a WAV, M4A or MP3"
                                                    : "Couldn't convert that recording",
                 true);
            return;
        }
    }

    juce::String error;
    const auto name = upload (toSend, "voice", error);
    // Only after the upload, which reads the file. For a WAV the folder is still empty, so the
    // user's own recording is never deleted.
    if (privateFolder != juce::File())
        privateFolder.deleteRecursively();
    setSending (false);
    if (name.isEmpty())
    {
        say (error, true);
        return;
    }
    say ("Added the voice \"" + name + "\"", false);
    poll();
}

// Downloads into a ".part" file beside the target and moves it there only when it is complete and
// begins like a WAV, so a broken download never takes the target's name. Being in the same folder,
// the move needs no copy to another disk.
void Client::runFetch (const juce::String& jobId, int version, const juce::File& target)
{
    const auto failed = "Couldn't fetch version " + juce::String (version) + " from the voice helper";
    PartFile part (target.getSiblingFile (target.getFileName() + ".part"));
    bool cantSave = false;

    // No token: the download path needs none.
    LoopbackRequest request;
    request.port = port;
    request.path = "/audio/" + jobId + "/vocal_" + juce::String (version) + ".wav";
    request.timeoutMs = fetchTimeoutMs;
    request.deadlineMs = fetchDeadlineMs;
    request.maxBody = maxFetchBytes;
    // The status is tested before a file is created, so a 404 leaves no part file. Returning false
    // refuses the body.
    request.beforeBody = [&] (int status)
    {
        if (status != 200)
            return false;
        cantSave = !part.open();
        return !cantSave;
    };
    const auto reply = loopbackCall (request, part);
    // Called before any of the checks, as the file must be closed before it can be deleted,
    // examined or moved.
    const bool saved = part.finish();

    if (reply.status != 200)
        return say (failed, true);
    // Needs its own test: a file that couldn't be opened leaves writeFailed false and would be
    // reported below as a fetch failure.
    if (cantSave)
        return say ("Couldn't save the vocal", true);
    if (!saved || !reply.complete)
    {
        // Cut short, stopped or over 300 MiB: never kept as the vocal.
        part.file.deleteFile();
        return say (part.writeFailed ? "Couldn't save the vocal" : failed, true);
    }
    // A 200 may still carry something else, such as an error page or JSON.
    if (!looksLikeWav (part.file))
    {
        part.file.deleteFile();
        return say ("The voice helper sent something that isn't audio", true);
    }
    if (!part.file.moveFileTo (target))
    {
        part.file.deleteFile();
        return say ("Couldn't save the vocal", true);
    }
    {
        // The key is job id, slash and version, such as "0123456789ab/2". It is stored before
        // poll(), which carries the map over into the snapshot it publishes.
        std::lock_guard<std::mutex> guard (lock);
        snapshot.fetched[jobId + "/" + juce::String (version)] = target;
        ++snapshot.counter;
    }
    poll();
}
} // namespace sv::voice

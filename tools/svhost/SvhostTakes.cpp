/*
 * Plays the part of the editor's record button and timer for a run without an editor. The
 * constructor parses the options, start arms and begins the take, inputFor and afterBlock go
 * around each audio block, and finish closes the take and collects the results. Because one thread
 * does all of this, afterBlock can hold back the next block while the take's writer catches up.
 * finish depends on its own order: stop the take, place the drops, wait for the workers, list
 * their queued edits under the song's lock, then release it so that the edits can be applied.
 */
#include "SvhostTakes.h"
#include "HostJson.h"

#include "base/AudioIn.h"
#include "plugin/HeadlessHost.h"

namespace svhost
{
namespace
{
    // Neither limit throws: when a wait in finish runs out, the report is made from what is there
    // by then.
    constexpr int workerTimeoutMs = 300000;
    constexpr int editTimeoutMs = 120000;

    // At most three digits are accepted, which keeps the conversion within int. With lowest -1,
    // "-1" and "15" pass while "16" and "-2" are refused.
    int trackOf (const juce::String& text, const char* option, int lowest)
    {
        const auto t = text.trim();
        const auto digits = t.startsWith ("-") ? t.substring (1) : t;
        if (digits.isEmpty() || !digits.containsOnly ("0123456789") || digits.length() > 3 || t.getIntValue() < lowest ||
            t.getIntValue() > 15)
            throw TakeUsageError ((juce::String ("--") + option + " takes a track from " + juce::String (lowest) + " to 15").toStdString());
        return t.getIntValue();
    }

    juce::var fileInfo (const juce::File& file)
    {
        const auto info = sv::audioin::info (file);
        return object ({ { "name", file.getFileName() },
                         { "rate", info.sampleRate },
                         { "channels", info.channels },
                         { "bits", info.bitsPerSample },
                         { "frames", info.frames } });
    }
} // namespace

// Drops add up in their given order, while a repeated input or track option replaces the earlier
// one.
Takes::Takes (const Options& options)
{
    for (const auto& [name, value] : options)
    {
        if (name == "input")
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            auto audio = sv::audioin::read (file, sv::audioin::Layout::stereo, 3600.0);
            // An empty buffer counts as unreadable, so a wav without samples is refused as well.
            if (audio.buffer.getNumSamples() == 0)
                throw std::runtime_error (("can't read the input " + file.getFullPathName()).toStdString());
            input = std::move (audio.buffer);
        }
        else if (name == "record")
        {
            recordTrack = trackOf (value, "record", 0);
        }
        else if (name == "midi-take" && value.isNotEmpty())
        {
            midiTrack = trackOf (value, "midi-take", 0); // without a track, recording mode alone
        }
        else if (name == "realtime")
        {
            realtime = true;
        }
        else if (name == "drop")
        {
            const int at = value.lastIndexOfChar ('@');
            const auto where = value.substring (at + 1);
            if (at < 1 || !where.containsChar (':'))
                throw TakeUsageError ("--drop takes FILE@TRACK:BAR (TRACK -1 for a new track)");
            const auto bar = where.fromFirstOccurrenceOf (":", false, false).trim();
            // Six digits at most keep the bar within int.
            if (bar.isEmpty() || !bar.containsOnly ("0123456789") || bar.length() > 6)
                throw TakeUsageError ("--drop: the bar is a whole number from 0");
            drops.push_back ({ juce::File::getCurrentWorkingDirectory().getChildFile (value.substring (0, at)),
                               trackOf (where.upToFirstOccurrenceOf (":", false, false), "drop", -1), bar.getIntValue() });
        }
    }
    // Sized ahead so that inputFor allocates only for blocks longer than 65536 samples.
    if (input.getNumChannels() > 0)
        block.setSize (2, 65536);
}

void Takes::start (SkyvendaleProcessor& p)
{
    // The callback captures this object, so it must outlive any message the processor sends.
    p.onMessage = [this] (const juce::String& m) { messages.add (m); };
    if (recordTrack >= 0)
    {
        // A refused take doesn't stop the run: armMessage holds the answer for the report and
        // takeFile stays empty.
        armed = p.takes.armRecord (recordTrack, armMessage);
        takeFile = armed ? p.takes.takeFile().getFullPathName() : juce::String();
    }
    if (midiTrack >= 0)
        p.takes.armMidiTrack (midiTrack); // the track's I button
    if (armed || midiTrack >= 0)
        p.takes.startRecording(); // the record button: an empty take, recording mode on, the song playing
}

// The returned pointer is to a member buffer that the next call overwrites, so it is good for one
// block only.
const juce::AudioBuffer<float>* Takes::inputFor (juce::int64 start, int n)
{
    if (input.getNumChannels() == 0)
        return nullptr;
    if (block.getNumSamples() < n)
        block.setSize (2, n);
    block.clear();
    // k is how much of the input is left for this block. With 1000 input samples, start 900 and n
    // 256 it is 100, and the other 156 stay silent; from start 1000 on it is 0. The cast of start
    // is in range because k above 0 means start lies inside the input.
    const int k = (int) juce::jlimit<juce::int64> (0, n, input.getNumSamples() - start);
    for (int c = 0; c < 2 && k > 0; ++c)
        block.copyFrom (c, 0, input, c, (int) start, k);
    return &block;
}

void Takes::afterBlock (SkyvendaleProcessor& p, juce::int64 end, double rate)
{
    if (realtime)
    {
        // The clock starts at the first call, and each block is due at its end counted from there:
        // at 48000 Hz, end 96000 is due 2000 ms later. Using the total position keeps sleep errors
        // from adding up, and a late block is followed by shorter sleeps.
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (startedMs == 0.0)
            startedMs = now;
        const double due = startedMs + (double) end / rate * 1000.0;
        if (due > now)
            juce::Thread::sleep ((int) (due - now));
    }
    // The pace above holds for runs without takes too; the steps below are for takes and drops.
    if (!any())
        return;
    // Drained before the stop below, so notes waiting from this block are collected while
    // recording mode is still on.
    if (p.takes.recordingMode())
        p.takes.drainMidiTake();
    if (p.takes.midiTakeEnded())
        p.takes.stopRecording();
    if (p.takes.takeKept())
        p.takes.finishTrackTake();
    // This thread is the audio thread too: the writer can't change under it.
    while (p.takes.takeSamplesWaiting() > sv::plugin::TakeWriter::fifoSamples / 2)
        juce::Thread::sleep (1);
}

juce::var Takes::finish (SkyvendaleProcessor& p)
{
    p.takes.stopRecording(); // the record button's second click
    if (p.takes.takeKept())
        p.takes.finishTrackTake();
    for (const auto& d : drops)
        p.placeAudio (d.file, d.track, d.bar);

    // The take's worker reads the song under the job's lock: let it finish before holding it.
    const auto workersUntil = juce::Time::getMillisecondCounter() + (juce::uint32) workerTimeoutMs;
    while (p.jobs.load() > 0 && juce::Time::getMillisecondCounter() < workersUntil)
        juce::Thread::sleep (5);

    // The job's lock keeps the edits the workers queue waiting, so they can be listed.
    juce::Array<juce::var> pairs;
    // Holding the lock also holds back the job that would apply the edits; without it some could
    // be gone before they are listed.
    p.song.withLock (
        [&] (sv::song::EditArgs&, sv::song::Status&)
        {
            const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) workerTimeoutMs;
            // Messages are pumped here, not slept through, because callbacks posted to this thread
            // would otherwise never run. The last 50 lets those left by the final job arrive
            // before the queue is read.
            while (p.jobs.load() > 0 && juce::Time::getMillisecondCounter() < until)
                sv::plugin::HeadlessHost::pumpMessages (5);
            sv::plugin::HeadlessHost::pumpMessages (50);
            for (const auto& [track, op] : p.song.queuedEdits())
                pairs.add (object ({ { "track", track }, { "op", (int) op } }));
        });
    p.takes.disarmRecord(); // the track was armed again for a next take that never comes

    // The song applies the edits: the tracks as they then are.
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) editTimeoutMs;
    // Both conditions are needed: an edit that has left the queue may still be in progress, which
    // editsPending shows.
    while ((!p.song.queuedEdits().empty() || p.song.getStatus().editsPending) && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (10);
    const auto status = p.song.getStatus();
    juce::Array<juce::var> tracks;
    for (const auto& t : status.trackInfos)
        tracks.add (object ({ { "name", t.name }, { "file", juce::File (t.file).getFileName() } }));

    juce::Array<juce::var> files;
    const auto voice = p.song.songFolder().getChildFile ("voice");
    // Only wav files directly in the folder count, sorted because directory order is not fixed.
    auto found = voice.findChildFiles (juce::File::findFiles, false, "*.wav");
    found.sort();
    for (const auto& f : found)
        files.add (fileInfo (f));

    return object ({ { "armed", armed },
                     { "armMessage", armMessage },
                     { "takeFile", takeFile },
                     { "messages", juce::var (juce::Array<juce::var> (messages.begin(), messages.size())) },
                     { "queued", pairs },
                     { "voiceFiles", files },
                     { "tracks", tracks } });
}
} // namespace svhost

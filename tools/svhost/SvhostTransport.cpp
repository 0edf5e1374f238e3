/*
 * Drives a run's host transport, loops and previews from options and measures how playback copes
 * with jumps. The constructor parses and checks the options and sorts the timed events; apply then
 * sets the state that holds from the start. Around each block, beforeBlock fires the events that
 * fall due and afterBlock counts underruns and takes about one sample of the transport per second.
 * Each jump opens a new pair of counters, so report can tell the start's gaps from those after
 * each jump.
 */
#include "SvhostTransport.h"

#include "HostJson.h"

#include "base/AudioIn.h"
#include "base/JsonText.h"

#include <algorithm>

namespace svhost
{
namespace
{
    // Negative values and exponents pass, so "1e3" is 1000; callers with a narrower range test it
    // themselves.
    double numberOf (const juce::String& text, const juce::String& option)
    {
        const auto t = text.trim();
        if (t.isEmpty() || !t.containsOnly ("0123456789.-+eE"))
            throw TransportUsageError (("--" + option + " takes numbers").toStdString());
        return t.getDoubleValue();
    }

    // "VALUE@SECONDS", for jumps and pitch tones.
    std::pair<double, double> timed (const juce::String& text, const juce::String& option)
    {
        if (!text.contains ("@"))
            throw TransportUsageError (("--" + option + " takes VALUE@SECONDS").toStdString());
        const double seconds = numberOf (text.fromLastOccurrenceOf ("@", false, false), option);
        if (seconds < 0.0)
            throw TransportUsageError (("--" + option + " needs a time of 0 or more").toStdString());
        return { numberOf (text.upToLastOccurrenceOf ("@", false, false), option), seconds };
    }

    juce::StringArray words (const juce::String& text)
    {
        // Every single space separates, so a doubled space yields an empty word, which the callers
        // refuse by count or as a number.
        return juce::StringArray::fromTokens (text, " ", "");
    }

    // A preview buffer, as the pages keep them: 48 kHz audio in memory.
    std::shared_ptr<juce::AudioBuffer<float>> readPreview (const juce::String& path, const juce::String& option)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        auto reader = sv::audioin::open (file);
        if (reader == nullptr)
            throw std::runtime_error (("--" + option + ": can't read " + file.getFullPathName()).toStdString());
        // Nothing is resampled here, so a 44.1 kHz file is refused; the half hertz only allows for
        // rounding in the stored rate.
        if (std::abs (reader->sampleRate - sv::StudioPlayer::stemRate) > 0.5)
            throw std::runtime_error (("--" + option + " needs a 48 kHz file").toStdString());
        // Mono stays one channel and files with more than two keep the first two. The last
        // argument of read asks for a right channel only when the buffer has one.
        auto buffer = std::make_shared<juce::AudioBuffer<float>> ((int) std::min (reader->numChannels, 2u), (int) reader->lengthInSamples);
        reader->read (buffer.get(), 0, buffer->getNumSamples(), 0, true, buffer->getNumChannels() > 1);
        return buffer;
    }

    // An array of [start, end, pitch], song seconds.
    std::vector<SkyvendaleProcessor::GuideNote> readGuide (const juce::String& path)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        juce::var json;
        const auto read = sv::readJsonFile (file, json);
        if (read.failed())
            throw std::runtime_error (("--guide: " + read.getErrorMessage()).toStdString());
        const auto* list = json.getArray();
        if (list == nullptr)
            throw std::runtime_error ("--guide: the file holds no array of [start, end, pitch]");
        std::vector<SkyvendaleProcessor::GuideNote> notes;
        for (const auto& entry : *list)
        {
            const auto* note = entry.getArray();
            // One malformed entry refuses the whole guide. Whole and fractional numbers are both
            // accepted, since JSON may write 2 seconds as 2 or 2.0; a fractional pitch is cut to
            // its whole part.
            if (note == nullptr || note->size() != 3 || !(*note)[0].isDouble() && !(*note)[0].isInt() ||
                !(*note)[1].isDouble() && !(*note)[1].isInt() || !(*note)[2].isInt() && !(*note)[2].isDouble())
                throw std::runtime_error ("--guide: every note is [start, end, pitch]");
            notes.push_back ({ (double) (*note)[0], (double) (*note)[1], (int) (*note)[2] });
        }
        return notes;
    }
} // namespace

Transport::Transport (const Options& options)
{
    // Jumps and beeps add up; for the other options that take a value, the last one given wins.
    for (const auto& [name, value] : options)
    {
        if (name == "host-playing")
            hostPlaying = true;
        else if (name == "host-bpm")
        {
            hostBpm = numberOf (value, name);
            if (!(hostBpm > 0.0 && hostBpm <= 999.0))
                throw TransportUsageError ("--host-bpm must lie above 0 and up to 999");
        }
        else if (name == "host-jump")
        {
            const auto [quarters, seconds] = timed (value, name);
            // timed returns the value first, while Timed holds the seconds first, so the two swap
            // places here.
            jumps.push_back ({ seconds, quarters });
        }
        else if (name == "fl-studio")
            flStudio = true;
        else if (name == "loop")
        {
            const auto w = words (value);
            if (w.size() != 2)
                throw TransportUsageError ("--loop takes START END in seconds");
            studioLoop = true;
            loopFrom = numberOf (w[0], name);
            loopTo = numberOf (w[1], name);
        }
        else if (name == "audition-loop")
        {
            const auto w = words (value);
            if (w.size() != 3)
                throw TransportUsageError ("--audition-loop takes TRACK START LENGTH, the start and length in beats");
            const double track = numberOf (w[0], name);
            // The comparison with floor refuses fractions such as 2.5 before the cast would cut
            // them off.
            if (track < 0.0 || track >= sv::StudioPlayer::numSlots || track != std::floor (track))
                throw TransportUsageError ("--audition-loop's track must be 0 to 15");
            auditionTrack = (int) track;
            auditionStart = numberOf (w[1], name);
            auditionLength = numberOf (w[2], name);
        }
        else if (name == "preview")
        {
            if (!value.contains ("@"))
                throw TransportUsageError ("--preview takes FILE.wav@SECONDS");
            // The time is parsed before the file is opened, so a bad time is reported even when
            // the file can't be read either.
            previewAt = numberOf (value.fromLastOccurrenceOf ("@", false, false), name);
            preview = readPreview (value.upToLastOccurrenceOf ("@", false, false), name);
        }
        else if (name == "note-preview")
            notePreview = readPreview (value, name);
        else if (name == "beep")
        {
            const auto [pitch, seconds] = timed (value, name);
            if (pitch < 0.0 || pitch > 127.0 || pitch != std::floor (pitch))
                throw TransportUsageError ("--beep's pitch must be a MIDI note, 0 to 127");
            beeps.push_back ({ seconds, pitch });
        }
        else if (name == "guide")
        {
            // An empty array is a valid guide, so a flag of its own tells it from no guide at all.
            guide = readGuide (value);
            hasGuide = true;
        }
    }
    // Tested after the loop, so the two options may come in either order.
    if (hostPlaying && hostBpm <= 0.0)
        throw TransportUsageError ("--host-playing needs --host-bpm");
    // beforeBlock walks each list once with an index and relies on rising times. The stable sort
    // keeps events of equal time in the order they were given.
    auto byTime = [] (const Timed& a, const Timed& b) { return a.seconds < b.seconds; };
    std::stable_sort (jumps.begin(), jumps.end(), byTime);
    std::stable_sort (beeps.begin(), beeps.end(), byTime);
}

// Meant to run once, before the first block; jumps and beeps are left to beforeBlock.
void Transport::apply (sv::plugin::HeadlessHost& host) const
{
    auto& p = host.processor();
    auto& head = host.playHead;
    head.playing = hostPlaying;
    // Without a tempo option the play head keeps the tempo it already has.
    if (hostBpm > 0.0)
        head.bpm = hostBpm;
    if (flStudio)
        p.songTransport.followFlStudio();
    if (studioLoop)
    {
        // Seconds become samples at the stem rate of 48 kHz: a loop from 2 to 8 runs from 96000 to
        // 384000.
        p.songTransport.loopSong (loopFrom * sv::StudioPlayer::stemRate, loopTo * sv::StudioPlayer::stemRate);
    }
    if (auditionTrack >= 0)
    {
        p.player.liveTrack = auditionTrack;
        p.songTransport.auditionLoop (auditionTrack, auditionStart, auditionLength);
    }
    // The start is rounded to a whole stem sample, so 1.5 seconds is sample 72000.
    if (preview != nullptr)
        p.previews.playWithSong (preview, (std::int64_t) std::llround (previewAt * sv::StudioPlayer::stemRate));
    if (notePreview != nullptr)
        p.previews.playNote (notePreview);
    if (hasGuide)
    {
        p.previews.setGuide (guide);
        p.previews.setGuideOn (true);
    }
}

void Transport::beforeBlock (sv::plugin::HeadlessHost& host, juce::int64 start, int n, double rate)
{
    // An event fires ahead of the block its time falls in. At 48000 Hz the block of 512 from
    // sample 47616 ends at about 1.0027 s, so a jump at 1.0 s takes effect from its start; a time
    // exactly at the end waits for the next block.
    const double end = (double) (start + n) / rate;
    for (; nextJump < jumps.size() && jumps[nextJump].seconds < end; ++nextJump)
    {
        // When several jumps fall in one block the last position stands, yet each gets its own
        // counters, which keeps the lists in step with the jumps. Clearing runOver starts a new
        // unbroken run.
        host.playHead.ppq = jumps[nextJump].value;
        jumpGaps.push_back (0);
        jumpRuns.push_back (0);
        runOver = false;
    }
    auto& p = host.processor();
    for (; nextBeep < beeps.size() && beeps[nextBeep].seconds < end; ++nextBeep)
    {
        p.previews.beep ((int) beeps[nextBeep].value);
        ++beepsAsked;
    }
}

void Transport::afterBlock (const SkyvendaleProcessor& p, juce::int64 start, double rate)
{
    const int underruns = p.player.underruns.load();
    // The player's count only matters here as a change since the last block, so a block adds one
    // however far it rose.
    if (underruns > underrunsSeen)
    {
        // Before the first jump the start's counters are used, afterwards those of the latest
        // jump. Gaps count all blocks with underruns, runs only those before the first good block:
        // bad, bad, good, bad gives 3 gaps and a run of 2.
        ++(jumpGaps.empty() ? startGap : jumpGaps.back());
        if (!runOver)
            ++(jumpRuns.empty() ? startRun : jumpRuns.back());
    }
    else
    {
        runOver = true;
    }
    underrunsSeen = underruns;
    // Taken at the first block starting at or after the due second, so the recorded time can lie
    // slightly past it.
    if ((double) start < nextSecond * rate)
        return;
    perSecond.add (object ({ { "time", (double) start / rate },
                             { "rolling", p.songTransport.isRolling() },
                             { "start", p.songTransport.blockStart() },
                             { "speed", p.songTransport.blockSpeed() },
                             { "playPosition", p.songTransport.playPosition() } }));
    // Goes to the next whole second and not one second on from this block, so the sampling doesn't
    // drift: after a block at 1.003 s the next is due at 2.
    nextSecond = std::floor ((double) start / rate) + 1.0;
}

juce::var Transport::report (const SkyvendaleProcessor& p) const
{
    // One entry per jump that was reached; jumps timed after the end of the run have none.
    juce::Array<juce::var> gaps;
    for (int g : jumpGaps)
        gaps.add (g);
    juce::Array<juce::var> runs;
    for (int r : jumpRuns)
        runs.add (r);
    return object ({ { "perSecond", perSecond },
                     { "startGapBlocks", startGap },
                     { "jumpGapBlocks", gaps },
                     { "startRunBlocks", startRun },
                     { "jumpRunBlocks", runs },
                     { "ppqOffset", p.songTransport.bridgeOffset() },
                     { "notePreviewDone", p.previews.notePreviewEnded() },
                     { "beepsAsked", beepsAsked },
                     { "guideNotes", (int) guide.size() } });
}
} // namespace svhost

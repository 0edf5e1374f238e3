/*
 * Finds the loudest run of whole bars in a stem and saves it as a sound of its own. cutTrack
 * measures each bar, lets chooseRun pick the stretch, names it and writes it through a temporary
 * file. The outcome starts as unreadable and moves on as steps succeed, so an early return already
 * carries the right reason, which cutFailure turns into a sentence. A stem with no whole bar is
 * handed back as it is.
 */
#include "ui/pages/grains/GrainsTrackCut.h"

#include "base/AudioIn.h"
#include "base/SafeFile.h"
#include "song/files/WavFileWriter.h"
#include "ui/pages/grains/GrainsInputRules.h"

#include <cmath>
#include <vector>

namespace sv::ui::grains
{
namespace
{
    /** Each bar's level: the sum over the channels of each channel's RMS over the bar. */
    bool barLevels (juce::AudioFormatReader& reader, int perBar, int bars, std::vector<float>& levels)
    {
        const int channels = (int) reader.numChannels;
        // One buffer of a single bar is reused, so memory doesn't grow with the length of the
        // stem.
        juce::AudioBuffer<float> bar (channels, perBar);
        levels.assign ((size_t) bars, 0.0f);
        for (int b = 0; b < bars; ++b)
        {
            if (!reader.read (bar.getArrayOfWritePointers(), channels, (juce::int64) b * perBar, perBar))
                return false;
            float level = 0.0f;
            for (int c = 0; c < channels; ++c)
                level += bar.getRMSLevel (c, 0, perBar);
            // A level that is infinite or not a number counts as silence, so one damaged bar can't
            // upset the comparison of levels.
            levels[(size_t) b] = std::isfinite (level) ? level : 0.0f;
        }
        return true;
    }

    bool writeStretch (juce::AudioFormatReader& reader, juce::int64 start, int length, const juce::File& temporary)
    {
        const int channels = (int) reader.numChannels;
        // At least two channels, since the writer is opened for two. A mono stem is read into the
        // first and copied to the second below.
        juce::AudioBuffer<float> audio (juce::jmax (channels, 2), length);
        audio.clear();
        if (!reader.read (audio.getArrayOfWritePointers(), channels, start, length))
            return false;
        if (channels == 1)
            audio.copyFrom (1, 0, audio, 0, 0, length);
        sv::song::WavFileWriter writer (temporary, reader.sampleRate, 2, 24);
        // finish() belongs to the result: the stretch counts as written only once the file has
        // been completed.
        return writer.isOpen() && writer.write (audio.getArrayOfReadPointers(), length) && writer.finish();
    }
} // namespace

TrackCut cutTrack (const juce::File& stem, const juce::String& trackName, double tempo, const juce::File& folder,
                   const juce::StringArray& playedFiles)
{
    TrackCut cut;
    auto reader = sv::audioin::open (stem);
    if (reader == nullptr || reader->sampleRate <= 0.0)
        return cut;

    const int perBar = samplesPerBar (reader->sampleRate, tempo);
    // Whole division drops an unfinished last bar. A perBar of 0 gives no bars instead of a
    // division by zero, and the stem is then used whole.
    const juce::int64 bars = perBar > 0 ? reader->lengthInSamples / perBar : 0;
    if (bars < 1)
    {
        cut.outcome = TrackCut::Outcome::whole;
        cut.file = stem;
        return cut;
    }

    std::vector<float> levels;
    if (!barLevels (*reader, perBar, (int) juce::jmin<juce::int64> (bars, std::numeric_limits<int>::max()), levels))
        return cut;
    const auto run = chooseRun (levels);
    if (!run.has_value())
    {
        cut.outcome = TrackCut::Outcome::silent;
        return cut;
    }

    cut.name = takenName (trackName, *run);
    auto target = folder.getChildFile (sv::safeFileName (cut.name, "track") + ".wav");
    // A song part may play that file: the new stretch goes beside it instead.
    if (playedFiles.contains (target.getFullPathName()))
        target = target.getNonexistentSibling (true);

    // Set ahead of the work, so a folder that can't be made and a write that fails both return
    // with this outcome.
    cut.outcome = TrackCut::Outcome::unwritable;
    if (!folder.isDirectory() && !folder.createDirectory())
        return cut;
    // Widened before multiplying: bar 25,000 at 88,200 samples a bar starts at 2,205,000,000, past
    // the range of a 32-bit int.
    const auto start = (juce::int64) run->first * perBar;
    const int length = run->bars * perBar;
    if (!sv::replaceFileAtomically (target, [&] (const juce::File& temporary) { return writeStretch (*reader, start, length, temporary); }))
        return cut;
    cut.outcome = TrackCut::Outcome::taken;
    cut.file = target;
    return cut;
}

juce::String cutFailure (TrackCut::Outcome outcome)
{
    switch (outcome)
    {
        case TrackCut::Outcome::unreadable:
            return "couldn't read that track";
        case TrackCut::Outcome::silent:
            return "that track is silent";
        case TrackCut::Outcome::unwritable:
            return "couldn't take that track";
        case TrackCut::Outcome::whole:
        case TrackCut::Outcome::taken:
            break;
    }
    return {};
}
} // namespace sv::ui::grains

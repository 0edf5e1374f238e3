#include "song/edits/VocalEdits.h"

#include "base/SafeFile.h"
#include "song/analysis/Tune.h"
#include "song/edits/EditHelpers.h"
#include "song/job/SessionFile.h"
#include "song/library/TrackDescription.h"

#include <cmath>

namespace sv::song::inline edits
{
double roundHalfEven (double x)
{
    if (!std::isfinite (x))
        return 0.0;
    const double down = std::floor (x);
    const double rest = x - down;
    if (rest < 0.5)
        return down;
    if (rest > 0.5)
        return down + 1.0;
    return std::fmod (down, 2.0) == 0.0 ? down : down + 1.0;
}

void applyChops (Part& part, const ChopChange& change)
{
    const auto& [slices, mapping] = change;
    if (!part.chops.empty())
        for (auto& note : part.notes)
            if (note.slice >= 0)
                note.slice = note.slice < (int) mapping.size() ? mapping[(size_t) note.slice] : -1;

    part.chops = slices;
    for (auto& note : part.notes)
        if (note.slice >= (int) slices.size() || note.slice < 0)
            note.slice = -1;
}

juce::String tuneRemix (const VocalTune& tune, double meanDistance)
{
    const auto percent = [] (double x) { return juce::String ((juce::int64) roundHalfEven (x * 100.0)); };
    return "auto-tuned to " + noteName (tune.key) + " " + tune::scaleName (tune.scale).toLowerCase() + ", retune " +
           percent (1.0 - (double) tune.speed) + "% fast, humanize " + percent ((double) tune.humanize) + "%: it was off by " +
           percent (meanDistance) + " cents on average";
}

juce::String tunedFileName (const juce::File& source, int number)
{
    return sv::safeFileName (source.getFileNameWithoutExtension(), "vocal") + " (tuned " + juce::String (number) + ").wav";
}

namespace
{
    /** Reads and tunes the source, then writes the result to the file target chooses (an empty
        file: nothing suitable to write to). */
    TunedVocal tuneInto (const VocalTune& tune, const std::function<juce::File()>& target, const std::function<void()>& started)
    {
        TunedVocal result;
        if (!juce::File::isAbsolutePath (tune.source))
            return result;
        const juce::File source (tune.source);
        // A mono take is tuned once and copied to both channels either way; one channel read is
        // the same result in less memory.
        auto input = readStereo (source, longestTuneSeconds, true);
        if (input.audio.getNumSamples() == 0)
            return result;
        if (started)
            started();

        const tune::Settings settings{ tune.key, tune.scale, tune.speed, tune.humanize, tune.amount, tune.mask };
        double meanDistance = 0.0;
        auto tuned = tune::apply (input.audio, input.sampleRate, settings, &meanDistance);
        input.audio = {}; // the untuned take isn't needed while the tuned one is written
        result.meanDistance = std::isfinite (meanDistance) ? meanDistance : 0.0;
        result.outcome = TunedVocal::Outcome::notWritten;

        result.file = target();
        if (result.file != juce::File() && writeStem (result.file, tuned, input.sampleRate))
            result.outcome = TunedVocal::Outcome::written;
        return result;
    }
} // namespace

TunedVocal tuneVocal (const VocalTune& tune, const juce::File& vocalsFolder, const std::function<int()>& nextNumber,
                      const std::function<void()>& started)
{
    const juce::File source (juce::File::isAbsolutePath (tune.source) ? tune.source : juce::String());
    return tuneInto (
        tune,
        [&]
        {
            vocalsFolder.createDirectory();
            // The edit counter is rebuilt from the stems alone when a song is opened, so an older
            // tuning may already hold the number: such a name takes the next one rather than
            // being overwritten.
            constexpr int attempts = 10000;
            for (int i = 0; i < attempts; ++i)
                if (const auto file = vocalsFolder.getChildFile (tunedFileName (source, nextNumber())); !file.exists())
                    return file;
            return juce::File();
        },
        started);
}

TunedVocal tuneVocalInto (const VocalTune& tune, const juce::File& file, const std::function<void()>& started)
{
    return tuneInto (
        tune,
        [&]
        {
            file.getParentDirectory().createDirectory();
            return file;
        },
        started);
}
} // namespace sv::song::edits

/*
 * Builds a playable instrument from one chosen sample and its neighbours. prepareInstrument gets
 * the files from instrumentCandidates, reads them with readLayer, takes the root note from the
 * first that loads, orders the layers by loudness and divides the velocity range among them. Files
 * that fail to load are skipped, and a result without layers means that nothing could be prepared.
 * samplerPeaksOf is separate and condenses buffers into a fixed number of peak values.
 */
#include "song/library/SamplerInstrumentLoad.h"

#include "base/AudioIn.h"
#include "base/NoteNames.h"
#include "song/analysis/SamplePitch.h"
#include "song/library/DisplayNames.h"
#include "song/library/SampleNames.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace sv::song::inline library
{
namespace
{
    /** A candidate read as two channels within the layer limits, or null. */
    std::shared_ptr<juce::AudioBuffer<float>> readLayer (const juce::File& file, double& rate)
    {
        try
        {
            const auto reader = audioin::open (file);
            if (reader == nullptr)
                return nullptr;
            // in 64 bits: a damaged header may claim a rate whose 20 s overflow an int
            const auto longest = (juce::int64) (reader->sampleRate * instrumentLayerSeconds);
            const auto length = std::min<juce::int64> (reader->lengthInSamples, longest);
            // The upper limit protects the cast to int below.
            if (length < shortestInstrumentLayer || length > std::numeric_limits<int>::max())
                return nullptr;
            auto buffer = std::make_shared<juce::AudioBuffer<float>>();
            if (!audioin::read (*reader, (int) length, audioin::Layout::stereo, *buffer))
                return nullptr;
            rate = reader->sampleRate;
            return buffer;
        }
        catch (const std::bad_alloc&)
        {
            return nullptr; // too large to hold: skipped like an unreadable file
        }
    }

    // Returns a MIDI note, possibly fractional, from the average of both channels, so the buffer
    // must be stereo as readLayer makes it. 440 Hz gives 69 and 220 Hz gives 57. Without a
    // detected pitch it returns 60 and sets pitched to false.
    double rootOf (const juce::AudioBuffer<float>& buffer, double rate, bool& pitched)
    {
        std::vector<float> mono ((size_t) buffer.getNumSamples());
        const float* left = buffer.getReadPointer (0);
        const float* right = buffer.getReadPointer (1);
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = (left[i] + right[i]) * 0.5f;
        const double hz = detectPitch (mono, rate);
        pitched = hz > 0.0;
        return pitched ? 12.0 * std::log2 (hz / 440.0) + 69.0 : 60.0;
    }
} // namespace

juce::Array<juce::File> instrumentCandidates (const juce::File& file)
{
    juce::Array<juce::File> candidates;
    if (file.getFullPathName().isEmpty() || !file.exists() || file.isDirectory())
        return candidates;
    // The chosen file goes first because prepareInstrument takes the root from the first candidate
    // it can read.
    candidates.add (file);
    // May be empty, as for "soft.wav"; siblings such as "hard.wav" then match it.
    const auto base = withoutVelocityWords (file.getFileNameWithoutExtension());
    // Extensions in any case, as on the platforms whose file names ignore case; sorted by name so a
    // load gives the same layers on every file system.
    auto siblings = file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    siblings.sort();
    for (const auto& sibling : siblings)
        if (sibling.hasFileExtension ("wav;aif;aiff;flac") && !sibling.getFullPathName().equalsIgnoreCase (file.getFullPathName()) &&
            withoutVelocityWords (sibling.getFileNameWithoutExtension()) == base)
            candidates.add (sibling);
    return candidates;
}

juce::String instrumentInfo (int layers, double root)
{
    const auto note = (int) std::round (root); // halves away from zero
    return (layers < 2 ? juce::String ("1 layer, softer plays darker") : juce::String (layers) + " velocity layers") + ", recorded at " +
           noteWithOctave (note);
}

PreparedInstrument prepareInstrument (const juce::File& file)
{
    PreparedInstrument prepared;
    const auto candidates = instrumentCandidates (file);
    bool rootSet = false;
    try
    {
        for (const auto& candidate : candidates)
        {
            double rate = 0.0;
            auto buffer = readLayer (candidate, rate);
            if (buffer == nullptr)
                continue;
            // One root serves all layers, so they stay in tune with each other.
            if (!rootSet)
            {
                prepared.root = rootOf (*buffer, rate, prepared.pitched);
                rootSet = true;
            }
            InstrumentLayer loaded;
            loaded.file = candidate;
            // Measured before the move below empties buffer, and before the gain further down
            // evens out the levels that the order depends on.
            loaded.loudness =
                (buffer->getRMSLevel (0, 0, buffer->getNumSamples()) + buffer->getRMSLevel (1, 0, buffer->getNumSamples())) * 0.5f;
            loaded.layer.sample = std::move (buffer);
            loaded.layer.sourceRate = rate;
            prepared.layers.push_back (std::move (loaded));
        }
    }
    catch (const std::bad_alloc&)
    {
        prepared.layers.clear(); // too large to hold: nothing changes
    }
    if (prepared.layers.empty())
        return prepared;

    // Stable, so equally loud layers keep the order of the candidates.
    std::stable_sort (prepared.layers.begin(), prepared.layers.end(),
                      [] (const InstrumentLayer& a, const InstrumentLayer& b) { return a.loudness < b.loudness; });
    const auto n = (int) prepared.layers.size();
    for (int i = 0; i < n; ++i)
    {
        auto& layer = prepared.layers[(size_t) i].layer;
        layer.rootNote = prepared.root;
        // Equal shares from soft to loud: three layers get 0 to 1/3, 1/3 to 2/3 and 2/3 to 1, and
        // neighbours share a bound, so no gap opens.
        layer.velocityLow = (float) i / (float) n;
        layer.velocityHigh = (float) (i + 1) / (float) n;
        const float peak = layer.sample->getMagnitude (0, layer.sample->getNumSamples());
        // Brings each layer to a peak of 0.8, so a peak of 0.4 is doubled; silence is left alone
        // to avoid dividing by zero.
        if (peak > 0.0f)
            layer.sample->applyGain (0.8f / peak);
    }
    prepared.name = niceName (file.getFileNameWithoutExtension());
    prepared.info = instrumentInfo (n, prepared.root);
    prepared.path = file.getFullPathName();
    return prepared;
}

// Lays the buffers end to end, using every eighth sample of the first channel, and keeps the
// largest value per bin.
std::vector<float> samplerPeaksOf (const std::vector<std::shared_ptr<juce::AudioBuffer<float>>>& buffers)
{
    std::vector<float> values;
    for (const auto& buffer : buffers)
        if (buffer != nullptr && buffer->getNumChannels() > 0)
        {
            const float* from = buffer->getReadPointer (0);
            for (int i = 0; i < buffer->getNumSamples(); i += 8)
                values.push_back (std::abs (from[i]));
        }
    std::vector<float> bins ((size_t) samplerPeakBins, 0.0f);
    const auto count = (juce::int64) values.size();
    for (juce::int64 k = 0; k < count; ++k)
    {
        // Spreads the values over all bins, in 64 bits so the product cannot overflow. With fewer
        // values than bins, some bins stay at 0.
        auto& bin = bins[(size_t) (k * samplerPeakBins / count)];
        bin = std::max (bin, values[(size_t) k]);
    }
    // Scales the highest bin to 1; empty or silent input stays all zeros.
    const float largest = *std::max_element (bins.begin(), bins.end());
    if (largest > 0.0f)
        for (auto& b : bins)
            b /= largest;
    return bins;
}
} // namespace sv::song::library

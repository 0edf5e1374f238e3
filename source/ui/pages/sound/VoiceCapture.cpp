/*
 * Takes a finished voice take from its raw buffer to either a sentence that refuses it or a file
 * on disk. capturePeak supplies the level that judgeCapture weighs together with the length, and
 * the verdict carries the gain. saveRecording writes the samples as they are, so that gain has to
 * be in the buffer before the call. The only state shared between calls is the lock around naming
 * and writing.
 */
#include "ui/pages/sound/VoiceCapture.h"

#include "base/SafeFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <mutex>

namespace sv::ui
{
int shortestCapture (double rate)
{
    return (int) (shortestCaptureSeconds * rate);
}

CaptureVerdict judgeCapture (int count, double rate, float peak, bool standalone)
{
    // Length is judged before level, so a take that is both short and silent gets this sentence.
    // At 48000 Hz, 14399 samples are refused and 14400 go on.
    if (count < shortestCapture (rate))
        return { "too short: record at least a second" };
    if (!(peak >= silentCapturePeak)) // NaN counts as silence too
        return { standalone ? "no sound came in: Options > Audio settings, pick your mic and untick Mute audio input"
                            : "no sound came in: set Brakkensol's sidechain (audio from) to your mic's track" };
    // The check above keeps the divisor at 0.003 or more, so the gain stays at 300 or less. A peak
    // of 0.45 gives 2, a peak of 1.8 gives 0.5.
    return { {}, capturePeakTarget / peak };
}

float capturePeak (const juce::AudioBuffer<float>& take, int count)
{
    // count may be larger than the buffer, and getMagnitude must stay inside it.
    count = std::min (count, take.getNumSamples());
    if (count <= 0 || take.hasBeenCleared())
        return 0.0f;
    float peak = 0.0f;
    // The loudest channel decides, so a voice on one side only is still heard.
    for (int c = 0; c < take.getNumChannels(); ++c)
        peak = std::max (peak, take.getMagnitude (c, 0, count));
    return peak;
}

juce::String chopsSentence (int chops)
{
    if (chops < 1)
        return "couldn't find syllables in it: try singing with short gaps";
    return juce::String (chops) + " chops from your recording (saved in Music > Brakkensol > Recordings)";
}

juce::String recordingName (juce::Time when)
{
    // Dots part the time because Windows allows no colons in file names. With the year first,
    // sorting by name sorts by time.
    return "vocal " + when.formatted ("%Y-%m-%d %H.%M.%S") + ".wav";
}

juce::File saveRecording (const juce::File& folder, const juce::AudioBuffer<float>& take, double rate, juce::Time when)
{
    constexpr int streamBuffer = 16384;
    constexpr int bits = 24;

    // Two takes ended within a second share a name: picking a free one and writing it happen as one
    // step, so two workers never pick the same file.
    static std::mutex naming;
    // Held until the function returns. getNonexistentSibling sees only files already there, so the
    // name stays open to another worker until the write is done.
    const std::lock_guard<std::mutex> hold (naming);

    if (!folder.createDirectory().wasOk())
        return {};
    const auto file = folder.getChildFile (recordingName (when)).getNonexistentSibling();
    const bool written = sv::replaceFileAtomically (file,
                                                    [&] (const juce::File& temporary)
                                                    {
                                                        auto stream = std::make_unique<juce::FileOutputStream> (temporary, streamBuffer);
                                                        if (!stream->openedOk())
                                                            return false;
                                                        juce::WavAudioFormat wav;
                                                        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
                                                            stream.get(), rate, (unsigned) take.getNumChannels(), bits, {}, 0));
                                                        // Without a writer the stream still belongs to its
                                                        // unique_ptr, which closes it on return.
                                                        if (writer == nullptr)
                                                            return false;
                                                        auto* out = stream.release(); // the writer owns it now
                                                        // out stays valid while the writer lives. The status
                                                        // is read after the flush, so an error on the last
                                                        // buffered bytes counts too. Leaving the lambda
                                                        // destroys the writer and closes the temporary
                                                        // before replaceFileAtomically goes on.
                                                        return writer->writeFromAudioSampleBuffer (take, 0, take.getNumSamples()) &&
                                                               writer->flush() && out->getStatus().wasOk();
                                                    });
    return written ? file : juce::File();
}
} // namespace sv::ui

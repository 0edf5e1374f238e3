#pragma once

// One finished audio file of the song turned into the file the user exports: 48 or 44.1 kHz, at most
// two channels, as WAV (24 or 16 bits), AIFF, FLAC or AAC in an M4A file (made by an outside encoder
// from a temporary WAV). Runs on the calling thread and blocks until the file is written.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace sv::song::inline files
{
/** The export's file types: 0 WAV 24-bit, 1 WAV 16-bit, 2 AIFF, 3 FLAC, 4 M4A; any other is WAV 24-bit. */
enum ExportType
{
    wav24,
    wav16,
    aiff,
    flac,
    m4a
};

/** How many types this build offers (M4A needs the outside encoder, which Windows builds go without). */
int exportTypeCount();

/** The file extension of a type: ".wav", ".aif", ".flac" or ".m4a". */
juce::String exportExtension (int type);

/** The outside AAC encoder: an ffmpeg-compatible program (found on PATH unless the name holds a "/")
    and how long it may run before it is killed. */
struct AacEncoder
{
    juce::String program = "ffmpeg";
    int timeoutMs = 120000;
};

/** Converts source into destination as type at sampleRate. Empty on success, otherwise the sentence
    for the user: "couldn't read " + the source's name, "couldn't write " + the output's name, or
    "couldn't make the M4A of " + the source's name. The destination is written atomically; an old
    file of that name is removed first. Any thread but the message and the audio thread. */
juce::String convert (const juce::File& source, const juce::File& destination, int type, double sampleRate, const AacEncoder& encoder = {});

/** Each channel of input, at fromRate, read at toRate through the framework's windowed-sinc
    interpolator, a fresh one a channel, its 100-sample delay taken out so the output starts where the
    input does: floor(length / (fromRate / toRate)) samples, counted without rounding error (10 s stay
    10 s). */
juce::AudioBuffer<float> resampleForExport (const juce::AudioBuffer<float>& input, double fromRate, double toRate);

/** The same, one interpolator a channel run over the samples. resampleForExport gives this within
    1e-5: for rates whose ratio is a fraction with a small denominator it reads the interpolator's
    kernel into a table, one row an offset, and evaluates each output as one dot product, the two
    channels side by side. */
juce::AudioBuffer<float> resampleThroughInterpolator (const juce::AudioBuffer<float>& input, double fromRate, double toRate);
} // namespace sv::song::files

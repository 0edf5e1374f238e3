// The export's conversion of a 3-minute stereo 48 kHz 24-bit WAV into each file type at 48 and
// 44.1 kHz, against ffmpeg making the same file on the same machine (its arguments below). The goal:
// no slower than ffmpeg. Each run reports the process's peak memory.

#include "BenchFolder.h"

#include "base/Processes.h"
#include "song/files/ExportConvert.h"
#include "song/files/WavFileWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Times the export's converter and ffmpeg on one shared source WAV, so that the two results for a
// type and rate can be compared directly. The source is made on the first call of source(), ahead
// of the timed loop, and both benchmarks then read it. Each run takes a file type and a rate index
// from its arguments, writes into the source's temporary folder and reports an error when a
// conversion fails.
constexpr int sourceSeconds = 180;

struct Source
{
    // Must stay above file, whose initializer reads temp.folder: members are built in the order
    // they are declared.
    TempFolder temp;
    juce::File file = temp.folder.getChildFile ("three minutes.wav");

    Source()
    {
        const int length = sourceSeconds * 48000;
        juce::AudioBuffer<float> audio (2, length);
        juce::Random random (3);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                audio.setSample (ch, i,
                                 0.3f * (float) std::sin (0.0571 * i * (ch + 1)) + 0.1f * (float) std::sin (0.003 * i) +
                                     0.05f * (random.nextFloat() - 0.5f));
        sv::song::WavFileWriter writer (file, 48000.0, 2, 24);
        writer.write (audio.getArrayOfReadPointers(), length);
        writer.finish();
    }
};

Source& source()
{
    static Source made;
    return made;
}

double rateOf (int index)
{
    // The source is already at 48 kHz, so only the second rate asks for resampling.
    return index == 0 ? 48000.0 : 44100.0;
}

/** ffmpeg's arguments for the same file as convert's type. */
juce::StringArray ffmpegCodec (int type)
{
    switch (type)
    {
        case sv::song::wav16:
            return { "-c:a", "pcm_s16le", "-f", "wav" };
        case sv::song::aiff:
            return { "-c:a", "pcm_s24be", "-f", "aiff" };
        case sv::song::flac:
            // ffmpeg has no packed 24-bit sample format, so 24-bit audio goes to its FLAC encoder
            // as s32.
            return { "-c:a", "flac", "-compression_level", "0", "-sample_fmt", "s32", "-f", "flac" };
        case sv::song::m4a:
            return { "-c:a", "aac", "-b:a", "256k", "-f", "ipod" };
        default:
            return { "-c:a", "pcm_s24le", "-f", "wav" };
    }
}
} // namespace

static void BM_ExportConvert (benchmark::State& state)
{
    const int type = (int) state.range (0);
    const double rate = rateOf ((int) state.range (1));
    auto& in = source();
    const auto out = in.temp.folder.getChildFile ("out" + sv::song::exportExtension (type));
    for (auto _ : state)
        if (const auto error = sv::song::convert (in.file, out, type, rate); error.isNotEmpty())
            state.SkipWithError (error.toRawUTF8());
    // A peak never falls, so it also holds what making the source took in this process: 2 channels
    // of 180 * 48000 = 8,640,000 floats, about 69 MB.
    state.counters["peakMB"] = peakRssMb();
}
BENCHMARK (BM_ExportConvert)->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

static void BM_FfmpegConvert (benchmark::State& state)
{
    const int type = (int) state.range (0);
    const double rate = rateOf ((int) state.range (1));
    auto& in = source();
    const auto out = in.temp.folder.getChildFile ("ffmpeg" + sv::song::exportExtension (type));
    // -y lets an iteration overwrite the file the one before it left; with -nostdin ffmpeg can't
    // ask and would stop.
    juce::StringArray args{
        "ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", in.file.getFullPathName(), "-ar", juce::String ((int) rate)
    };
    args.addArray (ffmpegCodec (type));
    args.add (out.getFullPathName());
    for (auto _ : state)
        if (const auto run = sv::runProgram (args, 600000); !run.finished || run.exitCode != 0)
            state.SkipWithError ("ffmpeg failed");
}
// Real time matters here: ffmpeg works in a child process, whose processor time isn't counted in
// this one's.
BENCHMARK (BM_FfmpegConvert)->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

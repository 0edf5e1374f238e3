/*
 * Runs the song's loop code from the command line: it fits a loop to a bar grid, stretches it
 * between two tempos, reads a file's properties, or renders a whole loop track. The three commands
 * that make audio share a pattern: check the options, work out lengths in samples at 48 kHz, call
 * the song code, write a WAV, then return a summary of what was written. Bad options throw a
 * UsageError and unusable files a Failure, both before any output is written. Bars are taken as
 * four beats throughout.
 */
#include "Svtool.h"

#include "song/files/LoopAudio.h"
#include "song/render/BeatStretch.h"
#include "song/render/LoopSource.h"
#include "song/render/TimeStretch.h"

namespace svtool
{
namespace
{
    // The one rate for this file: loops are fitted and rendered at it and save writes it into the
    // WAV. Audio at another rate passed to save would play at the wrong speed and pitch.
    constexpr double renderRate = 48000.0;

    juce::String methodName (sv::song::FittedLoop::Method method)
    {
        using Method = sv::song::FittedLoop::Method;
        // There is no default case, so a compiler can warn when a new method isn't handled.
        // Method::none leaves the switch and shares the final return.
        switch (method)
        {
            case Method::resampled:
                return "resampled";
            case Method::sliced:
                return "sliced";
            case Method::stretched:
                return "stretched";
            case Method::none:
                break;
        }
        return "none";
    }

    // Checks existence before readability, so that a mistyped path and a file that isn't audio get
    // different messages. index picks the positional argument.
    juce::File readableInput (const Args& args, size_t index)
    {
        const auto in = fileArg (args.at (index));
        if (!in.existsAsFile())
            throw Failure (("no such file: " + in.getFullPathName()).toStdString());
        if (!sv::song::readAudioInfo (in.getFullPathName()).readable)
            throw Failure (("not a readable audio file: " + in.getFullPathName()).toStdString());
        return in;
    }

    void save (const juce::File& out, const juce::AudioBuffer<float>& audio)
    {
        if (!sv::song::writeWav (out, audio, renderRate))
            throw Failure (("couldn't write " + out.getFullPathName()).toStdString());
    }

    // Reads a required option that must be above zero. The has() test comes first so that a
    // missing option is reported as missing and not as the default 0. The negated comparison
    // refuses NaN as well. The value stays a double, so callers that need a whole number convert
    // it themselves.
    double positive (const Args& args, const char* name)
    {
        if (!args.has (name))
            throw UsageError (juce::String ("--" + juce::String (name) + " is required").toStdString());
        const double value = args.number (name, 0.0);
        if (!(value > 0.0))
            throw UsageError (juce::String ("--" + juce::String (name) + " must be above 0").toStdString());
        return value;
    }

    // stretch IN OUT --bars N --bpm B [--semis S] [--drum] [--vocal]: fits a loop as the loop track does
    juce::var stretch (const Args& args)
    {
        const auto in = readableInput (args, 0);
        const auto out = fileArg (args.at (1));
        const auto bars = (int) positive (args, "bars");
        const double bpm = positive (args, "bpm");
        // positive() lets 0.5 through and the cast turns it into 0, so the bar count needs this
        // second check.
        if (bars < 1)
            throw UsageError ("--bars must be a whole number of bars, at least 1");
        const auto semis = (int) std::lround (args.number ("semis", 0.0));
        // Four beats of 60 / bpm seconds each: at 120 BPM a bar lasts 2 seconds, or 96000 samples.
        const double samplesPerBar = 4.0 * 60.0 / bpm * renderRate;

        const auto fitted =
            sv::song::fitLoop (in.getFullPathName(), bars, samplesPerBar, semis, renderRate, args.has ("drum"), args.has ("vocal"));
        // An empty buffer is how a failed fit shows itself, so it is caught before a WAV is
        // written.
        if (fitted.audio.getNumSamples() < 1)
            throw Failure (("couldn't read audio from " + in.getFullPathName()).toStdString());
        save (out, fitted.audio);
        return object ({ { "out", out.getFullPathName() },
                         { "samples", fitted.audio.getNumSamples() },
                         { "seconds", fitted.audio.getNumSamples() / renderRate },
                         { "method", methodName (fitted.method) },
                         { "pitched", fitted.pitched } });
    }

    // loop stretch IN --from-bpm A --to-bpm B [--semis S] [--drum] [--bars N] [--engine finer|faster] --out OUT
    juce::var loopStretch (const Args& args)
    {
        const auto in = readableInput (args, 0);
        if (!args.has ("out") || args.option ("out").isEmpty())
            throw UsageError ("--out is required");
        const auto out = fileArg (args.option ("out"));
        const double from = positive (args, "from-bpm");
        const double to = positive (args, "to-bpm");
        const double semis = args.number ("semis", 0.0);
        const auto engineName = args.option ("engine", "finer");
        if (engineName != "finer" && engineName != "faster")
            throw UsageError ("--engine is finer or faster");

        // The loop is loaded with renderRate as its rate, and the sums below treat its sample
        // count as 48 kHz samples.
        const auto loop = sv::song::loadAudio (in.getFullPathName(), renderRate, 1.0, 60.0);
        if (loop.getNumSamples() < 1)
            throw Failure (("couldn't read audio from " + in.getFullPathName()).toStdString());
        // A faster target gives a shorter result: 96000 samples going from 120 to 100 BPM become
        // 115200, and going to 160 BPM they become 72000. A very short loop or an extreme ratio
        // can round to 0, which is refused below.
        const auto length = (int) std::lround (loop.getNumSamples() * from / to);
        if (length < 1)
            throw UsageError ("the tempos give an empty result");

        juce::AudioBuffer<float> result;
        if (args.has ("drum"))
        {
            // Estimates the loop's bars at its original tempo, as a bar lasts 240 / bpm seconds:
            // 384000 samples are 8 seconds, and 8 * 120 / 240 gives 4 bars. Rounding absorbs a
            // slightly long or short file, and the minimum of 1 covers loops under half a bar. The
            // estimate is the default that --bars overrides.
            const auto bars = (int) std::max (1.0, std::round (loop.getNumSamples() / renderRate * from / 240.0));
            result = sv::song::beatStretch (loop, length, (int) args.number ("bars", bars));
        }
        else
        {
            const auto engine = engineName == "faster" ? sv::song::StretchEngine::faster : sv::song::StretchEngine::finer;
            result = sv::song::stretchAndPitch (loop, length, semis, renderRate, true, args.has ("vocal"), engine);
        }
        save (out, result);
        return object ({ { "out", out.getFullPathName() },
                         { "inSamples", loop.getNumSamples() },
                         { "samples", result.getNumSamples() },
                         { "seconds", result.getNumSamples() / renderRate } });
    }

    // loop info FILE [--bpm B]
    juce::var loopInfo (const Args& args)
    {
        const auto file = fileArg (args.at (0));
        if (!file.existsAsFile())
            throw Failure (("no such file: " + file.getFullPathName()).toStdString());
        const auto info = sv::song::readAudioInfo (file.getFullPathName());
        if (!info.readable)
            throw Failure (("not a readable audio file: " + file.getFullPathName()).toStdString());

        auto result = object ({ { "file", file.getFullPathName() },
                                { "format", info.format },
                                { "sampleRate", info.sampleRate },
                                { "channels", info.channels },
                                { "frames", info.frames },
                                { "bitsPerSample", info.bitsPerSample },
                                { "seconds", info.seconds() } });
        // The length in bars is left as a fraction, so a file that isn't cut to whole bars shows
        // it: 8 seconds at 120 BPM gives 4, and 8.1 seconds gives 4.05.
        if (args.has ("bpm"))
            result.getDynamicObject()->setProperty ("bars", info.seconds() * positive (args, "bpm") / 240.0);
        return result;
    }

    // Reads a comma-separated option into numbers, keeping their order and repeats, which matters
    // for --plan, where position counts. Blank items are skipped, so "0,,4" gives 0 and 4. Minus
    // signs are allowed because a plan may hold -1, and the limit of seven characters keeps each
    // value well inside an int.
    std::vector<int> intList (const Args& args, const char* name)
    {
        std::vector<int> values;
        for (const auto& item : juce::StringArray::fromTokens (args.option (name), ",", ""))
        {
            const auto t = item.trim();
            if (t.isEmpty())
                continue;
            if (!t.containsOnly ("-0123456789") || t.length() > 7)
                throw UsageError (juce::String ("--" + juce::String (name) + " takes whole numbers separated by commas").toStdString());
            values.push_back (t.getIntValue());
        }
        return values;
    }

    // loop-track OUT --loop FILE --bars N --bpm B --song-bars M [--starts 0,4] [--plan 0,1,-1,...]
    //   [--chop 5,6] [--stutter ..] [--gap ..] [--swell ..] [--region START:BARS] [--reversed] [--semis S] [--name NAME]
    juce::var loopTrack (const Args& args)
    {
        const auto out = fileArg (args.at (0));
        const double bpm = positive (args, "bpm");
        const auto songBars = (int) positive (args, "song-bars");
        // The buffer allocated below grows with the number of bars, so the count is capped before
        // any memory is asked for.
        if (songBars > 2000)
            throw UsageError ("--song-bars is at most 2000");

        sv::song::Part track;
        track.kind = sv::song::PartKind::libraryLoop;
        track.name = args.option ("name", "loop").toStdString();
        track.samplePath = fileArg (args.option ("loop")).getFullPathName();
        track.loopBars = (int) positive (args, "bars");
        track.loopStartBars = intList (args, "starts");
        track.barSrc = intList (args, "plan");
        // Pairs each option name with the member it fills, so the four bar lists share one loop.
        // The pointers refer to track, which outlives the loop.
        for (const auto& [name, set] :
             { std::pair{ "chop", &track.chop }, { "stutter", &track.stutter }, { "gap", &track.gap }, { "swell", &track.swell } })
            for (const int bar : intList (args, name))
                set->insert (bar);
        if (args.has ("region"))
        {
            const auto region = args.option ("region");
            // Splits START:BARS at the first colon: "4:8" gives a start of 4 and a length of 8
            // bars.
            track.regionStart = region.upToFirstOccurrenceOf (":", false, false).getIntValue();
            track.regionBars = region.fromFirstOccurrenceOf (":", false, false).getIntValue();
        }
        track.reversed = args.has ("reversed");
        track.pitchSemis = (int) std::lround (args.number ("semis", 0.0));

        sv::song::SourceContext context;
        context.sampleRate = renderRate;
        context.samplesPerBeat = renderRate * 60.0 / bpm;
        // The song's bars in beats plus 8 more beats of room at the end. With 8 bars at 120 BPM a
        // beat is 24000 samples, so the length is 40 * 24000 = 960000 samples, or 20 seconds.
        context.length = (int) ((songBars * 4 + 8) * context.samplesPerBeat);
        juce::AudioBuffer<float> audio (2, context.length);
        // A new AudioBuffer holds undefined samples, so without this a loop that renders nothing
        // would leave noise in the file, and the silent flag would be wrong.
        audio.clear();
        const bool pitched = sv::song::renderLoopSource (track, context, audio);
        save (out, audio);

        // Takes the larger peak of the two channels. It starts at 0 and stays exactly 0 when no
        // sample was written, which lets the result report silence with a plain comparison.
        float peak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            peak = std::max (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));
        return object ({ { "out", out.getFullPathName() },
                         { "samples", audio.getNumSamples() },
                         { "pitched", pitched },
                         { "peak", peak },
                         { "silent", peak == 0.0f } });
    }

    const Registration loops ({
        { "stretch", "IN OUT --bars N --bpm B [--semis S] [--drum] [--vocal]",
          "fit a loop to N bars at B BPM as a loop track does (writes a 48 kHz WAV)", stretch },
        { "loop stretch", "IN --from-bpm A --to-bpm B [--semis S] [--drum] [--vocal] [--engine finer|faster] --out OUT",
          "stretch a loop from one tempo to another", loopStretch },
        { "loop info", "FILE [--bpm B]", "what an audio file holds (and its length in bars at B BPM)", loopInfo },
        { "loop-track",
          "OUT --loop FILE --bars N --bpm B --song-bars M [--starts 0,4] [--plan 0,1,-1] [--chop ..] [--stutter ..] [--gap ..] [--swell "
          "..] [--region S:B] [--reversed] [--semis S] [--name NAME]",
          "render a loop track as the song renders it; a missing loop gives a silent track", loopTrack },
    });
} // namespace
} // namespace svtool

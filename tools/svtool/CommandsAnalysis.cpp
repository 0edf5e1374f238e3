// Analysis commands: the key, tone and feel of an audio file, and the full reference profile.

#include "AudioFiles.h"
#include "Svtool.h"

#include "song/analysis/KeyDetect.h"
#include "song/analysis/ReferenceAnalysis.h"
#include "song/analysis/ToneMeasure.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <regex>

namespace svtool
{
namespace
{
    // Inside this unnamed namespace the name hides svtool::Audio from AudioFiles.h, which holds
    // every channel; this one keeps just two derived signals.
    struct Audio
    {
        std::vector<float> mono; // channel mean
        std::vector<float> side; // half of channel 0 minus channel 1; empty for mono files
        double rate = 0.0;
    };

    // Decodes a file into its channel mean and side signal for the three commands below. openAudio
    // has thrown already if the file can't be used, so the reader is there and its frame count
    // fits an int. With more than two channels all of them enter the mean, but the side signal
    // still comes from the first two.
    Audio readMonoAndSide (const juce::String& path)
    {
        const auto file = fileArg (path);
        auto opened = openAudio (file);
        auto& reader = opened.reader;
        const double rate = reader->sampleRate;
        const auto channels = (int) reader->numChannels;
        const juce::int64 frames = opened.frames;

        // Read in blocks so only the mono and side signals are held in full.
        Audio audio;
        audio.rate = rate;
        // Must start at zero, because each channel is added on top of what is there.
        audio.mono.assign ((size_t) frames, 0.0f);
        if (channels >= 2)
            audio.side.assign ((size_t) frames, 0.0f);
        // 65536 frames a block: a file of 150,000 frames is read as 65536, 65536 and 18928.
        constexpr int blockFrames = 1 << 16;
        juce::AudioBuffer<float> block (channels, blockFrames);
        for (juce::int64 start = 0; start < frames; start += blockFrames)
        {
            const auto length = (int) std::min<juce::int64> (blockFrames, frames - start);
            if (!reader->read (&block, 0, length, start, true, true))
                throw Failure (("could not read the audio in: " + file.getFullPathName()).toStdString());
            float* mono = audio.mono.data() + start;
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::add (mono, block.getReadPointer (c), length);
            // Turns the sum into a mean, which can't exceed the loudest channel: left 0.6 and
            // right 0.2 give mono 0.4, and side 0.2 below.
            juce::FloatVectorOperations::multiply (mono, 1.0f / (float) channels, length);
            if (channels >= 2)
            {
                float* side = audio.side.data() + start;
                const float* left = block.getReadPointer (0);
                const float* right = block.getReadPointer (1);
                for (int i = 0; i < length; ++i)
                    side[i] = 0.5f * (left[i] - right[i]);
            }
        }
        return audio;
    }

    // JSON has no NaN or infinity: such a value (never expected) prints as 0.
    juce::var number (double x)
    {
        return std::isfinite (x) ? juce::var (x) : juce::var (0.0);
    }

    // Takes any container whose elements convert to double. Integers come out as doubles too, so
    // lists that should stay whole numbers are built by hand, as in sectionJson.
    template <typename Container> juce::var numbers (const Container& values)
    {
        juce::Array<juce::var> list;
        for (auto v : values)
            list.add (number ((double) v));
        return list;
    }

    // Declaring v as bool turns the proxy elements of a std::vector<bool> into plain values that
    // juce::var accepts.
    template <typename Container> juce::var flags (const Container& values)
    {
        juce::Array<juce::var> list;
        for (bool v : values)
            list.add (v);
        return list;
    }

    // Shared by toneCommand and profileJson, so a tone has the same field names in both outputs.
    juce::var toneJson (const sv::song::Tone& t)
    {
        return object ({ { "valid", t.valid },
                         { "bands", numbers (t.bands) },
                         { "rolloff", number (t.rolloff) },
                         { "air", number (t.air) },
                         { "rms", number (t.rms) },
                         { "crest", number (t.crest) } });
    }

    juce::var grooveJson (const sv::song::Groove& g)
    {
        return object ({ { "valid", g.valid },
                         { "swing16", number (g.swing16) },
                         { "swing8", number (g.swing8) },
                         { "snareLate", number (g.snareLate) },
                         { "kickLate", number (g.kickLate) },
                         { "accent", numbers (g.accent) },
                         { "humanizeMs", number (g.humanizeMs) },
                         { "amount", number (g.amount) } });
    }

    juce::var sectionJson (const sv::song::RefSection& s)
    {
        // Added one by one as integers, since numbers would convert them to doubles.
        juce::Array<juce::var> roots;
        for (int r : s.chordRoots)
            roots.add (r);
        return object ({ { "name", s.name },
                         { "startBar", s.startBar },
                         { "bars", s.bars },
                         { "energy", number (s.energy) },
                         { "chordRoots", roots },
                         { "chordMinor", flags (s.chordMinor) },
                         { "levels", numbers (s.levels) },
                         { "present", flags (s.present) } });
    }

    // Builds the whole output of analyse, leaving tone, groove and sections to their own helpers.
    // The valid flag is printed, not acted on: an invalid profile still gives the full object, so
    // whoever reads it has to look at the flag first.
    juce::var profileJson (const sv::song::Profile& p)
    {
        juce::Array<juce::var> sections, layerBands;
        for (const auto& s : p.sections)
            sections.add (sectionJson (s));
        // Becomes a list of lists, with one inner list per layer in the profile's order.
        for (const auto& bands : p.layerBands)
            layerBands.add (numbers (bands));
        return object ({ { "valid", p.valid },
                         { "bpm", number (p.bpm) },
                         { "key", p.key },
                         { "minor", p.minor },
                         { "busy", number (p.busy) },
                         { "kickPattern", numbers (p.kickPattern) },
                         { "snarePattern", numbers (p.snarePattern) },
                         { "hatPattern", numbers (p.hatPattern) },
                         { "hasPattern", p.hasPattern },
                         { "groove", grooveJson (p.groove) },
                         { "brightness", number (p.brightness) },
                         { "seconds", number (p.seconds) },
                         { "tone", toneJson (p.tone) },
                         { "hasLevels", p.hasLevels },
                         { "hasVocals", p.hasVocals },
                         { "levels", numbers (p.levels) },
                         { "layerBands", layerBands },
                         { "tonalHold", number (p.tonalHold) },
                         { "subShare", number (p.subShare) },
                         { "sections", sections },
                         { "name", p.name } });
    }

    // The tempo a file's name states: "<digits> bpm" first, else a lone 2- or 3-digit word; 0 when none
    // lies between 60 and 200.
    double tempoFromName (const juce::String& name)
    {
        // Lower case first, so "BPM" and "Bpm" match the pattern as well.
        const auto lower = name.toLowerCase().toStdString();
        std::smatch match;
        double bpm = 0.0;
        // The underscore may stand between number and unit, so "loop_128_bpm" gives 128. The group
        // holds two or three digits, so stod can neither fail nor overflow.
        if (std::regex_search (lower, match, std::regex (R"((\d{2,3})\s*_?bpm)")))
            bpm = std::stod (match[1].str());
        else
            for (const auto& token : juce::StringArray::fromTokens (juce::String (lower), " _-.()[]", ""))
                if (token.length() >= 2 && token.length() <= 3 && token.containsOnly ("0123456789") && token.getIntValue() >= 60 &&
                    token.getIntValue() <= 200)
                {
                    // The first word that fits wins: "take 07 95 128" passes over 07, which is
                    // below 60, and gives 95.
                    bpm = token.getIntValue();
                    break;
                }
        // Lone words were range-checked in the loop; this test is for the labelled number, so "300
        // bpm" gives 0.
        return bpm >= 60.0 && bpm <= 200.0 ? bpm : 0.0;
    }

    // Prints the detected key together with the evidence for it. detectKey fills key, minor and
    // reading through its arguments and returns the clear flag; all of them are printed whatever
    // that flag says.
    juce::var keyCommand (const Args& args)
    {
        const auto audio = readMonoAndSide (args.at (0));
        int key = -1; // as library listening presets it: stays -1 when nothing could be read
        bool minor = false;
        sv::song::KeyReading reading;
        const bool clear = sv::song::detectKey (audio.mono.data(), (int) audio.mono.size(), audio.rate, key, minor, &reading);
        // One flat list with the major scores before the minor ones, so the order of the two loops
        // is part of the output format.
        juce::Array<juce::var> scores;
        for (float s : reading.major)
            scores.add (number (s));
        for (float s : reading.minor)
            scores.add (number (s));
        // the pitch-class content the key was read from, for checking a reading against the notes
        juce::Array<juce::var> chroma;
        const auto whole = sv::song::barChroma (audio.mono.data(), (int) audio.mono.size(), audio.rate, 1);
        // Only the first entry is used. An empty result falls back to a value-initialised Chroma,
        // so the field is printed either way.
        for (float c : whole.empty() ? sv::song::Chroma{} : whole[0])
            chroma.add (number (c));
        return object ({ { "key", key },
                         { "minor", minor },
                         { "clear", clear },
                         { "cents", number (reading.cents) },
                         { "hasThird", reading.hasThird },
                         { "scores", scores },
                         { "chroma", chroma } });
    }

    juce::var toneCommand (const Args& args)
    {
        const auto audio = readMonoAndSide (args.at (0));
        // Measures the channel mean alone; the side signal plays no part here, and no tempo hint
        // is passed.
        const auto feel = sv::song::measureFeel (audio.mono.data(), (int) audio.mono.size(), audio.rate);
        return object ({ { "valid", feel.valid },
                         { "tone", toneJson (feel.tone) },
                         { "sustain", number (feel.sustain) },
                         { "onsetRate", number (feel.onsetRate) } });
    }

    // Settles the tempo hint, decodes the file, runs the analysis and prints the profile under the
    // file's name.
    juce::var analyseCommand (const Args& args)
    {
        const auto path = args.at (0);
        const auto name = fileArg (path).getFileNameWithoutExtension();
        // An explicit --hint wins, and the file name is then not searched. Without it "demo
        // 96.wav" gives 96, and a name without a usable tempo gives 0.
        const double hint = args.has ("hint") ? args.number ("hint", 0.0) : tempoFromName (name);
        const auto audio = readMonoAndSide (path);

        // Stays empty unless SV_TIMING exists in the environment; its value doesn't matter. The
        // lambda holds last by reference, so it must not be called after this function returns.
        // Timings go to std::cerr, apart from the returned JSON.
        sv::song::AnalysisStageCallback onStage;
        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        if (std::getenv ("SV_TIMING") != nullptr)
            onStage = [&last] (const char* stage)
            {
                const auto now = Clock::now();
                std::cerr << "svtool analyse: " << stage << " " << std::chrono::duration<double, std::milli> (now - last).count()
                          << " ms\n";
                // Takes the time read before printing, so the intervals join up without a gap and
                // the cost of printing counts towards the next stage.
                last = now;
            };

        // A mono file has an empty side vector, passed on as a null pointer.
        auto profile = sv::song::analyse (audio.mono.data(), (int) audio.mono.size(), audio.rate, hint,
                                          audio.side.empty() ? nullptr : audio.side.data(), onStage);
        // Set after the analysis, so the printed name is the file's, whatever the profile held
        // before.
        profile.name = name;
        return profileJson (profile);
    }

    // The table is handed over when this namespace-scope object is constructed; the handlers are
    // not called from here. The two-word forms share the handlers of the short ones, which read
    // the file from args.at (0), so that index has to mean the file in both forms.
    const Registration analysis ({
        { "key", "FILE", "print the key, mode, clarity, tuning, 24 key scores and pitch-class content of an audio file", keyCommand },
        { "tone", "FILE", "print the tone and feel (sustain, onset rate) of an audio file", toneCommand },
        { "analyse", "FILE [--hint BPM]", "analyse a reference recording and print its profile (tempo from the file name unless --hint)",
          analyseCommand },
        { "analyse key", "FILE", "the same as: key FILE", keyCommand },
        { "analyse tone", "FILE", "the same as: tone FILE", toneCommand },
        { "analyse reference", "FILE [--hint BPM]", "the same as: analyse FILE", analyseCommand },
    });
} // namespace
} // namespace svtool

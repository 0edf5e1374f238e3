// svtool commands for the built-in sound bank and the live instrument.

#include "Svtool.h"

#include "audio/engine/EngineRender.h"
#include "audio/engine/SoundBank.h"
#include "base/AudioIn.h"
#include "base/SafeFile.h"
#include "song/files/LoopAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace svtool
{
namespace
{
    /** Writes channels as a 24-bit WAV, atomically. */
    void writeWav (const juce::File& target, const std::vector<const float*>& channels, int numSamples, double rate)
    {
        // The buffer only refers to the channels, and writeWav only reads it.
        const juce::AudioBuffer<float> audio (const_cast<float* const*> (channels.data()), (int) channels.size(), numSamples);
        // The qualified name picks the song library's writer, not this function of the same name.
        // Its false result becomes an exception, so callers needn't check anything.
        if (!sv::song::writeWav (target, audio, rate))
            throw Failure (("couldn't write " + target.getFullPathName()).toStdString());
    }

    // Measures both channels as one set of samples, so the rms is an average over the pair and the
    // peak is the louder of the two. Empty input gives 0 for both and -200 dB.
    juce::var levels (const std::vector<float>& left, const std::vector<float>& right)
    {
        float peak = 0.0f;
        double sum = 0.0;
        bool finite = true;
        for (auto* ch : { &left, &right })
            for (float x : *ch)
            {
                // Tracked separately because the peak can't show a NaN: std::max keeps its first
                // argument when the comparison fails, so the peak would still look normal.
                finite = finite && std::isfinite (x);
                peak = std::max (peak, std::abs (x));
                // Summed in double, since a long render adds up millions of small squares and a
                // float would lose them.
                sum += (double) x * x;
            }
        const auto n = left.size() + right.size();
        const double rms = n > 0 ? std::sqrt (sum / (double) n) : 0.0;
        // 1.0 is 0 dB and 0.5 about -6 dB. Silence gets a floor of -200, because the logarithm of
        // 0 is minus infinity, which JSON can't hold.
        auto dB = [] (double v) { return v > 0.0 ? 20.0 * std::log10 (v) : -200.0; };
        return object ({ { "peak", peak }, { "rms", rms }, { "peakDb", dB (peak) }, { "rmsDb", dB (rms) }, { "finite", finite } });
    }

    /** Every parameter can be set as --name value (e.g. --nostalgia 1, --sound 3). */
    sv::EngineParams paramsFrom (const Args& args)
    {
        sv::EngineParams p;
        p.key = (int) args.number ("key", p.key);
        p.scale = (int) args.number ("scale", p.scale);
        p.sound = (int) args.number ("sound", p.sound);
        // Pairs each option name with the member it sets, so a new float parameter needs only a
        // row here.
        const std::pair<const char*, float sv::EngineParams::*> floats[] = {
            { "grain", &sv::EngineParams::grain },        { "texture", &sv::EngineParams::texture },
            { "sparkle", &sv::EngineParams::sparkle },    { "position", &sv::EngineParams::position },
            { "warmth", &sv::EngineParams::warmth },      { "echo", &sv::EngineParams::echo },
            { "space", &sv::EngineParams::space },        { "shimmer", &sv::EngineParams::shimmer },
            { "atmos", &sv::EngineParams::atmos },        { "pad", &sv::EngineParams::pad },
            { "drops", &sv::EngineParams::drops },        { "bass", &sv::EngineParams::bass },
            { "gain", &sv::EngineParams::gain },          { "nostalgia", &sv::EngineParams::nostalgia },
            { "smp-start", &sv::EngineParams::smpStart }, { "smp-end", &sv::EngineParams::smpEnd },
            { "smp-tune", &sv::EngineParams::smpTune },
        };
        // The member's current value is the fallback, so an option that isn't given leaves the
        // default in place.
        for (auto& [name, member] : floats)
            p.*member = (float) args.number (name, p.*member);
        if (p.sound < 0 || p.sound > sv::autoSoundId)
            throw UsageError ("--sound takes 0-16 (bank), 17 (your sample) or 18 (weather)");
        return p;
    }

    /** Loads an audio file as the user sample: a mono mix, pitched at --sample-root when given. */
    std::shared_ptr<const sv::SourceSound> loadUserSample (const juce::File& file, const Args& args)
    {
        const auto reader = sv::audioin::open (file);
        if (reader == nullptr)
            throw Failure (("couldn't read the sample " + file.getFullPathName()).toStdString());
        // Takes at most 600 seconds. The smaller length is chosen in 64 bits and only then
        // narrowed to int: at 48000 Hz the limit is 28,800,000 samples, while a long file's full
        // length might not fit.
        const auto length = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) (reader->sampleRate * 600.0));
        juce::AudioBuffer<float> buffer;
        sv::audioin::read (*reader, length, sv::audioin::Layout::everyChannel, buffer);

        auto sound = std::make_shared<sv::SourceSound>();
        sound->name = file.getFileNameWithoutExtension();
        sound->sampleRate = reader->sampleRate;
        sound->samples.assign ((size_t) length, 0.0f);
        // Each channel adds its share, so the mix is an average and can't grow louder than the
        // loudest channel: 0.6 and 0.2 give 0.3 + 0.1 = 0.4.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < length; ++i)
                sound->samples[(size_t) i] += buffer.getSample (ch, i) / (float) buffer.getNumChannels();
        // 0 stands for no --sample-root. The sample is then taken to be pitched at middle C,
        // 261.6256 Hz, and gets the smaller foldSemis.
        const double root = args.number ("sample-root", 0.0);
        sound->rootHz = root > 0.0 ? root : 261.6256;
        sound->foldSemis = root > 0.0 ? 8.0f : 6.0f;
        return sound;
    }

    // Writes the sounds one after another, and the first failure throws, so files already written
    // stay in the folder.
    juce::var bankExport (const Args& args)
    {
        const auto dir = fileArg (args.at (0));
        // Only an existing file in the folder's place is refused. A folder that doesn't exist yet
        // gets past this check.
        if (dir.existsAsFile())
            throw Failure (("not a folder: " + dir.getFullPathName()).toStdString());
        juce::Array<juce::var> written;
        for (auto& sound : sv::sources::waitForLibrary())
        {
            const auto target = dir.getChildFile (sv::safeFileName (sound.name) + ".wav");
            // A list of one channel makes a mono file, at the sound's own sample rate.
            writeWav (target, { sound.samples.data() }, (int) sound.samples.size(), sound.sampleRate);
            written.add (object ({ { "name", sound.name },
                                   { "file", target.getFullPathName() },
                                   { "samples", (int) sound.samples.size() },
                                   { "rootHz", sound.rootHz } }));
        }
        return object ({ { "folder", dir.getFullPathName() }, { "sounds", written } });
    }

    // The index counts from 0 in library order, the numbering --sound uses for the bank, so the 17
    // sounds are listed as 0-16.
    juce::var bankList (const Args&)
    {
        juce::Array<juce::var> sounds;
        int index = 0;
        for (auto& sound : sv::sources::waitForLibrary())
        {
            float peak = 0.0f;
            for (float x : sound.samples)
                peak = std::max (peak, std::abs (x));
            sounds.add (object ({ { "index", index++ },
                                  { "name", sound.name },
                                  { "samples", (int) sound.samples.size() },
                                  { "rootHz", sound.rootHz },
                                  { "peak", peak } }));
        }
        return sounds;
    }

    // Checks the settings, renders the engine offline, writes the audio and then the notes and
    // chords beside it, and returns the levels with a few facts added. Option errors come up
    // before the engine is built, so they leave no files behind.
    juce::var engineRender (const Args& args)
    {
        juce::String outPath = args.option ("out");
        // The first positional argument is asked for only when --out is missing or empty, so
        // either form of the command works.
        if (outPath.isEmpty())
            outPath = args.at (0);
        const auto target = fileArg (outPath);

        sv::EngineRenderSettings settings;
        settings.seconds = args.number ("seconds", 4.0);
        settings.sampleRate = args.number ("rate", 48000.0);
        settings.hostBpm = args.number ("host-bpm", 0.0);
        settings.blockSize = (int) args.number ("block", 512);
        settings.placeId = (int) args.number ("place", 7);
        // The limits on length and rate work together: 3600 seconds at 384000 Hz is 1,382,400,000
        // samples, which still fits the int used for the sample count below.
        if (!(settings.seconds > 0.0 && settings.seconds <= 3600.0))
            throw UsageError ("--seconds takes a length from above 0 to 3600");
        if (!(settings.sampleRate >= 8000.0 && settings.sampleRate <= 384000.0))
            throw UsageError ("--rate takes a sample rate from 8000 to 384000");
        if (settings.blockSize < 1 || settings.blockSize > 65536)
            throw UsageError ("--block takes a block size from 1 to 65536");
        if (args.has ("weather"))
            settings.weather = readWeatherFile (fileArg (args.option ("weather")));
        settings.params = paramsFrom (args);

        sv::Engine engine;
        // Published before the render starts, so the sample is there from the first block. Loading
        // it doesn't select it: that takes --sound 17.
        if (args.has ("sample"))
            engine.userSample.publish (loadUserSample (fileArg (args.option ("sample")), args));

        const auto render = sv::renderEngine (engine, settings);
        writeWav (target, { render.left.data(), render.right.data() }, (int) render.left.size(), settings.sampleRate);

        // The played notes and the published harmony, beside the audio.
        juce::Array<juce::var> events, chords;
        // Positions are given both in samples and in seconds, so sample 24000 at 48000 Hz is also
        // 0.5. They stay 64-bit in the JSON.
        for (auto& e : render.events)
            events.add (object ({ { "sample", (juce::int64) e.sample },
                                  { "seconds", (double) e.sample / settings.sampleRate },
                                  { "channel", e.event.channel },
                                  { "note", e.event.note },
                                  { "velocity", e.event.velocity },
                                  { "on", e.event.on } }));
        for (auto& c : render.chords)
        {
            juce::Array<juce::var> notes;
            for (int n : c.notes)
                notes.add (n);
            chords.add (object ({ { "sample", (juce::int64) c.sample },
                                  { "seconds", (double) c.sample / settings.sampleRate },
                                  { "keyRoot", c.keyRoot },
                                  { "mode", c.mode },
                                  { "chordRoot", c.chordRoot },
                                  { "chordKind", c.chordKind },
                                  { "notes", notes } }));
        }
        // Named after the audio file, so take.wav gets take.events.json in the same folder.
        const auto eventsFile = target.getSiblingFile (target.getFileNameWithoutExtension() + ".events.json");
        // The last tempo of the render stands for all of it, and 0 means that none was recorded.
        const double tempo = render.tempos.empty() ? 0.0 : render.tempos.back();
        // The audio is already on disk by now, so a failure here leaves the WAV without its events
        // file.
        if (!sv::writeJsonFile (
                eventsFile,
                object ({ { "sampleRate", settings.sampleRate }, { "bpm", tempo }, { "events", events }, { "chords", chords } })))
            throw Failure (("couldn't write " + eventsFile.getFullPathName()).toStdString());

        auto result = levels (render.left, render.right);
        // Adds to the object that result refers to. Here "events" is the path of the events file,
        // whereas inside that file it is the list itself.
        auto* o = result.getDynamicObject();
        o->setProperty ("file", target.getFullPathName());
        o->setProperty ("events", eventsFile.getFullPathName());
        o->setProperty ("seconds", (double) render.left.size() / settings.sampleRate);
        o->setProperty ("bpm", tempo);
        // Asked of the engine after the render instead of repeating the option, since 18 leaves
        // the choice to the weather.
        o->setProperty ("sound", engine.currentSoundId());
        o->setProperty ("notes", events.size());
        o->setProperty ("chords", chords.size());
        return result;
    }

    // --PARAM in the help stands for the names read in paramsFrom, so a parameter added there
    // needs no new entry here.
    const Registration engineCommands ({
        { "bank list", "", "list the 17 built-in sounds in bank order", bankList },
        { "bank export", "DIR", "write the 17 built-in sounds as 24-bit WAV files named by their bank names", bankExport },
        { "engine render",
          "OUT.wav [--weather FILE.json] [--seconds N] [--host-bpm B] [--rate R] [--sound N] [--place ID] [--sample FILE [--sample-root "
          "HZ]] [--PARAM value]",
          "render the live instrument offline (playing from sample 0) to a 24-bit WAV, its notes to OUT.events.json; prints peak and rms",
          engineRender },
    });
} // namespace
} // namespace svtool

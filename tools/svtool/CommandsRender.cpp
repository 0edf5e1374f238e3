// svtool render: a song file (or a song JSON on standard input) rendered into a song folder.

#include "Svtool.h"

#include "base/JsonText.h"

#include "song/model/SongFile.h"
#include "song/render/SongRender.h"

#include <iostream>
#include <iterator>
#include <new>

namespace svtool
{
namespace
{
    // Takes the song from a file, or from standard input when --song is absent, empty or "-". It
    // only parses the JSON; renderSong checks that it is a song.
    juce::var readSongJson (const Args& args)
    {
        const auto path = args.option ("song", "-");
        if (path.isNotEmpty() && path != "-")
            return readJsonFile (fileArg (path));

        // Reads until the end of the input, so the command waits until the sender closes the
        // stream.
        const std::string text ((std::istreambuf_iterator<char> (std::cin)), std::istreambuf_iterator<char>());
        // Blank input counts as a missing song, with a hint on usage, and not as broken JSON.
        if (juce::String (text).trim().isEmpty())
            throw UsageError ("render needs --song FILE or a song on standard input");
        juce::var parsed;
        const auto result = sv::parseJson (juce::String::fromUTF8 (text.data(), (int) text.size()), parsed);
        if (result.failed())
            throw Failure (("standard input is not JSON: " + result.getErrorMessage()).toStdString());
        return parsed;
    }

    // Limits a number to the range 0 to 1, so 1.7 gives 1 and -0.2 gives 0. A missing value, a
    // text, a boolean or a number that is not finite gives the fallback, so a bad amount does not
    // stop the render.
    float amount (const juce::var& object, const char* name, float fallback)
    {
        const auto& v = object[name];
        if (!(v.isDouble() || v.isInt() || v.isInt64()))
            return fallback;
        const auto x = (double) v;
        return std::isfinite (x) ? juce::jlimit (0.0f, 1.0f, (float) x) : fallback;
    }

    // Starts from the RenderSettings defaults and replaces only what the "render" object supplies;
    // without such an object the defaults are returned as they are.
    sv::song::RenderSettings settingsFrom (const juce::var& songJson)
    {
        sv::song::RenderSettings s;
        const auto& r = songJson["render"];
        if (r.getDynamicObject() == nullptr)
            return s;
        const auto& rate = r["sampleRate"];
        if ((rate.isDouble() || rate.isInt() || rate.isInt64()))
        {
            const auto x = (double) rate;
            // Unlike the amounts, a rate outside the range is refused instead of limited. The
            // negated test catches NaN too, while a rate that is not a number at all is ignored
            // and leaves the default.
            if (!(x >= 8000.0 && x <= 384000.0))
                throw Failure ("the song's render sample rate must be between 8000 and 384000 Hz");
            s.sampleRate = x;
        }
        s.nostalgia = amount (r, "nostalgia", s.nostalgia);
        s.space = amount (r, "space", s.space);
        s.warmth = amount (r, "warmth", s.warmth);
        s.echo = amount (r, "echo", s.echo);
        return s;
    }

    // Reads and checks the song and its settings first, so bad input fails before any rendering
    // starts. Only then does it look at the output folder and render.
    juce::var renderSong (const Args& args)
    {
        if (!args.has ("out") || args.option ("out").isEmpty())
            throw UsageError ("render needs --out DIR");
        auto json = readSongJson (args);
        // A song folder's "song.json" holds the song under "song".
        if (json["song"].getDynamicObject() != nullptr && json["parts"].isVoid())
        {
            const juce::var inner = json["song"]; // a copy: assigning the reference would free what it points into
            json = inner;
        }

        sv::song::Song song;
        const auto read = sv::song::file::readSong (json, song);
        if (read.failed())
            throw Failure (read.getErrorMessage().toStdString());
        // Read after the unwrapping above, so for a wrapped song the "render" object is looked up
        // inside the song and not beside it.
        const auto settings = settingsFrom (json);

        const auto folder = fileArg (args.option ("out"));
        // Refuses only a path that is already a file; a folder that does not exist yet is passed
        // on to the renderer.
        if (folder.existsAsFile())
            throw Failure (("not a folder: " + folder.getFullPathName()).toStdString());

        sv::song::Rendered rendered;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        bool ok = false;
        // Turns running out of memory into a plain message about the song's length. Other
        // exceptions pass through unchanged.
        try
        {
            ok = sv::song::renderSong (song, settings, folder, rendered, {}, {});
        }
        catch (const std::bad_alloc&)
        {
            throw Failure ("the song is too long to render in the memory available");
        }
        if (!ok)
            throw Failure (("couldn't render the song into " + folder.getFullPathName()).toStdString());
        // Time spent rendering, converted from milliseconds; the "seconds" field below is the
        // length of the mix instead.
        const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

        juce::Array<juce::var> stems, eq;
        for (const auto& s : rendered.stems)
            stems.add (s.getFullPathName());
        // Multiplying, rounding and dividing keeps three decimals, so 1.2346 becomes 1.235.
        for (const float g : rendered.matchEqDb)
            eq.add (std::round (g * 1000.0) / 1000.0);
        // The length is samples over rate, so 441000 at 44100 Hz is 10 seconds. It is 0 when the
        // renderer hands back no mix audio.
        const double length = rendered.mixAudio != nullptr ? rendered.mixAudio->getNumSamples() / settings.sampleRate : 0.0;
        return object ({ { "folder", folder.getFullPathName() },
                         { "stems", stems },
                         { "mix", rendered.mix.getFullPathName() },
                         { "midi", rendered.midi.getFullPathName() },
                         { "plan", rendered.plan.getFullPathName() },
                         { "sampleRate", settings.sampleRate },
                         { "seconds", length },
                         { "matchEqDb", eq },
                         { "matchGainDb", rendered.matchGainDb },
                         { "playbackMakeupDb", rendered.playbackMakeupDb },
                         { "renderSeconds", seconds } });
    }

    const Registration render ({
        { "render", "[--song FILE|-] --out DIR",
          "render a song into a folder: stems, full mix, MIDI file and plan (reads the song JSON from standard input without --song)",
          renderSong },
    });
} // namespace
} // namespace svtool

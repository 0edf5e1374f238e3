// svtool voice: the voice client against a running helper (or a fake one), one step at a time.

#include "AudioFiles.h"
#include "Svtool.h"

#include "services/VoiceClient.h"
#include "song/render/VoiceVariants.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace svtool
{
namespace
{
    // Makes a fresh client for one command. Without --connection it gets an empty File, which
    // leaves the choice of connection file to the client; an empty --connection is refused so that
    // it can't pass for that default.
    std::unique_ptr<sv::voice::Client> clientFor (const Args& args)
    {
        if (args.has ("connection") && args.option ("connection").isEmpty())
            throw UsageError ("--connection needs a file");
        return std::make_unique<sv::voice::Client> (args.has ("connection") ? fileArg (args.option ("connection")) : juce::File());
    }

    // Waits until done() holds; the client's thread is stopped before the snapshot is printed.
    juce::var finish (sv::voice::Client& client, std::function<bool()> done, int seconds, const char* what)
    {
        // A steady clock, so a change of the system time can't shorten or stretch the wait. The
        // deadline is looked at only after done() has failed, so work that ends just in time still
        // counts.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (seconds);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                throw Failure (std::string ("the voice client did not finish ") + what + " in time");
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        client.setPollWanted (false);
        client.stop();
        return sv::voice::toJson (client.copySnapshot());
    }

    juce::var status (const Args& args)
    {
        auto client = clientFor (args);
        // The client is new, so the first poll counted is the one asked for here.
        client->setPollWanted (true);
        return finish (
            *client, [&] { return client->pollsDone() > 0; }, 10, "its first poll");
    }

    // Queues one command and waits until it, and its poll when it has one, is done.
    juce::var runOne (const Args& args, std::function<void (sv::voice::Client&)> queue)
    {
        // queue is called here and not kept, so the callers' lambdas can capture their locals by
        // reference. Each call has its own client, so the first command counted as done is the one
        // just queued. The wait lasts at most 600 s.
        auto client = clientFor (args);
        queue (*client);
        return finish (
            *client, [&] { return client->commandsDone() > 0; }, 600, "the command");
    }

    // Fields the JSON does not name keep the defaults of Request, so a request file lists only
    // what it changes. Texts go through toString and numbers through double, whatever type the
    // JSON holds, and unknown keys are passed over.
    sv::voice::Client::Request requestFrom (const juce::var& json)
    {
        if (json.getDynamicObject() == nullptr)
            throw Failure ("the request file must hold a JSON object");
        sv::voice::Client::Request r;
        auto text = [&] (const char* key, juce::String& field)
        {
            if (json.hasProperty (key))
                field = json[key].toString();
        };
        auto number = [&] (const char* key, auto& field)
        {
            // field is a reference here, so the reference is stripped from its type to get the
            // plain number type to cast to.
            if (json.hasProperty (key))
                field = (std::remove_reference_t<decltype (field)>) (double) json[key];
        };
        text ("lyrics", r.lyrics);
        text ("style", r.style);
        text ("voice", r.voice);
        text ("key", r.key);
        text ("tag", r.tag);
        text ("layer", r.layer);
        number ("bpm", r.bpm);
        number ("tune", r.tune);
        // The whole-number fields share one path. loop_bars and loopBars fill the same field, and
        // as loopBars comes later it wins when both are there.
        for (auto [key, field] : { std::pair{ "takes", &r.takes },
                                   { "results", &r.results },
                                   { "runs", &r.runs },
                                   { "loop_bars", &r.loopBars },
                                   { "loopBars", &r.loopBars } })
            if (json.hasProperty (key))
            {
                // Converting a double that doesn't fit an int is undefined in C++, so the value is
                // clamped first and a non-finite one becomes 0. The cast cuts the fraction: 2.9
                // gives 2, while 5000000 is clamped to 1000000.
                const double d = json[key];
                *field = std::isfinite (d) ? (int) std::clamp (d, -1.0e6, 1.0e6) : 0;
            }
        if (json.hasProperty ("clean"))
            r.clean = json["clean"];
        if (json.hasProperty ("consent"))
            r.consent = json["consent"];
        if (json.hasProperty ("quick"))
            r.quick = json["quick"];
        if (json.hasProperty ("section"))
        {
            const auto section = fileArg (json["section"].toString());
            // The request takes a callable here, not a file. section is captured by value because
            // the callable outlives this function.
            r.sectionAudio = [section] { return section; };
        }
        if (json.hasProperty ("take"))
            r.take = fileArg (json["take"].toString());
        if (json.hasProperty ("melodies"))
        {
            const auto melodies = json["melodies"];
            r.melodies = [melodies] { return melodies; };
        }
        return r;
    }

    juce::var create (const Args& args)
    {
        if (!args.has ("request"))
            throw UsageError ("--request FILE.json is needed");
        // The file is read and converted before runOne makes a client, so a bad request fails
        // without reaching the helper.
        auto request = requestFrom (readJsonFile (fileArg (args.option ("request"))));
        return runOne (args, [&] (sv::voice::Client& c) { c.create (std::move (request)); });
    }

    juce::var cancel (const Args& args)
    {
        const auto id = args.at (0);
        // A malformed id is refused before a client exists, so nothing is queued for it.
        if (!sv::voice::validJobId (id))
            throw UsageError ("a job id is 12 characters of 0-9 and a-f");
        return runOne (args, [&] (sv::voice::Client& c) { c.cancel (id); });
    }

    juce::var addVoice (const Args& args)
    {
        const auto recording = fileArg (args.at (0));
        return runOne (args, [&] (sv::voice::Client& c) { c.addVoice (recording); });
    }

    juce::var fetch (const Args& args)
    {
        const auto id = args.at (0);
        const auto version = args.at (1);
        const auto target = fileArg (args.at (2));
        if (!sv::voice::validJobId (id))
            throw UsageError ("a job id is 12 characters of 0-9 and a-f");
        // The length test is needed beside containsOnly, which "12" would pass; 0 is refused
        // because it is not in the set.
        if (!(version.containsOnly ("123456789") && version.length() == 1))
            throw UsageError ("the version is 1 to 9");
        return runOne (args, [&] (sv::voice::Client& c) { c.fetch (id, version.getIntValue(), target); });
    }

    // The voice cards' maker without the helper: the recording's mono voice and its five variants.
    juce::var variants (const Args& args)
    {
        const auto recording = fileArg (args.at (0));
        if (!args.has ("out") || args.option ("out").isEmpty())
            throw UsageError ("--out DIR is needed");
        const auto made = sv::song::variants::makeFiles (recording, fileArg (args.option ("out")));
        // An unreadable recording and a folder that took no file are told apart, as they need
        // different remedies. A partial set is not an error here: whatever was written gets
        // listed.
        if (!made.read)
            throw Failure ("can't read " + recording.getFullPathName().toStdString());
        if (made.files.empty())
            throw Failure ("no voice could be written into " + args.option ("out").toStdString());
        juce::Array<juce::var> written;
        for (const auto& file : made.files)
        {
            // Format and levels come from reading each file back, so they show what reached the
            // disk.
            const auto info = sv::audioin::info (file);
            auto entry = levels (sv::audioin::read (file, sv::audioin::Layout::everyChannel, 60.0).buffer);
            entry.getDynamicObject()->setProperty ("file", file.getFullPathName());
            entry.getDynamicObject()->setProperty ("rate", info.sampleRate);
            entry.getDynamicObject()->setProperty ("channels", info.channels);
            entry.getDynamicObject()->setProperty ("bits", info.bitsPerSample);
            written.add (entry);
        }
        return object ({ { "base", made.base }, { "files", written } });
    }

    const Registration voiceCommands ({
        { "voice status", "[--connection FILE]",
          "poll the voice helper once (its connection file: FILE, else SV_VOICE_HELPER_FILE) and print the client's snapshot", status },
        { "voice create", "--request FILE.json [--connection FILE]",
          "start a job: the request's keys, with \"section\" and \"take\" paths and a \"melodies\" value; prints the snapshot", create },
        { "voice cancel", "ID [--connection FILE]", "ask the helper to stop a job; prints the snapshot", cancel },
        { "voice add-voice", "FILE [--connection FILE]", "turn a recording into a voice (its first 30 s); prints the snapshot", addVoice },
        { "voice fetch", "ID N OUT.wav [--connection FILE]", "download version N of a job into OUT.wav; prints the snapshot", fetch },
        { "voice variants", "FILE --out DIR",
          "make the recording's mono voice and its five variants (its first 30 s) into DIR; prints each file written", variants },
    });
} // namespace
} // namespace svtool

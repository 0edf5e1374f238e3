// svtool voice: the voice client against a running helper (or a fake one), one step at a time.

#include "Svtool.h"

#include "services/VoiceClient.h"

#include <chrono>
#include <thread>

namespace svtool
{
namespace
{
    std::unique_ptr<sv::voice::Client> clientFor (const Args& args)
    {
        if (args.has ("connection") && args.option ("connection").isEmpty())
            throw UsageError ("--connection needs a file");
        return std::make_unique<sv::voice::Client> (args.has ("connection") ? fileArg (args.option ("connection")) : juce::File());
    }

    // Waits until done() holds; the client's thread is stopped before the snapshot is printed.
    juce::var finish (sv::voice::Client& client, std::function<bool()> done, int seconds, const char* what)
    {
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
        client->setPollWanted (true);
        return finish (
            *client, [&] { return client->pollsDone() > 0; }, 10, "its first poll");
    }

    const Registration voiceCommands ({
        { "voice status", "[--connection FILE]",
          "poll the voice helper once (its connection file: FILE, else SV_VOICE_HELPER_FILE) and print the client's snapshot", status },
    });
} // namespace
} // namespace svtool

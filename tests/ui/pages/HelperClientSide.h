#pragma once

// A real voice client on the tests' fake helper, for a page fixture to take in beside its own base: the
// fixture adds the helper's routes, then connects; its TearDown stops the client.

#include "services/VoiceClient.h"
#include "support/FakeHttpServer.h"

#include <memory>

namespace svtest
{
struct HelperClientSide
{
    NoProxyEnvironment noProxy;
    FakeHttpServer helper;
    juce::File connection = juce::File::createTempFile ("voice-helper.json");
    std::unique_ptr<sv::voice::Client> client;

    /** The connection file naming the fake helper's port and token, and a client reading it. */
    void connectClient (const juce::String& token)
    {
        connection.replaceWithText ("{ \"port\": " + juce::String (helper.port()) + ", \"token\": \"" + token + "\" }");
        client = std::make_unique<sv::voice::Client> (connection);
    }
    void stopClient()
    {
        if (client != nullptr)
            client->stop();
        connection.deleteFile();
    }
};
} // namespace svtest

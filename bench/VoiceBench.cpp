// The voice client against the fake HTTP server on 127.0.0.1: a poll with full lists, the snapshot copy
// the pages make 30 times a second.

#include "services/VoiceClient.h"

#include "support/FakeHttpServer.h"

#include <benchmark/benchmark.h>

namespace
{
using svtest::FakeHttpServer;
using svtest::FakeReply;

struct Helper
{
    svtest::NoProxyEnvironment noProxy;
    FakeHttpServer server;
    juce::File dir = juce::File::createTempFile ("servicesbench");
    juce::File connection;

    Helper()
    {
        dir.createDirectory();
        connection = dir.getChildFile ("voice-helper.json");
        connection.replaceWithText ("{ \"port\": " + juce::String (server.port()) + ", \"token\": \"bench-token\" }");
        server.on ("/api/upload", FakeReply::text (R"({ "name": "up.wav" })"));
    }
    ~Helper() { dir.deleteRecursively(); }

    void fullLists()
    {
        juce::StringArray voices, tracks, jobs;
        for (int i = 0; i < 200; ++i)
            voices.add ("\"voice number " + juce::String (i) + "\"");
        for (int i = 0; i < 500; ++i)
            tracks.add ("\"track number " + juce::String (i) + "\"");
        for (int j = 0; j < 20; ++j)
        {
            const auto id = juce::String::toHexString (0x100000000000LL + j).substring (0, 12);
            juce::StringArray results;
            for (int n = 1; n <= 9; ++n)
                results.add ("{ \"n\": " + juce::String (n) + ", \"vocal\": \"/audio/" + id + "/vocal_" + juce::String (n) +
                             ".wav\", \"words\": 90, \"key\": 80, \"heard\": \"the words that were heard in this version\" }");
            jobs.add ("{ \"id\": \"" + id +
                      "\", \"state\": \"done\", \"stage\": \"mix\", \"title\": \"Verse\", \"opts\": { \"guide\": \"g\" }, " +
                      "\"results\": [" + results.joinIntoString (",") + "] }");
        }
        server.on ("/api/options", FakeReply::text (("{ \"voices\": [" + voices.joinIntoString (",") + "], \"tracks\": [" +
                                                     tracks.joinIntoString (",") + "], \"stages\": [ [ \"sing\", \"Singing\" ] ] }")
                                                        .toStdString()));
        server.on ("/api/jobs", FakeReply::text (("[" + jobs.joinIntoString (",") + "]").toStdString()));
    }
};

void BM_VoicePollFullLists (benchmark::State& state)
{
    Helper helper;
    helper.fullLists();
    sv::voice::Client client (helper.connection);
    for (auto _ : state)
        client.poll();
    state.counters["jobs"] = (double) client.copySnapshot().jobs.size();
}
BENCHMARK (BM_VoicePollFullLists)->Unit (benchmark::kMillisecond);

void BM_VoiceSnapshotCopy (benchmark::State& state)
{
    Helper helper;
    helper.fullLists();
    sv::voice::Client client (helper.connection);
    client.poll();
    for (auto _ : state)
        benchmark::DoNotOptimize (client.copySnapshot());
}
BENCHMARK (BM_VoiceSnapshotCopy)->Unit (benchmark::kMicrosecond);

} // namespace

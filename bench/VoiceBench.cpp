// The voice client against the fake HTTP server on 127.0.0.1: a poll with full lists, the snapshot copy
// the pages make 30 times a second, adding a voice, and large fetches and uploads. Memory figures are
// the growth of the process's peak resident size: run one benchmark at a time for them.

#include "services/VoiceClient.h"

#include "support/FakeHttpServer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <thread>

namespace
{
using svtest::FakeHttpServer;
using svtest::FakeReply;

// Runs the voice client against a local fake server and times polling, snapshot copies, adding a
// voice, a fetch and an upload. Helper starts the server and writes the connection file that each
// Client is built from, so it must exist before the client and outlive it. Adding and fetching are
// queued, so those loops wait until the client's count of finished commands catches up with their
// own. The fetch and upload runs also report how far the process's peak memory rose.
double peakResidentMiB()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so this is MiB. It is a high-water mark that never falls,
    // which is why callers subtract an earlier reading.
    return (double) usage.ru_maxrss / 1024.0;
}

struct Helper
{
    // Declared first, so it is in effect before the server starts and until after the server is
    // gone.
    svtest::NoProxyEnvironment noProxy;
    FakeHttpServer server;
    juce::File dir = juce::File::createTempFile ("servicesbench");
    juce::File connection;

    Helper()
    {
        // createTempFile only picks an unused name; the directory has to be made before the
        // connection file can be written into it.
        dir.createDirectory();
        connection = dir.getChildFile ("voice-helper.json");
        // The port is known only once the server runs, so the file is written here in the
        // constructor body.
        connection.replaceWithText ("{ \"port\": " + juce::String (server.port()) + ", \"token\": \"bench-token\" }");
        server.on ("/api/upload", FakeReply::text (R"({ "name": "up.wav" })"));
    }
    ~Helper() { dir.deleteRecursively(); }

    // Sets the replies for a heavy poll: 200 voices, 500 tracks and 20 jobs with 9 results each,
    // 180 results in all. Call it before polling.
    void fullLists()
    {
        juce::StringArray voices, tracks, jobs;
        for (int i = 0; i < 200; ++i)
            voices.add ("\"voice number " + juce::String (i) + "\"");
        for (int i = 0; i < 500; ++i)
            tracks.add ("\"track number " + juce::String (i) + "\"");
        for (int j = 0; j < 20; ++j)
        {
            // The base has 12 hex digits, so every id is 12 characters long and unique: job 10
            // gets 10000000000a.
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

// Checks every 200 microseconds and has no time limit, so the condition must come true in the end.
// The interval can add that much to a measured pass.
void waitFor (const std::function<bool()>& done)
{
    while (!done())
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

void BM_VoicePollFullLists (benchmark::State& state)
{
    Helper helper;
    helper.fullLists();
    sv::voice::Client client (helper.connection);
    for (auto _ : state)
        client.poll();
    // Shows that the lists were really parsed: 20 when every job arrived.
    state.counters["jobs"] = (double) client.copySnapshot().jobs.size();
}
BENCHMARK (BM_VoicePollFullLists)->Unit (benchmark::kMillisecond);

void BM_VoiceSnapshotCopy (benchmark::State& state)
{
    Helper helper;
    helper.fullLists();
    sv::voice::Client client (helper.connection);
    // One poll fills the snapshot first; without it the loop would copy empty lists.
    client.poll();
    for (auto _ : state)
        benchmark::DoNotOptimize (client.copySnapshot());
}
BENCHMARK (BM_VoiceSnapshotCopy)->Unit (benchmark::kMicrosecond);

void BM_VoiceAddVoiceTwoMinutes (benchmark::State& state)
{
    Helper helper;
    auto flac = helper.dir.getChildFile ("two minutes.flac");
    {
        // The writer takes over the released stream. The inner scope destroys it, which completes
        // the FLAC file before the client reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::FlacAudioFormat().createWriterFor (flac.createOutputStream().release(), 48000.0, 2, 16, {}, 0));
        juce::AudioBuffer<float> block (2, 48000);
        for (int i = 0; i < 48000; ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, 0.3f * std::sin ((float) i * (0.01f + 0.005f * (float) c)));
        // The same one-second block 120 times gives two minutes while holding only one second in
        // memory.
        for (int s = 0; s < 120; ++s)
            writer->writeFromAudioSampleBuffer (block, 0, 48000);
    }
    sv::voice::Client client (helper.connection);
    int done = 0;
    for (auto _ : state)
    {
        client.addVoice (flac);
        // The client is new, so its count starts level with done and each pass waits for its own
        // command.
        ++done;
        waitFor ([&] { return client.commandsDone() >= done; });
    }
}
BENCHMARK (BM_VoiceAddVoiceTwoMinutes)->Unit (benchmark::kMillisecond);

void BM_VoiceFetch100MB (benchmark::State& state)
{
    Helper helper;
    auto reply = FakeReply::text ("RIFF");
    // 100 << 20 is 104857600 bytes.
    reply.fillTo = 100 << 20;
    helper.server.on ("/audio/0123456789ab/vocal_1.wav", reply);
    sv::voice::Client client (helper.connection);
    const auto target = helper.dir.getChildFile ("fetched/vocal_1.wav");
    const double before = peakResidentMiB();
    int done = 0;
    for (auto _ : state)
    {
        client.fetch ("0123456789ab", 1, target);
        ++done;
        waitFor ([&] { return client.commandsDone() >= done; });
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (100 << 20));
    state.counters["peakGrowthMiB"] = peakResidentMiB() - before;
    // 1 only if the file on disk has the full size, so a failed or short fetch shows up as 0.
    state.counters["saved"] = target.getSize() == (100 << 20) ? 1 : 0;
}
BENCHMARK (BM_VoiceFetch100MB)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_VoiceUpload300MB (benchmark::State& state)
{
    Helper helper;
    auto big = helper.dir.getChildFile ("big.wav");
    {
        juce::FileOutputStream out (big);
        out.write ("RIFF", 4);
        // Seeking to the last byte and writing it gives a file of 314572800 bytes (300 MiB)
        // without building the content in memory.
        out.setPosition (314572800 - 1);
        out.writeByte (0);
    }
    sv::voice::Client client (helper.connection);
    const double before = peakResidentMiB();
    for (auto _ : state)
    {
        client.readConnection();
        juce::String error;
        // upload hands back its result directly, so no wait is needed here.
        benchmark::DoNotOptimize (client.upload (big, "voice", error));
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * 314572800);
    state.counters["peakGrowthMiB"] = peakResidentMiB() - before;
}
BENCHMARK (BM_VoiceUpload300MB)->Unit (benchmark::kMillisecond)->Iterations (2);
} // namespace

#pragma once

// The voice helper's client: one background thread that performs queued commands oldest first, polls
// the helper while somebody follows it, and publishes everything in one Snapshot. The helper is found
// afresh before every command and poll through its connection file, and reached on 127.0.0.1 only.

#include "services/VoiceSnapshot.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace sv::voice
{
/** The helper's text as it may be shown: control characters and direction marks made spaces,
    trimmed and cut to maxLength characters. Any thread. */
juce::String shownText (const juce::String& text, int maxLength);

/** True for exactly 12 characters of "0123456789abcdef". */
bool validJobId (const juce::String& id);

class Client : public juce::Thread
{
public:
    /** What a create sends. */
    struct Request
    {
        juce::String lyrics; // first 4000 characters sent
        juce::String style;  // first 300
        juce::String voice;
        juce::String key;
        double bpm = 120.0; // rounded, halves to even, then 50-220
        int takes = 4;      // 1-8
        int results = 2;    // 1-3
        int runs = 3;       // 0-8
        float tune = 0.95f; // 0-1
        bool clean = true;
        bool consent = false;
        std::function<juce::File()> sectionAudio; // the song section to upload as "track"
        juce::String tag;                         // not sent: kept against the new job's id
        juce::File take;                          // a sung guide, uploaded as "guide" when set
        std::function<juce::var()> melodies;      // a JSON array sent as "melodies" when set
        juce::String layer;                       // sent only when not empty
        bool quick = false;                       // sent only when set
        int loopBars = 0;                         // sent only above 0
    };

    /** One queued command: kind 0 create, 1 cancel, 2 add a voice, 3 fetch; any other only polls. */
    struct Cmd
    {
        int kind = -1;
        Request request;
        juce::String jobId;
        juce::File recording;
        int version = 0;
        juce::File target;
    };

    /** connectionFile: where the helper's "voice-helper.json" is read; empty for the usual place
        (SV_VOICE_HELPER_FILE, else the platform's folder). The thread starts when first needed. */
    explicit Client (juce::File connectionFile = {});
    ~Client() override;

    /** The queueing operations: each pushes one command and wakes the thread, never waiting longer
        than the push. cancel and fetch drop an invalid job id, fetch a version outside 1-9. Message thread. */
    void create (Request request);
    void cancel (const juce::String& jobId);
    void addVoice (const juce::File& recording);
    void fetch (const juce::String& jobId, int version, const juce::File& target);

    /** Pages set this while they follow the helper; it starts and wakes the thread. Message thread. */
    void setPollWanted (bool wanted);
    /** A copy of the published state. Any thread. */
    Snapshot copySnapshot() const;

    /** Asks the thread to exit, wakes it and waits up to 8 s; true when it ended in time. */
    bool stop();

    /** Polls made and commands handled so far (each command's own poll included). Any thread. */
    int pollsDone() const { return polls.load(); }
    int commandsDone() const { return handled.load(); }

    // Guards snapshot and queue; held only for copies, pushes and pops.
    mutable std::mutex lock;
    Snapshot snapshot;
    std::deque<Cmd> queue;
    std::map<juce::String, juce::String> jobVoices; // job id -> the voice its create asked for
    std::set<juce::String> layerJobs;               // jobs whose create named a layer
    std::atomic<bool> pollWanted{ false };
    std::atomic<bool> jobsPending{ false };

    // The client thread's own steps.
    void say (const juce::String& text, bool isError);
    void setSending (bool on);
    void setStatus (const juce::String& text);

    bool readConnection();
    juce::URL url (const juce::String& path) const;
    /** One request to the helper; status 0 when nothing answered. A body makes it a POST. */
    juce::String call (const juce::String& path, const juce::MemoryBlock* body, const juce::String& contentType, int& status,
                       int timeoutMs);
    juce::var callJson (const juce::String& path, const juce::var* body, int& status);
    static juce::String errorOf (const juce::var& reply, int status);
    /** The helper's name for the uploaded file; empty with error set on failure. */
    juce::String upload (const juce::File& file, const juce::String& kind, juce::String& error);
    void poll();
    void handle (Cmd& cmd);

    void run() override;

private:
    void startIfNeeded();
    void push (Cmd cmd);
    void runCreate (Request& request);
    void runCancel (const juce::String& jobId);
    void runAddVoice (const juce::File& recording);
    void runFetch (const juce::String& jobId, int version, const juce::File& target);
    juce::File connectionFilePlace() const;

    const juce::File connectionFile;
    int port = 0;       // client thread only
    juce::String token; // client thread only; sent in "X-Token" and nowhere else
    std::atomic<int> polls{ 0 }, handled{ 0 };
};
} // namespace sv::voice

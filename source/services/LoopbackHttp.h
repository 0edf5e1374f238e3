#pragma once

// A small HTTP/1.1 client for the local voice helper: 127.0.0.1 only, straight over a socket, so no
// proxy, no name lookup and no redirect ever sees the request. Every wait is sliced into steps of at
// most 100 ms that check the calling thread's exit request.

#include <juce_core/juce_core.h>

#include <functional>

namespace sv::voice
{
struct LoopbackRequest
{
    int port = 0;
    juce::String method = "GET";
    juce::String path;    // with its query, already encoded
    juce::String headers; // extra header lines, each ending in "\r\n"
    const void* body = nullptr;
    size_t bodySize = 0;  // sent with a Content-Length when body is set
    int timeoutMs = 4000; // the longest time without a byte moving either way
    int deadlineMs = 0;   // the longest the whole call may take, however the bytes trickle; 0: none
    juce::int64 maxBody = 2097152;
    /** Called with the status once the reply's headers are in; false leaves the body unread. */
    std::function<bool (int status)> beforeBody;
};

struct LoopbackReply
{
    int status = 0;            // 0: nothing answered, time-out, or stopped before the status line
    juce::int64 bodyBytes = 0; // written to the output
    bool complete = false;     // the body ended as announced (length, last chunk or close) within maxBody
};

/** Sends the request and writes at most maxBody bytes of the reply's body to out, in pieces of up to
    8192 bytes. Any thread; stops early when the calling juce::Thread is asked to exit. */
LoopbackReply loopbackCall (const LoopbackRequest& request, juce::OutputStream& out);
} // namespace sv::voice

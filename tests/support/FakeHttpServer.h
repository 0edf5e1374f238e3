#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the service clients' tests: replies are scripted per path,
// and every request's line, headers and body are recorded. One thread accepts; each connection gets a
// thread of its own, so a reply that stalls never holds up another.

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace svtest
{
struct FakeRequest
{
    juce::String method;
    juce::String target;           // as sent: path and query
    juce::String path;             // the target up to "?"
    juce::StringPairArray headers; // names as sent; look-ups ignore case
    juce::MemoryBlock body;        // at most FakeHttpServer::keptBodyBytes of it
    int64_t bodySize = 0;          // every byte the client sent as its body

    /** The query value of name, percent-decoded ("+" stays a plus); empty when absent. */
    juce::String query (const juce::String& name) const;
    /** The query's keys in the order sent. */
    juce::StringArray queryKeys() const;
    juce::String bodyText() const { return body.toString(); }
};

struct FakeReply
{
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers; // besides the length and "Connection: close"
    std::string contentType = "application/json";
    int delayMs = 0;             // silence before the first byte of the reply
    bool neverAnswer = false;    // keep the connection open and say nothing until the server stops
    bool chunked = false;        // send the body with chunked transfer coding
    bool noLength = false;       // no length: the body ends when the connection closes
    int64_t fillTo = 0;          // after body, zero bytes up to this many in all (sent as they go, not held)
    int bytesPerSlice = 0;       // with sliceMs: send the body this many bytes at a time...
    int sliceMs = 0;             // ...with this pause between pieces
    int64_t stallAfter = -1;     // stop sending after this many body bytes and hold the connection open
    int64_t announceLength = -1; // a Content-Length other than the real one (a body cut short)

    static FakeReply json (const juce::var& value, int status = 200);
    static FakeReply text (std::string body, int status = 200);
    static FakeReply redirect (const juce::String& location, int status = 302);
};

class FakeHttpServer
{
public:
    using Handler = std::function<FakeReply (const FakeRequest&)>;

    FakeHttpServer();
    ~FakeHttpServer();

    int port() const { return boundPort; }
    /** "http://127.0.0.1:PORT" */
    juce::String base() const;

    /** Replies to every request for path (the target up to "?") with reply, or with what handler makes.
        Paths without a reply get 404. */
    void on (const juce::String& path, FakeReply reply);
    void on (const juce::String& path, Handler handler);
    /** Requests for path are recorded when their headers are in; then no byte of their body is read and
        nothing is answered (a helper that stalls an upload). */
    void stallBodies (const juce::String& path);

    std::vector<FakeRequest> requests() const;
    /** The requests for path so far. */
    std::vector<FakeRequest> requestsFor (const juce::String& path) const;
    int connections() const { return accepted.load(); }

    /** Waits up to timeoutMs for n requests in all; true when they came. */
    bool waitForRequests (size_t n, int timeoutMs) const;

    static constexpr int64_t keptBodyBytes = 4 << 20;

private:
    void acceptLoop();
    void serve (int fd);
    Handler handlerFor (const juce::String& path) const;
    bool sendAll (int fd, const char* data, size_t size);
    bool pause (int ms) const;

    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping{ false };
    std::atomic<int> accepted{ 0 };
    mutable std::mutex lock;
    std::map<juce::String, Handler> handlers;
    juce::StringArray stalledPaths;
    std::vector<FakeRequest> seen;
    std::vector<int> openSockets;
    std::vector<std::thread> workers;
    std::thread acceptor;
};

/** Clears the proxy variables for a test's life and puts them back after: libcurl sends even 127.0.0.1
    requests to a proxy named there. */
class NoProxyEnvironment
{
public:
    NoProxyEnvironment();
    ~NoProxyEnvironment();

    static const std::vector<const char*>& names();

private:
    std::vector<std::pair<std::string, std::string>> saved;
};
} // namespace svtest

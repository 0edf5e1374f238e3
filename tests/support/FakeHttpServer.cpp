// The fake HTTP server: plain POSIX sockets, since the tests run on Linux only. Writes use MSG_NOSIGNAL
// so a client that hangs up mid-reply never raises SIGPIPE in the test program.

#include "support/FakeHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace svtest
{
namespace
{
    // Works on UTF-8 bytes, so a character escaped as several bytes, such as "%C3%A9", is put
    // together again when the stream is read as UTF-8.
    juce::String decodeQueryValue (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        auto utf8 = text.toStdString();
        for (size_t i = 0; i < utf8.size(); ++i)
        {
            // Two characters must follow the percent sign. A cut-off "%4" or a non-hex "%zz" is
            // copied as it stands.
            if (utf8[i] == '%' && i + 2 < utf8.size())
            {
                const auto hex = juce::String (utf8.substr (i + 1, 2));
                if (hex.containsOnly ("0123456789abcdefABCDEF"))
                {
                    out.writeByte ((char) hex.getHexValue32());
                    i += 2;
                    continue;
                }
            }
            out.writeByte (utf8[i]);
        }
        return out.toUTF8();
    }

    // Splits before any decoding, so an escaped "%26" inside a value is not taken for a separator.
    juce::StringArray queryPairs (const juce::String& target)
    {
        if (!target.contains ("?"))
            return {};
        return juce::StringArray::fromTokens (target.fromFirstOccurrenceOf ("?", false, false), "&", "");
    }

    std::string statusText (int status)
    {
        switch (status)
        {
            case 200:
                return "OK";
            case 301:
                return "Moved Permanently";
            case 302:
                return "Found";
            case 404:
                return "Not Found";
            case 500:
                return "Internal Server Error";
            default:
                return "Status";
        }
    }
} // namespace

// The first pair with a matching key wins. A key without "=" gives an empty value, the same answer
// as an absent key.
juce::String FakeRequest::query (const juce::String& name) const
{
    for (auto& pair : queryPairs (target))
        if (decodeQueryValue (pair.upToFirstOccurrenceOf ("=", false, false)) == name)
            return decodeQueryValue (pair.fromFirstOccurrenceOf ("=", false, false));
    return {};
}

juce::StringArray FakeRequest::queryKeys() const
{
    juce::StringArray keys;
    for (auto& pair : queryPairs (target))
        keys.add (decodeQueryValue (pair.upToFirstOccurrenceOf ("=", false, false)));
    return keys;
}

FakeReply FakeReply::json (const juce::var& value, int status)
{
    return text (juce::JSON::toString (value, true).toStdString(), status);
}

// contentType keeps its default, application/json, which json() relies on; a test that needs
// another type must set it on the returned reply.
FakeReply FakeReply::text (std::string body, int status)
{
    FakeReply r;
    r.status = status;
    r.body = std::move (body);
    return r;
}

FakeReply FakeReply::redirect (const juce::String& location, int status)
{
    FakeReply r;
    r.status = status;
    r.headers.emplace_back ("Location", location.toStdString());
    r.contentType = "text/plain";
    return r;
}

// If bind or listen fails, listener is -1, the port stays 0 and no acceptor starts; the destructor
// copes with that state.
FakeHttpServer::FakeHttpServer()
{
    listener = ::socket (AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, so parallel tests don't collide. getsockname below
    // reads back which it was.
    address.sin_port = 0;
    if (::bind (listener, (sockaddr*) &address, sizeof (address)) != 0 || ::listen (listener, 64) != 0)
    {
        ::close (listener);
        listener = -1;
        return;
    }
    socklen_t length = sizeof (address);
    ::getsockname (listener, (sockaddr*) &address, &length);
    boundPort = ntohs (address.sin_port);
    acceptor = std::thread ([this] { acceptLoop(); });
}

// The order matters: raise the flag, join the acceptor so that no more workers are added, wake the
// open connections, join the workers, and close the listener once nobody polls it.
FakeHttpServer::~FakeHttpServer()
{
    stopping = true;
    if (acceptor.joinable())
        acceptor.join();
    {
        std::lock_guard<std::mutex> guard (lock);
        for (auto fd : openSockets)
            ::shutdown (fd, SHUT_RDWR);
    }
    // Joined without the lock, because each worker takes it in its Closer on the way out; holding
    // it here would deadlock.
    for (auto& w : workers)
        w.join();
    if (listener >= 0)
        ::close (listener);
}

juce::String FakeHttpServer::base() const
{
    return "http://127.0.0.1:" + juce::String (boundPort);
}

void FakeHttpServer::on (const juce::String& path, FakeReply reply)
{
    on (path, [reply] (const FakeRequest&) { return reply; });
}

// A later call for the same path replaces the handler, even while the server is running.
void FakeHttpServer::on (const juce::String& path, Handler handler)
{
    std::lock_guard<std::mutex> guard (lock);
    handlers[path] = std::move (handler);
}

void FakeHttpServer::stallBodies (const juce::String& path)
{
    std::lock_guard<std::mutex> guard (lock);
    stalledPaths.addIfNotAlreadyThere (path);
}

std::vector<FakeRequest> FakeHttpServer::requests() const
{
    std::lock_guard<std::mutex> guard (lock);
    return seen;
}

// Filters the copy that requests() returns, so the lock is not held during the search.
std::vector<FakeRequest> FakeHttpServer::requestsFor (const juce::String& path) const
{
    std::vector<FakeRequest> matching;
    for (auto& r : requests())
        if (r.path == path)
            matching.push_back (r);
    return matching;
}

// Counts requests for all paths together, stalled ones included. The count is tested before the
// clock, so requests already in succeed even with a timeout of 0.
bool FakeHttpServer::waitForRequests (size_t n, int timeoutMs) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (requests().size() < n)
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

// Returns a copy, so the handler runs after the lock is released and may itself call on() or
// requests() without deadlock.
FakeHttpServer::Handler FakeHttpServer::handlerFor (const juce::String& path) const
{
    std::lock_guard<std::mutex> guard (lock);
    if (auto found = handlers.find (path); found != handlers.end())
        return found->second;
    return [] (const FakeRequest&) { return FakeReply::text ("not here", 404); };
}

// Sleeps in steps of at most 5 ms to notice a stop soon. True means the full time passed with the
// server still running, so callers give up on false.
bool FakeHttpServer::pause (int ms) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
    while (std::chrono::steady_clock::now() < end)
    {
        if (stopping)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (std::min (ms, 5)));
    }
    return !stopping;
}

// Polls for 20 ms at a time so that a client which stops reading does not hide the stopping flag.
// One send may take only part of the data, hence the loop.
bool FakeHttpServer::sendAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        if (stopping)
            return false;
        pollfd p{ fd, POLLOUT, 0 };
        if (::poll (&p, 1, 20) <= 0)
            continue;
        const auto sent = ::send (fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= (size_t) sent;
    }
    return true;
}

void FakeHttpServer::acceptLoop()
{
    while (!stopping)
    {
        pollfd p{ listener, POLLIN, 0 };
        if (::poll (&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept (listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++accepted;
        // The socket is listed under the same lock that covers starting its worker, so the
        // worker's Closer can't look for it before it is there.
        std::lock_guard<std::mutex> guard (lock);
        openSockets.push_back (fd);
        workers.emplace_back ([this, fd] { serve (fd); });
    }
}

// Handles one request per connection: headers, stall check, body, recording, handler, then the
// reply. Every way out goes through Closer.
void FakeHttpServer::serve (int fd)
{
    // Unlists and closes the socket under one lock. Otherwise the system could reuse the number
    // for a new connection while the old entry still stood, and the destructor would shut down the
    // wrong one.
    struct Closer
    {
        FakeHttpServer& server;
        int fd;
        ~Closer()
        {
            std::lock_guard<std::mutex> guard (server.lock);
            server.openSockets.erase (std::remove (server.openSockets.begin(), server.openSockets.end(), fd), server.openSockets.end());
            ::close (fd);
        }
    } closer{ *this, fd };

    // Reads until the predicate holds, the peer closes or the server stops.
    std::string in;
    // A successful call appends the bytes of one recv, so callers loop until they have enough.
    // False means that the peer closed, the read failed or the server is stopping.
    auto readMore = [&]() -> bool
    {
        char buffer[65536];
        while (!stopping)
        {
            pollfd p{ fd, POLLIN, 0 };
            if (::poll (&p, 1, 20) <= 0)
                continue;
            const auto got = ::recv (fd, buffer, sizeof (buffer), 0);
            if (got <= 0)
                return false;
            in.append (buffer, (size_t) got);
            return true;
        }
        return false;
    };

    // The blank line may arrive split over several reads, so the whole text is searched again
    // after each one.
    size_t headerEnd;
    while ((headerEnd = in.find ("\r\n\r\n")) == std::string::npos)
        if (!readMore())
            return;

    FakeRequest request;
    auto lines = juce::StringArray::fromLines (juce::String (in.substr (0, headerEnd)));
    // Missing tokens come back as empty strings, so a malformed request line ends up with an empty
    // path and the 404 handler.
    auto requestLine = juce::StringArray::fromTokens (lines[0], " ", "");
    request.method = requestLine[0];
    request.target = requestLine[1];
    request.path = request.target.upToFirstOccurrenceOf ("?", false, false);
    for (int i = 1; i < lines.size(); ++i)
        if (lines[i].contains (":"))
            request.headers.set (lines[i].upToFirstOccurrenceOf (":", false, false).trim(),
                                 lines[i].fromFirstOccurrenceOf (":", false, false).trim());
    // Drops the headers and the four bytes of the blank line. What remains is the start of the
    // body, which often comes in the same read.
    in.erase (0, headerEnd + 4);

    // Decided before the body is read, since a stalled path must leave the upload unread.
    bool stall;
    {
        std::lock_guard<std::mutex> guard (lock);
        stall = stalledPaths.contains (request.path);
    }
    if (stall)
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            seen.push_back (request);
        }
        while (pause (20))
        {
        }
        return;
    }

    // Without a Content-Length the body counts as empty.
    const auto length = request.headers.getValue ("Content-Length", "0").getLargeIntValue();
    // bodySize holds the bytes already dropped and in those still waiting, so their sum is the
    // progress so far. If the client closes early, the request is still recorded, with the smaller
    // size.
    while (request.bodySize + (int64_t) in.size() < length)
    {
        if ((int64_t) in.size() > keptBodyBytes)
        {
            // Counted, not kept: a large upload would otherwise sit in the test's memory.
            request.bodySize += (int64_t) in.size();
            in.clear();
        }
        if (!readMore())
            break;
    }
    request.bodySize += (int64_t) in.size();
    // The body is kept whole or not at all: a drop happens only above keptBodyBytes, so a total
    // within that limit means in still has every byte. A 10 MiB upload leaves body empty and
    // bodySize at 10 MiB.
    if (request.bodySize <= keptBodyBytes)
        request.body.append (in.data(), in.size());
    {
        // Recorded before the handler runs, so waitForRequests sees requests whose reply is
        // delayed or withheld.
        std::lock_guard<std::mutex> guard (lock);
        seen.push_back (request);
    }

    const auto reply = handlerFor (request.path) (request);
    if (reply.neverAnswer)
    {
        while (pause (20))
        {
        }
        return;
    }
    if (reply.delayMs > 0 && !pause (reply.delayMs))
        return;

    // A 5-byte body with fillTo 100 gives 100, of which 95 are zeros; with fillTo 0 it stays 5.
    const int64_t bodyLength = std::max<int64_t> ((int64_t) reply.body.size(), reply.fillTo);
    std::string head = "HTTP/1.1 " + std::to_string (reply.status) + " " + statusText (reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    for (auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // chunked takes precedence over noLength and announceLength. announceLength changes only the
    // header, not the number of bytes sent.
    if (reply.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!reply.noLength)
        head += "Content-Length: " + std::to_string (reply.announceLength >= 0 ? reply.announceLength : bodyLength) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!sendAll (fd, head.data(), head.size()))
        return;

    // The body: its text, then zero fill, in pieces.
    const size_t piece = reply.bytesPerSlice > 0 ? (size_t) reply.bytesPerSlice : 65536;
    // One piece of zeros serves the whole fill, as no slice is longer than a piece.
    std::string zeros (piece, '\0');
    int64_t sent = 0;
    while (sent < bodyLength)
    {
        if (reply.stallAfter >= 0 && sent >= reply.stallAfter)
        {
            while (pause (20))
            {
            }
            return;
        }
        auto count = (size_t) std::min<int64_t> ((int64_t) piece, bodyLength - sent);
        // Trims the slice so that sent lands exactly on stallAfter: with 1000, the first slice is
        // 1000 bytes and the next pass stalls. A stallAfter at or beyond the body's length has no
        // effect.
        if (reply.stallAfter >= 0)
            count = (size_t) std::min<int64_t> ((int64_t) count, reply.stallAfter - sent);
        const char* data = sent < (int64_t) reply.body.size() ? reply.body.data() + sent : zeros.data();
        // A slice holds either text or zeros, not both. A body of 10 with fillTo 100 and pieces of
        // 64 goes out as 10, 64 and 26 bytes.
        if (sent < (int64_t) reply.body.size())
            count = std::min (count, reply.body.size() - (size_t) sent);
        if (reply.chunked)
        {
            // Chunk sizes are hexadecimal, so a full piece of 65536 bytes is announced as "10000".
            const auto size = juce::String::toHexString ((juce::int64) count).toStdString() + "\r\n";
            if (!sendAll (fd, size.data(), size.size()))
                return;
        }
        if (!sendAll (fd, data, count) || (reply.chunked && !sendAll (fd, "\r\n", 2)))
            return;
        sent += (int64_t) count;
        if (reply.sliceMs > 0 && !pause (reply.sliceMs))
            return;
    }
    if (reply.chunked)
        sendAll (fd, "0\r\n\r\n", 5);
    ::shutdown (fd, SHUT_WR);
    // Let the client read to the end before the socket goes.
    char drain[4096];
    // Closing with unread input can reset the connection and cost the client the end of the reply.
    // The wait ends when the client closes, or after 100 rounds, about 2 seconds if it stays
    // silent.
    for (int i = 0; i < 100 && !stopping; ++i)
    {
        pollfd p{ fd, POLLIN, 0 };
        if (::poll (&p, 1, 20) > 0 && ::recv (fd, drain, sizeof (drain), 0) <= 0)
            break;
    }
}

// Changes the environment of the whole process, so it should be in place before the client under
// test reads it.
NoProxyEnvironment::NoProxyEnvironment()
{
    for (auto* name : names())
        if (auto* value = std::getenv (name))
        {
            // Copied into a string first, because the pointer from getenv need not survive
            // unsetenv.
            saved.emplace_back (name, value);
            ::unsetenv (name);
        }
}

// Restores only variables that were set at construction, overwriting whatever the test put there.
NoProxyEnvironment::~NoProxyEnvironment()
{
    for (auto& [name, value] : saved)
        ::setenv (name.c_str(), value.c_str(), 1);
}

const std::vector<const char*>& NoProxyEnvironment::names()
{
    static const std::vector<const char*> list{ "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" };
    return list;
}
} // namespace svtest

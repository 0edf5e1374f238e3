// The loopback HTTP client: one request per connection ("Connection: close"), replies with a length,
// chunked or ended by the close. Reply headers are capped at 64 KiB.

#include "services/LoopbackHttp.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#if !JUCE_WINDOWS
#include <sys/socket.h>
#endif

namespace sv::voice
{
namespace
{
    using Clock = std::chrono::steady_clock;
    constexpr int sliceMs = 100;
    constexpr size_t maxHeaderBytes = 64 * 1024;
    constexpr int pieceBytes = 8192;
    // A loopback connect either succeeds or is refused at once; one that hangs means a dead helper.
    constexpr int maxConnectMs = 3000;

    // False on a thread that is not a juce::Thread, where only the time-outs and the deadline can
    // end a wait.
    bool stopRequested()
    {
        return juce::Thread::currentThreadShouldExit();
    }

    // One non-blocking send: bytes sent, 0 when the socket buffer is full, -1 on an error. SIGPIPE is
    // never raised: a helper that hangs up is an error, not the end of the program.
    int sendSome (juce::StreamingSocket& socket, const char* data, int size)
    {
#if JUCE_WINDOWS
        return socket.write (data, size);
#else
#if defined(MSG_NOSIGNAL)
        constexpr int flags = MSG_NOSIGNAL | MSG_DONTWAIT;
#else
        constexpr int flags = MSG_DONTWAIT; // SO_NOSIGPIPE is set on the socket instead
#endif
        const auto sent = ::send (socket.getRawSocketHandle(), data, (size_t) size, flags);
        // These errors mean that nothing was sent yet, not that the connection failed. Returning 0
        // makes sendAll wait and try again under its time-out.
        if (sent < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
        return (int) sent;
#endif
    }

    // One request's socket together with the bytes received but not yet used. line and copy both
    // take from the front of pending and call more only when it runs short, so body bytes that
    // arrive along with the headers are kept for the body. The socket is held by reference and
    // must outlive this object.
    class Connection
    {
    public:
        Connection (juce::StreamingSocket& s, int timeout, Clock::time_point end) : socket (s), timeoutMs (timeout), deadline (end) {}

        bool sendAll (const char* data, size_t size)
        {
            // Moves on only when bytes leave, so timeoutMs limits a standstill and not the whole
            // upload. With 4000 ms, a body that takes 10 s still goes through if no gap exceeds 4
            // s and the deadline allows it.
            auto lastProgress = Clock::now();
            while (size > 0)
            {
                if (stopRequested() || Clock::now() > deadline)
                    return false;
                const int ready = socket.waitUntilReady (false, sliceMs);
                if (ready < 0)
                    return false;
                int sent = 0;
                if (ready > 0)
                {
                    // The cap keeps the conversion to int in range and brings a large body back to
                    // the stop and deadline checks between pieces.
                    sent = sendSome (socket, data, (int) std::min<size_t> (size, 65536));
                    if (sent < 0)
                        return false;
                }
                if (sent > 0)
                {
                    data += sent;
                    size -= (size_t) sent;
                    lastProgress = Clock::now();
                }
                else if (Clock::now() - lastProgress > std::chrono::milliseconds (timeoutMs))
                {
                    return false;
                }
            }
            return true;
        }

        // Reads what has arrived into `pending`; false on close, error, time-out or stop.
        bool more()
        {
            const auto start = Clock::now();
            for (;;)
            {
                // The deadline is tested before looking at the socket, so a reply that keeps
                // trickling in can't outlast it by having data ready at each call.
                if (stopRequested() || start > deadline)
                    return false;
                const int ready = socket.waitUntilReady (true, sliceMs);
                if (ready < 0)
                    return false;
                if (ready > 0)
                {
                    char buffer[pieceBytes];
                    // Without blocking, read takes what is there instead of waiting for a full
                    // buffer, so a short reply is passed on at once.
                    const int got = socket.read (buffer, pieceBytes, false);
                    if (got <= 0)
                    {
                        closed = true; // readable with nothing to read: the helper closed
                        return false;
                    }
                    pending.append (buffer, (size_t) got);
                    return true;
                }
                if (const auto now = Clock::now(); now - start > std::chrono::milliseconds (timeoutMs) || now > deadline)
                    return false;
            }
        }

        // A line ending in CRLF (or LF), without its ending; false when none comes within maxLength.
        bool line (std::string& text, size_t maxLength)
        {
            for (;;)
            {
                // The buffer is searched before the limit is tested, so a line already in pending
                // is returned whatever its length. Callers that need a strict limit check the
                // result themselves.
                if (const auto end = pending.find ('\n'); end != std::string::npos)
                {
                    text = pending.substr (0, end);
                    if (!text.empty() && text.back() == '\r')
                        text.pop_back();
                    pending.erase (0, end + 1);
                    return true;
                }
                if (pending.size() > maxLength || !more())
                    return false;
            }
        }

        // Copies up to count bytes of the body to out; false when the stream ends or fails first.
        bool copy (juce::int64 count, juce::OutputStream& out, juce::int64& written)
        {
            // A count of 0 succeeds without touching the socket, which the read-until-close loop
            // in loopbackCall relies on when pending is empty.
            while (count > 0)
            {
                if (pending.empty() && !more())
                    return false;
                const auto n = (size_t) std::min<juce::int64> ({ count, (juce::int64) pending.size(), (juce::int64) pieceBytes });
                if (!out.write (pending.data(), n))
                    return false;
                pending.erase (0, n);
                count -= (juce::int64) n;
                // Counted only after out has accepted the piece, so written leaves out a piece
                // whose write failed.
                written += (juce::int64) n;
            }
            return true;
        }

        std::string pending;
        // Set only by more; it lets loopbackCall tell a body ended by the close from one cut off
        // by a time-out or a stop.
        bool closed = false;

    private:
        juce::StreamingSocket& socket;
        const int timeoutMs;
        const Clock::time_point deadline;
    };

    // Takes the reply up to and including the blank line, leaving the connection at the first byte
    // of the body. Names are stored in lower case for the lookups in loopbackCall; a repeated name
    // keeps its last value, and a line without a colon becomes a name with an empty value.
    bool readHeaders (Connection& connection, int& status, juce::StringPairArray& headers)
    {
        for (;;) // 1xx replies are followed by the real one
        {
            std::string text;
            size_t total = 0;
            if (!connection.line (text, maxHeaderBytes))
                return false;
            total += text.size();
            // "HTTP/1.1 200 OK" splits into three parts, of which the first two are checked. The
            // reason phrase may be missing.
            const auto statusLine = juce::StringArray::fromTokens (juce::String (text), " ", "");
            if (statusLine.size() < 2 || !statusLine[0].startsWith ("HTTP/1.") || !statusLine[1].containsOnly ("0123456789") ||
                statusLine[1].length() != 3)
                return false;
            status = statusLine[1].getIntValue();
            // Drops the headers of an interim reply, so they can't be taken for those of the final
            // one.
            headers.clear();
            for (;;)
            {
                if (!connection.line (text, maxHeaderBytes - total))
                    return false;
                // The 2 stands for the line ending that line has removed.
                total += text.size() + 2;
                if (total > maxHeaderBytes)
                    return false;
                if (text.empty())
                    break;
                const juce::String header (text);
                headers.set (header.upToFirstOccurrenceOf (":", false, false).trim().toLowerCase(),
                             header.fromFirstOccurrenceOf (":", false, false).trim());
            }
            // 101 ends the loop although it is below 200, since after a protocol switch no further
            // HTTP reply follows. A 100 goes round again.
            if (status >= 200 || status == 101)
                return true;
        }
    }

    // Each chunk is a line with its size in hex, that many bytes and a line ending. A size line
    // "1a;x=1" loses its extension and gives 26.
    bool readChunked (Connection& connection, juce::int64 maxBody, juce::OutputStream& out, juce::int64& written)
    {
        for (;;)
        {
            std::string sizeLine;
            if (!connection.line (sizeLine, 1024))
                return false;
            const auto hex = juce::String (sizeLine).upToFirstOccurrenceOf (";", false, false).trim();
            // Fifteen hex digits stay below 2^60, so the size can't turn negative in 64 bits.
            if (hex.isEmpty() || hex.length() > 15 || !hex.containsOnly ("0123456789abcdefABCDEF"))
                return false;
            const auto size = hex.getHexValue64();
            if (size == 0)
                return true; // trailers are not needed: the connection closes anyway
            // Fills out up to the limit before failing: with maxBody 100, 90 bytes written and a
            // chunk of 16, 10 more are written and the reply stays incomplete.
            if (written + size > maxBody)
            {
                connection.copy (maxBody - written, out, written);
                return false;
            }
            std::string end;
            // An empty line has to follow the data; anything else means that size and data
            // disagree, and the next size line could not be found.
            if (!connection.copy (size, out, written) || !connection.line (end, 2) || !end.empty())
                return false;
        }
    }
} // namespace

// Every return hands back what is known so far: status stays 0 until the headers are in, and
// complete stays false unless the body's end was reached.
LoopbackReply loopbackCall (const LoopbackRequest& request, juce::OutputStream& out)
{
    LoopbackReply reply;
    if (request.port < 1 || request.port > 65535 || stopRequested())
        return reply;
    // Taken before connecting, so connecting uses up part of it. Without a limit it is the latest
    // time there is, and the comparisons in Connection need no special case.
    const auto deadline = request.deadlineMs > 0 ? Clock::now() + std::chrono::milliseconds (request.deadlineMs) : Clock::time_point::max();

    juce::StreamingSocket socket;
    if (!socket.connect ("127.0.0.1", request.port, std::min (request.timeoutMs, maxConnectMs)))
        return reply;
#if defined(SO_NOSIGPIPE)
    int on = 1;
    ::setsockopt (socket.getRawSocketHandle(), SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof (on));
#endif

    // The caller's header lines go in unchanged: if the last one lacked its "\r\n", Content-Length
    // or the closing blank line would run into it.
    juce::String head;
    head << request.method << " " << request.path << " HTTP/1.1\r\n"
         << "Host: 127.0.0.1:" << request.port << "\r\n"
         << "Connection: close\r\n"
         << request.headers;
    if (request.body != nullptr)
        head << "Content-Length: " << juce::String ((juce::int64) request.bodySize) << "\r\n";
    head << "\r\n";

    Connection connection (socket, std::max (1, request.timeoutMs), deadline);
    const auto headText = head.toStdString();
    if (!connection.sendAll (headText.data(), headText.size()) ||
        (request.body != nullptr && !connection.sendAll ((const char*) request.body, request.bodySize)))
        return reply;

    int status = 0;
    juce::StringPairArray headers;
    if (!readHeaders (connection, status, headers))
        return reply;
    // Set before beforeBody is asked, so a caller that refuses the body still gets the status.
    reply.status = status;
    if (request.beforeBody != nullptr && !request.beforeBody (status))
        return reply;

    // These replies have no body even when they carry a Content-Length; waiting for one would end
    // in a time-out or a close.
    if (request.method == "HEAD" || status == 204 || status == 304)
    {
        reply.complete = true;
        return reply;
    }
    // Chunked is tested first because it overrides a Content-Length sent along with it.
    if (headers.getValue ("transfer-encoding", {}).toLowerCase().contains ("chunked"))
    {
        reply.complete = readChunked (connection, request.maxBody, out, reply.bodyBytes);
    }
    else if (const auto length = headers.getValue ("content-length", {}).trim(); length.isNotEmpty())
    {
        // Eighteen digits fit in a signed 64-bit number; nineteen might not.
        if (!length.containsOnly ("0123456789") || length.length() > 18)
            return reply;
        const auto announced = length.getLargeIntValue();
        // A body that is too long is still written up to the limit. With 3000000 announced and
        // maxBody 2097152, out gets 2097152 bytes and complete is false.
        reply.complete = connection.copy (std::min (announced, request.maxBody), out, reply.bodyBytes) && announced <= request.maxBody;
    }
    else
    {
        // Ended by the close: complete only when the close comes within maxBody.
        for (;;)
        {
            // A body of exactly maxBody bytes leaves room at 0 and needs the close to follow; a
            // single further byte makes pending larger than room and ends the loop incomplete.
            const auto room = request.maxBody - reply.bodyBytes;
            if ((juce::int64) connection.pending.size() > room)
            {
                connection.copy (room, out, reply.bodyBytes);
                break;
            }
            if (!connection.copy ((juce::int64) connection.pending.size(), out, reply.bodyBytes))
                break;
            if (!connection.more())
            {
                reply.complete = connection.closed;
                break;
            }
        }
    }
    return reply;
}
} // namespace sv::voice

// The voice client object: its thread loop, the snapshot's small changes, the connection file and the
// request layer over the loopback client.

#include "services/VoiceClient.h"

#include "base/JsonText.h"

#include "services/LoopbackHttp.h"

#include <cmath>
#include <new>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace sv::voice
{
namespace
{
    // The pause between polls when nothing is queued; notify() ends it early, so a new command
    // doesn't wait for it.
    constexpr int pollPauseMs = 1500;
    constexpr int jsonTimeoutMs = 4000;
    constexpr int uploadTimeoutMs = 30000;
    // The longest a whole request may take: a helper trickling its reply a byte at a time would
    // otherwise hold the client's thread, and every command queued behind it, for good.
    constexpr int jsonDeadlineMs = 20000;
    constexpr int uploadDeadlineMs = 10 * 60 * 1000;
    constexpr juce::int64 maxUploadBytes = 314572800; // 300 MiB
    constexpr int minUploadBytes = 44;                // a WAV header
    constexpr int connectionFileBytes = 16 * 1024;    // read at most; a huge file or a FIFO never stalls
    constexpr int connectionFileCharacters = 4000;    // parsed at most

    // Only a regular file is opened: a FIFO or device there would block the thread.
    bool isRegularFile (const juce::File& file)
    {
#if JUCE_WINDOWS
        return file.existsAsFile();
#else
        // stat follows links, so a link is judged by what it points to: one to a plain file
        // passes, one to a FIFO doesn't.
        struct stat info;
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
    }

    bool readStart (const juce::File& file, int maxBytes, juce::MemoryBlock& data)
    {
        if (!isRegularFile (file))
            return false;
        juce::FileInputStream in (file);
        if (!in.openedOk())
            return false;
        // The number of bytes read isn't looked at: an empty file also returns true, with empty
        // data, and is left for the caller's parse to reject.
        in.readIntoMemoryBlock (data, maxBytes);
        return true;
    }

    // The alphabet has no space, colon or line break, so call() can put the token straight into a
    // header line without it ending that line or starting another.
    bool validToken (const juce::String& token)
    {
        return token.length() >= 8 && token.length() <= 200 &&
               token.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
    }

    // Returns 0 for anything that isn't a whole number from 1024 to 65535: 8080 and 8080.0 give
    // 8080, while 8080.5, 80 and the text "8080" give 0. The range is tested on the double, so the
    // cast to int can't overflow.
    int portFrom (const juce::var& value)
    {
        if (!(value.isInt() || value.isInt64() || value.isDouble()))
            return 0;
        const double d = value;
        return std::isfinite (d) && d >= 1024.0 && d <= 65535.0 && d == std::floor (d) ? (int) d : 0;
    }
} // namespace

juce::String shownText (const juce::String& text, int maxLength)
{
    // Control characters (line breaks, escapes) and the marks that turn text around become spaces.
    juce::String clean;
    // Room for up to four UTF-8 bytes per kept character; only a starting size, as the string
    // grows when more is added.
    clean.preallocateBytes ((size_t) std::min (text.getNumBytesAsUTF8(), (size_t) maxLength * 4 + 4));
    int kept = 0;
    // Reading stops at twice maxLength, so a huge text costs little, yet some leading blanks can
    // be trimmed without shortening the result. With maxLength 20, at most 40 characters are read;
    // if 10 of them are leading spaces, 30 remain and 20 are shown.
    for (auto p = text.getCharPointer(); !p.isEmpty() && kept < maxLength * 2; ++kept)
    {
        const auto c = p.getAndAdvance();
        const bool hidden = c < 0x20 || (c >= 0x7f && c < 0xa0) || (c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) ||
                            (c >= 0x2066 && c <= 0x2069) || c == 0xfeff;
        clean += hidden ? (juce::juce_wchar) ' ' : c;
    }
    // The second trim removes a space that the cut may have left at the end.
    return clean.trim().substring (0, maxLength).trim();
}

bool validJobId (const juce::String& id)
{
    // The id becomes part of the download path and of map keys, so slashes, dots and capitals must
    // not get through.
    return id.length() == 12 && id.containsOnly ("0123456789abcdef");
}

Client::Client (juce::File file) : juce::Thread ("Brakkensol voice"), connectionFile (std::move (file)) {}

Client::~Client()
{
    // The thread has to end here, before the queue, lock and snapshot it uses are destroyed; the
    // base class's destructor would run too late for that.
    stop();
}

bool Client::stop()
{
    // Set even if the thread never ran: startIfNeeded() tests this flag, so a command queued after
    // stop() doesn't start the thread again.
    signalThreadShouldExit();
    notify();
    return stopThread (8000);
}

void Client::startIfNeeded()
{
    if (!isThreadRunning() && !threadShouldExit())
        startThread (juce::Thread::Priority::low);
    // A notify that comes while the thread is busy is remembered until its next wait, so a command
    // pushed between the queue check and the wait is still picked up at once.
    notify();
}

void Client::setPollWanted (bool wanted)
{
    // Set before the wake, so the woken loop already sees it. Passing false neither stops nor
    // wakes the thread; its later passes just skip the poll unless jobs are pending.
    pollWanted = wanted;
    if (wanted)
        startIfNeeded();
}

Snapshot Client::copySnapshot() const
{
    std::lock_guard<std::mutex> guard (lock);
    return snapshot;
}

// Text and error flag change under one lock, so a copied snapshot can't pair a new sentence with
// the old flag.
void Client::say (const juce::String& text, bool isError)
{
    std::lock_guard<std::mutex> guard (lock);
    snapshot.message = text;
    snapshot.error = isError;
    ++snapshot.counter;
}

void Client::setSending (bool on)
{
    std::lock_guard<std::mutex> guard (lock);
    snapshot.sending = on;
    ++snapshot.counter;
}

void Client::setStatus (const juce::String& text)
{
    std::lock_guard<std::mutex> guard (lock);
    // The counter moves only on a real change: a helper that stays away gives the same status at
    // each poll, and only the first one counts.
    if (snapshot.connected || snapshot.status != text)
    {
        snapshot.connected = false;
        snapshot.status = text;
        ++snapshot.counter;
    }
}

// Takes one command per pass and starts the next pass without waiting, so the queue empties before
// the loop polls by itself or pauses. Commands still queued when the thread is told to exit are
// not performed.
void Client::run()
{
    while (!threadShouldExit())
    {
        Cmd cmd;
        bool haveCommand = false;
        {
            std::lock_guard<std::mutex> guard (lock);
            if (!queue.empty())
            {
                // The command is moved out so that the lock is free before handle() runs; an
                // upload may take minutes, and push() and copySnapshot() would block all that
                // time.
                cmd = std::move (queue.front());
                queue.pop_front();
                haveCommand = true;
            }
        }
        if (haveCommand)
        {
            handle (cmd);
            ++handled;
            continue;
        }
        // Pending jobs are followed even when no page asks for polls, so their end still reaches
        // the snapshot.
        if (pollWanted || jobsPending)
            poll();
        wait (pollPauseMs);
    }
}

juce::File Client::connectionFilePlace() const
{
    if (connectionFile != juce::File())
        return connectionFile;
    const auto named = juce::SystemStats::getEnvironmentVariable ("SV_VOICE_HELPER_FILE", {});
    // A relative name is taken from the working directory; an absolute one is used as it is.
    if (named.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (named);
#if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile ("Library/Application Support/Brakkensol/voice-helper.json");
#elif JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Brakkensol/voice-helper.json");
#else
    // There is no usual place here; readConnection() reports the empty file as "not started".
    return {};
#endif
}

bool Client::readConnection()
{
    const auto file = connectionFilePlace();
    if (file == juce::File() || !file.exists() || file.isDirectory())
    {
        setStatus ("not started (no connection file)");
        return false;
    }
    juce::MemoryBlock data;
    juce::var json;
    if (readStart (file, connectionFileBytes, data))
    {
        const auto text = juce::String::fromUTF8 ((const char*) data.getData(), (int) data.getSize());
        // Text that doesn't parse becomes a void value, whose port reads as 0, so it ends in the
        // same status as a bad port or token.
        if (!sv::parseJson (text.substring (0, connectionFileCharacters), json).wasOk())
            json = juce::var();
    }
    const int newPort = portFrom (json["port"]);
    const auto newToken = json["token"].toString();
    if (newPort == 0 || !validToken (newToken))
    {
        setStatus ("its connection file isn't readable");
        return false;
    }
    // Port and token are replaced together, and only once both have passed; after a false return
    // they may be an earlier helper's, so callers must not send anything.
    port = newPort;
    token = newToken;
    return true;
}

juce::URL Client::url (const juce::String& path) const
{
    return juce::URL ("http://127.0.0.1:" + juce::String (port) + path);
}

// The reply text is returned whatever the status, because a refusal may carry its reason in the
// body. A body that is present but empty still makes a POST.
juce::String Client::call (const juce::String& path, const juce::MemoryBlock* body, const juce::String& contentType, int& status,
                           int timeoutMs)
{
    status = 0;
    LoopbackRequest request;
    request.port = port;
    request.method = body != nullptr ? "POST" : "GET";
    request.path = path;
    request.headers = "X-Token: " + token + "\r\n";
    if (contentType.isNotEmpty())
        request.headers << "Content-Type: " << contentType << "\r\n";
    if (body != nullptr)
    {
        // The request only points at the caller's bytes, so the block must live until
        // loopbackCall() returns.
        request.body = body->getData();
        request.bodySize = body->getSize();
    }
    request.timeoutMs = timeoutMs;
    // A 4000 ms time-out gets the 20 s deadline and 30000 ms gets 10 minutes; raising
    // jsonTimeoutMs to 30000 would also move JSON calls to the long one.
    request.deadlineMs = timeoutMs >= uploadTimeoutMs ? uploadDeadlineMs : jsonDeadlineMs; // uploads are given the long time-out
    juce::MemoryOutputStream out;
    status = loopbackCall (request, out).status;
    return juce::String::fromUTF8 ((const char*) out.getData(), (int) out.getDataSize());
}

// A reply that doesn't parse gives a void value while status keeps what the helper answered, so
// callers must test status as well as the value.
juce::var Client::callJson (const juce::String& path, const juce::var* body, int& status)
{
    juce::String text;
    if (body != nullptr)
    {
        const auto json = juce::JSON::toString (*body, true);
        const juce::MemoryBlock bytes (json.toRawUTF8(), json.getNumBytesAsUTF8());
        text = call (path, &bytes, "application/json", status, jsonTimeoutMs);
    }
    else
    {
        text = call (path, nullptr, {}, status, jsonTimeoutMs);
    }
    juce::var reply;
    if (!sv::parseJson (text, reply).wasOk())
        return {};
    return reply;
}

// Prefers the helper's own sentence, then the status, then plain silence: a 500 without an "error"
// text gives "said no (500)", and status 0 "didn't answer".
juce::String Client::errorOf (const juce::var& reply, int status)
{
    const auto error = shownText (reply["error"].toString(), 300);
    if (error.isNotEmpty())
        return error;
    if (status != 0)
        return "the voice helper said no (" + juce::String (status) + ")";
    return "the voice helper didn't answer";
}

juce::String Client::upload (const juce::File& file, const juce::String& kind, juce::String& error)
{
    const juce::String refused = "that file can't be sent (a WAV under 300 MB)";
    const auto size = file == juce::File() ? 0 : file.getSize();
    // The upper limit also keeps the casts of size to int below in range, 314572800 being well
    // under 2147483647.
    if (file == juce::File() || !isRegularFile (file) || size > maxUploadBytes || size < minUploadBytes)
    {
        error = refused;
        return {};
    }
    // Loaded whole, as the helper takes it in one request; the size was checked above.
    juce::MemoryBlock data;
    try
    {
        juce::FileInputStream in (file);
        if (!in.openedOk())
        {
            error = refused;
            return {};
        }
        data.setSize ((size_t) size);
        // A short read means the file shrank or failed after it was measured; sending it would
        // pass on a cut recording.
        if (in.read (data.getData(), (int) size) != (int) size)
        {
            error = refused;
            return {};
        }
    }
    catch (const std::bad_alloc&)
    {
        // Up to 300 MiB is asked for in one piece; failing to get it becomes an ordinary refusal,
        // not an exception that leaves the client thread.
        error = refused;
        return {};
    }

    // Cut before escaping, so that no escape sequence is split. kind goes in unescaped and must
    // stay a plain word such as "track".
    const auto name = juce::URL::addEscapeChars (file.getFileName().substring (0, 60), true);
    int status = 0;
    const auto text = call ("/api/upload?kind=" + kind + "&name=" + name, &data, "audio/wav", status, uploadTimeoutMs);
    const auto reply = sv::parseJson (text);
    if (status == 200)
        return shownText (reply["name"].toString(), 120);
    error = errorOf (reply, status);
    return {};
}
} // namespace sv::voice

/*
 * Asks a release feed for its latest tag and reports it when the build is newer than the running
 * one and was not skipped. checkOnce lets one caller through, copies the configured feed and gives
 * a Checker to a process-wide owner; the Checker's thread fetches the reply, extracts the tag,
 * judges it and calls back. A check is ended early by a flag polled between reads and by
 * cancelling the shared request, which interrupts a blocked one. setFeed has to come before
 * checkOnce, which works on its own copy.
 */
#include "services/UpdateCheck.h"

#include "base/JsonText.h"
#include "services/SameOrigin.h"

#include <cmath>

#include <mutex>

namespace sv::update
{
const char* const feedAddress = "https://api.github.com/repos/brakkensol/brakkensol/releases/latest";
const char* const downloadPage = "https://github.com/brakkensol/brakkensol/releases/latest";

namespace
{
    const char* const requestHeaders = "User-Agent: Brakkensol\r\nAccept: application/vnd.github+json";

    using http::isRedirect;
    using http::resolve;
    using http::sameOrigin;
} // namespace

// "v1.0.213-beta" is cut to "213-beta" and gives 213, while "v213" has no dot, starts with a
// non-digit and gives 0.
int buildOf (const juce::String& tag)
{
    const auto dot = tag.lastIndexOfChar ('.');
    const auto part = dot >= 0 ? tag.substring (dot + 1) : tag;
    auto p = part.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (*p++ == '-');
    long long value = 0;
    int digits = 0;
    for (; juce::CharacterFunctions::isDigit (*p); ++p)
    {
        // Nine digits are at most 999999999, so the result fits an int with either sign.
        if (++digits > 9)
            return -1;
        value = value * 10 + (*p - '0');
    }
    return (int) (negative ? -value : value);
}

juce::String tagOf (const juce::String& body)
{
    const auto reply = sv::parseJson (body);
    if (auto* object = reply.getDynamicObject(); object != nullptr && object->hasProperty ("tag_name"))
        return object->getProperty ("tag_name").toString();
    return {};
}

bool isWorthOffering (const juce::String& tag, int skipped)
{
    const auto build = buildOf (tag);
    // A skipped value of 0 works as "none", because a build above runningBuild can't equal it.
    return tag.startsWithChar ('v') && build > runningBuild && build != skipped;
}

//==============================================================================
Checker::Checker (Feed f, std::function<int()> skipped, Found onFound)
    : juce::Thread ("Brakkensol update check"), feed (std::move (f)), skippedBuild (std::move (skipped)), found (std::move (onFound))
{
}

Checker::~Checker()
{
    // Set before the cancel, since open tests it under the request's lock before registering a
    // stream. In the reverse order a stream registered between the two steps would miss the cancel
    // and could wait out its connect time-out.
    cancelled = true;
    signalThreadShouldExit();
    request.cancel();
    stopThread (5000);
}

void Checker::start()
{
    startThread (juce::Thread::Priority::low);
}

void Checker::run()
{
    // skippedBuild and found are the caller's functions; whatever they throw must not leave the
    // thread.
    try
    {
        const auto tag = fetchTag();
        if (!threadShouldExit() && tag.isNotEmpty() && found != nullptr &&
            isWorthOffering (tag, skippedBuild != nullptr ? skippedBuild() : 0))
            found (tag);
    }
    catch (...)
    {
        jassertfalse;
    }
    finished = true;
}

juce::String Checker::fetchTag()
{
    // Each return after a successful open releases first. Letting the unique_ptr delete the stream
    // alone would leave request pointing at it, and a later cancel would use a dead object.
    const auto release = [this] (std::unique_ptr<juce::WebInputStream>& stream) { request.release (stream); };

    // Addresses are kept as text: this framework version's URL assignment trips on an empty body.
    const juce::URL origin (feed.address);
    juce::String address = feed.address;
    // With maxRedirects at 5 there are up to six requests; a redirect in answer to the sixth gives
    // an empty tag.
    for (int hop = 0; hop <= feed.maxRedirects; ++hop)
    {
        const juce::URL url (address);
        auto stream = request.open (url, requestHeaders, feed.connectTimeoutMs, [this] { return cancelled.load(); });
        if (stream == nullptr)
            return {};
        const auto status = stream->getStatusCode();
        if (isRedirect (status))
        {
            // Worked out before the release, which destroys the stream that holds the headers.
            const auto next = resolve (url, stream->getResponseHeaders()["Location"].trim());
            release (stream);
            if (!sameOrigin (juce::URL (next), origin))
                return {};
            address = next;
            continue;
        }
        // An unknown length is reported as -1 and passes here, so the count in the read loop has
        // to enforce the limit as well.
        if (status != 200 || stream->getTotalLength() > (juce::int64) feed.maxBytes)
        {
            release (stream);
            return {};
        }

        const auto deadline = juce::Time::getMillisecondCounterHiRes() + feed.totalLimitMs;
        juce::MemoryOutputStream body;
        char piece[4096];
        for (;;)
        {
            if (cancelled || juce::Time::getMillisecondCounterHiRes() > deadline)
            {
                release (stream);
                return {};
            }
            const auto got = stream->read (piece, (int) sizeof (piece));
            if (got <= 0)
                break;
            if (body.getDataSize() + (size_t) got > (size_t) feed.maxBytes)
            {
                release (stream);
                return {};
            }
            body.write (piece, (size_t) got);
        }
        // read returns 0 or less both at the end and on a failure. The stream has to be asked
        // which it was before it is released, so that a truncated body is not parsed.
        const auto complete = !stream->isError();
        release (stream);
        if (!complete)
            return {};
        return tagOf (juce::String::fromUTF8 ((const char*) body.getData(), (int) body.getDataSize()));
    }
    return {};
}

//==============================================================================
namespace
{
    std::atomic<bool> asked{ false };
    std::mutex feedLock;
    // Built on first use; setFeed and checkOnce hold feedLock while they touch it.
    Feed& configuredFeed()
    {
        static Feed feed;
        return feed;
    }

    // Owns the process's check; deleted at shutdown (the standalone quitting, the last plug-in instance
    // going), which stops a request in flight instead of leaving its thread in unloaded code.
    class Owner : public juce::DeletedAtShutdown
    {
    public:
        ~Owner() override
        {
            // Stops the check's thread while the owner is still registered; clearing the instance
            // then keeps getInstance from returning a deleted object.
            checker.reset();
            clearSingletonInstance();
        }

        std::unique_ptr<Checker> checker;

        JUCE_DECLARE_SINGLETON (Owner, false)
    };
    JUCE_IMPLEMENT_SINGLETON (Owner)
} // namespace

void setFeed (const Feed& feed)
{
    const std::lock_guard<std::mutex> hold (feedLock);
    configuredFeed() = feed;
}

int skippedBuildIn (const juce::File& folder)
{
    const auto settings = sv::readJsonFile (folder.getChildFile ("settings.json"));
    auto* object = settings.getDynamicObject();
    if (object == nullptr)
        return 0;
    const auto value = object->getProperty ("skipUpdate");
    // Text and booleans are refused, so "213" in quotes counts as no skipped build.
    if (!(value.isInt() || value.isInt64() || value.isDouble()))
        return 0;
    const auto number = (double) value;
    // The limit lies below int's maximum of 2147483647, which keeps the cast defined; 213.7
    // becomes 213.
    return std::isfinite (number) && std::abs (number) < 2.0e9 ? (int) number : 0;
}

bool checkOnce (const juce::File& folder, Checker::Found found)
{
    // Testing and setting in one step means that two callers at the same moment can't both start a
    // check.
    if (asked.exchange (true))
        return false;
    Feed feed;
    {
        const std::lock_guard<std::mutex> hold (feedLock);
        feed = configuredFeed();
    }
    auto* owner = Owner::getInstance();
    // folder is captured by value because the lambda runs later, on the check's thread, after this
    // call may have returned.
    owner->checker = std::make_unique<Checker> (
        feed, [folder] { return skippedBuildIn (folder); }, std::move (found));
    owner->checker->start();
    return true;
}

void resetForTests()
{
    // The old check is stopped before asked is cleared, so a new one can't start beside it.
    if (auto* owner = Owner::getInstanceWithoutCreating())
        owner->checker.reset();
    asked = false;
}
} // namespace sv::update

#pragma once

// The one request a service client's thread has under way, which another thread can cancel: a stop
// or a destructor then ends a connect or a read at once instead of waiting out its time-out.

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace sv::http
{
class CancellableRequest
{
public:
    /** A connected stream of url that follows no redirect itself, or none when it can't connect or
        stopped() says the client is stopping (asked before and after connecting). */
    std::unique_ptr<juce::WebInputStream> open (const juce::URL& url, const juce::String& headers, int connectTimeoutMs,
                                                const std::function<bool()>& stopped)
    {
        auto stream = std::make_unique<juce::WebInputStream> (url, false);
        stream->withExtraHeaders (headers).withConnectionTimeout (connectTimeoutMs).withNumRedirectsToFollow (0);
        {
            const juce::ScopedLock sl (lock);
            if (stopped())
                return {};
            current = stream.get();
        }
        if (!stream->connect (nullptr) || stopped())
        {
            release (stream);
            return {};
        }
        return stream;
    }

    /** Forgets the stream under the lock before it goes, so a cancel never reaches a dead one. */
    void release (std::unique_ptr<juce::WebInputStream>& stream)
    {
        const juce::ScopedLock sl (lock);
        current = nullptr;
        stream.reset();
    }

    /** Cancels the stream under way, if any. Any thread. */
    void cancel()
    {
        const juce::ScopedLock sl (lock);
        if (current != nullptr)
            current->cancel();
    }

private:
    juce::CriticalSection lock;
    juce::WebInputStream* current = nullptr;
};
} // namespace sv::http

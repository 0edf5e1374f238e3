#pragma once

// Redirects the service clients follow themselves: only to the same scheme, host and port as the
// address they were given, so a reply can't send a request to another service, port or protocol.
// Plain functions; any thread.

#include <juce_core/juce_core.h>

namespace sv::http
{
inline int defaultPort (const juce::String& scheme)
{
    return scheme.equalsIgnoreCase ("https") ? 443 : (scheme.equalsIgnoreCase ("http") ? 80 : 0);
}

inline bool sameOrigin (const juce::URL& a, const juce::URL& b)
{
    const auto portOf = [] (const juce::URL& u) { return u.getPort() > 0 ? u.getPort() : defaultPort (u.getScheme()); };
    return a.getScheme().equalsIgnoreCase (b.getScheme()) && a.getDomain().equalsIgnoreCase (b.getDomain()) && portOf (a) == portOf (b);
}

/** A redirect's target: absolute, or a path on the current origin. */
inline juce::String resolve (const juce::URL& from, const juce::String& location)
{
    if (location.startsWith ("//"))
        return from.getScheme() + ":" + location;
    if (location.startsWithChar ('/'))
    {
        const auto port = from.getPort();
        return from.getScheme() + "://" + from.getDomain() + (port > 0 ? ":" + juce::String (port) : juce::String()) + location;
    }
    return location;
}

inline bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
} // namespace sv::http

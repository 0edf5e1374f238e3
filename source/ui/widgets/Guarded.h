#pragma once

// The boundary every posted call, key or mouse handler and callback of the editor and its pages runs
// behind: an exception must never reach the host's message loop. It is reported on standard error
// and stops a debug build at the boundary. Message thread.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <exception>
#include <type_traits>
#include <utility>

namespace sv::ui
{
inline void reportEscaped (const char* where, const char* what) noexcept
{
    std::fprintf (stderr, "Brakkensol: %s stopped: %s\n", where, what);
    jassertfalse;
}

/** Runs f; an exception it throws is reported and gives fallback. */
template <typename Result, typename F> Result guardedOr (const char* where, Result fallback, F&& f) noexcept
{
    try
    {
        return std::forward<F> (f)();
    }
    catch (const std::exception& e)
    {
        reportEscaped (where, e.what());
    }
    catch (...)
    {
        reportEscaped (where, "an unknown exception");
    }
    return fallback;
}

/** Runs f; an exception it throws is reported. */
template <typename F> void guarded (const char* where, F&& f) noexcept
{
    try
    {
        std::forward<F> (f)();
    }
    catch (const std::exception& e)
    {
        reportEscaped (where, e.what());
    }
    catch (...)
    {
        reportEscaped (where, "an unknown exception");
    }
}

/** f wrapped for a stored callback: the same arguments and result, an exception reported at this
    boundary (a result-returning callback then gives its type's empty value). */
template <typename F> auto guard (const char* where, F f)
{
    return [where, f] (auto&&... args)
    {
        using Result = decltype (f (args...));
        if constexpr (std::is_void_v<Result>)
            guarded (where, [&] { f (args...); });
        else
            return guardedOr (where, Result{}, [&] { return f (args...); });
    };
}
} // namespace sv::ui

#pragma once

// Waiting for the song job thread from a test: polls a condition every millisecond.

#include <chrono>
#include <thread>

namespace svtest
{
/** True once pred() holds; false when timeoutMs passed first. */
template <typename Pred> bool waitUntil (Pred pred, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace svtest

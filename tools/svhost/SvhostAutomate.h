#pragma once

// svhost run --automate ID@SECONDS=VALUE: host moves of parameters at set times, made as a plug-in
// wrapper makes them, with the blocks paced in real time so the mirror's 33 ms step and its 700 ms
// chain commit behave as in a host.

#include "plugin/SkyvendaleProcessor.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace svhost
{
struct AutomateUsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class Automation
{
public:
    /** Reads every "automate" option; throws AutomateUsageError for a malformed move, an unknown id or
        a value outside the parameter's range. Message thread. */
    Automation (const std::vector<std::pair<juce::String, juce::String>>& options, SkyvendaleProcessor& processor);

    bool active() const noexcept { return !moves.empty(); }

    /** Makes the moves due by seconds: the parameter's value set, then its listeners told. Message thread. */
    void beforeBlock (double seconds);

    /** Turns the message loop until the wall clock has run seconds since the first call. Message thread. */
    void pace (double seconds);

    /** The moves, the mirror's change count and commits, the mix rows, the master and the grains
        settings. Message thread. */
    juce::var report() const;

private:
    struct Move
    {
        juce::RangedAudioParameter* param = nullptr;
        juce::String id;
        double seconds = 0.0;
        float value = 0.0f;
        bool made = false;
    };

    SkyvendaleProcessor& p;
    std::vector<Move> moves;
    double startMs = -1.0;
};
} // namespace svhost

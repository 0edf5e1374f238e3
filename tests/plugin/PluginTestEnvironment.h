#pragma once

// The processor tests' world: a message loop on the test thread, and HOME and the app folder in
// fresh temporary folders so no test reads or writes the user's own files.

#include "plugin/HeadlessHost.h"
#include "services/UpdateCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace svtest
{
/** Sets an environment variable for one scope and restores what was there. */
class ScopedEnv
{
public:
    ScopedEnv (const char* name, const char* value);
    ~ScopedEnv();

private:
    std::string name, old;
    bool had = false;
};

/** A release feed on a closed local port: the environment gives it to every editor's check. */
sv::update::Feed closedUpdateFeed();

/** The temporary folder the environment made for this run. */
juce::File pluginTestFolder();

/** Writes the app folder's "settings.json" with the tour marked done, so a new editor opens
    without it; everything else stored there is dropped. */
void skipTheTour();

/** Counts the change gestures of one parameter. */
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    int begun = 0, ended = 0;
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }
};
} // namespace svtest

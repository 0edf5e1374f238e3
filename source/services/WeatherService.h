#pragma once

// The weather client's shell: its thread and the place request the processor makes. The fetching
// itself (place search, current conditions, publishing into the processor's slot) is not here yet;
// until it is, the thread idles and the processor plays the manual weather.

#include <juce_core/juce_core.h>

namespace sv
{
class WeatherService : private juce::Thread
{
public:
    /** Creates the thread "Sky Vendale weather" and starts it at low priority. Message thread. */
    WeatherService();

    /** Asks the thread to exit and waits up to 15 s for it. Message thread. */
    ~WeatherService() override;

    /** Sets the place to fetch the weather for. Any thread. */
    void requestCoordinates (const juce::String& city, double latitude, double longitude);

    /** The last place asked for. Any thread. */
    juce::String requestedCity() const;

    using juce::Thread::getThreadName;
    using juce::Thread::isThreadRunning;

    static constexpr int stopTimeoutMs = 15000;

private:
    void run() override;

    mutable juce::CriticalSection lock;
    juce::String city;
    double latitude = 0.0, longitude = 0.0;
};
} // namespace sv

#pragma once

// The host-automation mirror's shell: its 33 ms message-thread timer, and the hook that appends its
// parameters to the processor's layout. Its slots, groups and both directions of the mirror are not
// here yet, so it adds no parameters and its timer has nothing to take.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class SkyvendaleProcessor;

namespace sv::automation
{
/** Appends the host-automation groups to layout (none yet). Message thread. */
void addParams (juce::AudioProcessorValueTreeState::ParameterLayout& layout);

class Sync : private juce::Timer
{
public:
    static constexpr int intervalMs = 33;

    /** Built last of the processor's members, holding it. Message thread. */
    explicit Sync (SkyvendaleProcessor& owner);
    ~Sync() override;

    /** Starts and stops the 33 ms timer. Message thread. */
    void start();
    void stop();

    bool isRunning() const { return isTimerRunning(); }

    /** The block's automation pass: host changes reach the processor here (nothing to apply yet).
        Audio thread, first thing in every block. */
    void processAudio() noexcept {}

    /** After a state restore: the next step pushes every value to the host afresh. Message thread. */
    void rearm() noexcept {}

    /** Raised by every step that applied a host change; the pages repaint when it moves. Any thread. */
    std::atomic<int> changeCount{ 0 };

    /** Timer ticks so far (a stand-in's only observable work). Message thread. */
    int ticks() const noexcept { return tickCount; }

private:
    void timerCallback() override;

    SkyvendaleProcessor& processor;
    int tickCount = 0;
};
} // namespace sv::automation

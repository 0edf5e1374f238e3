#pragma once

// svhost run's transport options: a host transport that plays, jumps and may be FL Studio, the
// studio loop and the audition loop, the pages' previews, pitch tones and guide melody; and what
// the song's position did, second by second.

#include "plugin/HeadlessHost.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace svhost
{
/** A usage mistake in the transport options (svhost exits 2). */
struct TransportUsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class Transport
{
public:
    using Options = std::vector<std::pair<juce::String, juce::String>>;

    /** Reads --host-playing, --host-bpm B, --host-jump Q@SECONDS, --fl-studio, --loop START END,
        --audition-loop TRACK START LENGTH, --preview FILE.wav@SECONDS, --note-preview FILE.wav,
        --beep PITCH@SECONDS and --guide FILE.json. Throws TransportUsageError for a malformed
        option and std::runtime_error for a file it can't use. */
    explicit Transport (const Options& options);

    /** Sets the host's transport, the loops and the previews on the processor. */
    void apply (sv::plugin::HeadlessHost& host) const;

    /** The host jumps and pitch tones due in the block [start, start + n). */
    void beforeBlock (sv::plugin::HeadlessHost& host, juce::int64 start, int n, double rate);

    /** Keeps the position of the first block of each second, and counts blocks with missing stem
        frames before the first jump and after each. */
    void afterBlock (const SkyvendaleProcessor& p, juce::int64 start, double rate);

    /** The positions per second, the stem gaps, the note preview's state and the guide's size. */
    juce::var report (const SkyvendaleProcessor& p) const;

private:
    struct Timed
    {
        double seconds = 0.0;
        double value = 0.0;
    };

    bool hostPlaying = false, flStudio = false;
    double hostBpm = 0.0;            // 0: the host reports no tempo
    std::vector<Timed> jumps, beeps; // in time order
    size_t nextJump = 0, nextBeep = 0;
    bool studioLoop = false;
    double loopFrom = 0.0, loopTo = 0.0;
    int auditionTrack = -1;
    double auditionStart = 0.0, auditionLength = 0.0;
    std::shared_ptr<juce::AudioBuffer<float>> preview, notePreview;
    double previewAt = 0.0;
    std::vector<SkyvendaleProcessor::GuideNote> guide;
    bool hasGuide = false;

    double nextSecond = 0.0; // the next whole second whose first block is kept
    juce::Array<juce::var> perSecond;
    int beepsAsked = 0;

    int underrunsSeen = 0;
    int startGap = 0;          // blocks with missing stem frames before the first jump
    std::vector<int> jumpGaps; // and after each jump, until the next
    // of those, the ones in a row straight after the start or the jump: the locate's own gap
    int startRun = 0;
    std::vector<int> jumpRuns;
    bool runOver = false;
};
} // namespace svhost

#pragma once

// The waveform envelopes of the files a view draws, by file version. A version is read once, by at
// most two readers at a time that take keys from one queue; the drawing asks 30 times a second, so a
// path's existence, time and size are looked at again at most once a second. Entries stay until the
// cache goes: a pointer handed out is never moved or changed. Held through a shared pointer by its
// owner and by each running reader.

#include "song/analysis/WaveEnvelope.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace sv::song::inline analysis
{
class EnvelopeCache : public std::enable_shared_from_this<EnvelopeCache>
{
public:
    /** Starts work on a worker; false when none could start. */
    using Launch = std::function<bool (std::function<void()> work)>;

    static constexpr int mostReaders = 2;
    static constexpr juce::uint32 recheckMs = 1000;

    /** The envelope of file as it is now; null for an empty path, a missing file, a folder, or a
        version still being read. An unseen version is queued, and a reader is started through launch
        while fewer than mostReaders run; ready runs on that reader after the envelope is stored.
        Owner's thread only. */
    const WaveEnvelope* envelopeOf (const juce::File& file, const Launch& launch, std::function<void()> ready);

    /** The version key: full path, "|", modification time in ms, "|", size in bytes. */
    static juce::String keyOf (const juce::File& file);

    /** Queued reads are dropped; a read in progress still finishes. Owner's thread. */
    void close();

    /** Versions stored and readers running. Any thread. */
    size_t storedCount() const;
    int runningReaders() const;

    /** The owner's clock for the once-a-second look at a path (tests move it on). */
    std::function<juce::uint32()> now = [] { return juce::Time::getMillisecondCounter(); };

private:
    struct Job
    {
        juce::File file;
        juce::String key;
        std::function<void()> ready;
    };
    struct Seen
    {
        juce::uint32 at = 0;
        juce::String key; // empty: nothing to read there
    };

    void drain();

    mutable std::mutex lock; // guards the fields below it, never held while reading audio
    std::map<juce::String, WaveEnvelope> done;
    std::set<juce::String> pending;
    std::deque<Job> queue;
    int readers = 0;
    bool closed = false;

    std::map<juce::String, Seen> seen; // the owner's thread alone
};
} // namespace sv::song::analysis

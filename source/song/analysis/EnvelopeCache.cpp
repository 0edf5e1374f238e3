/*
 * Reads waveform envelopes on background readers and hands out pointers to the stored results. A
 * request turns the path into a version key, then returns the stored envelope or queues a job and,
 * if there is room, starts a reader that drains the queue. A key stays pending from queueing until
 * its result is stored, which prevents a second read. A changed file gets a new key and is read
 * afresh.
 */
#include "song/analysis/EnvelopeCache.h"

namespace sv::song::inline analysis
{
juce::String EnvelopeCache::keyOf (const juce::File& file)
{
    const auto time = file.getLastModificationTime().toMilliseconds();
    return file.getFullPathName() + "|" + juce::String (time) + "|" + juce::String (file.getSize());
}

const WaveEnvelope* EnvelopeCache::envelopeOf (const juce::File& file, const Launch& launch, std::function<void()> ready)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return nullptr;

    const auto t = now();
    auto& look = seen[path];
    // Zero marks a path not yet looked at, so a clock reading of 0 is kept as 1. The unsigned
    // difference stays right when the counter wraps.
    if (look.at == 0 || t - look.at >= recheckMs)
    {
        look.at = t == 0 ? 1 : t;
        look.key = file.existsAsFile() ? keyOf (file) : juce::String();
    }
    if (look.key.isEmpty())
        return nullptr;

    {
        const std::lock_guard<std::mutex> hold (lock);
        if (const auto found = done.find (look.key); found != done.end())
            return &found->second;
        if (closed || pending.count (look.key) > 0)
            return nullptr;
        pending.insert (look.key);
        queue.push_back ({ file, look.key, std::move (ready) });
        // The running readers will get to this job: a reader leaves only after finding the queue
        // empty under this same lock.
        if (readers >= mostReaders)
            return nullptr;
        ++readers;
    }

    // Launched with the lock released, because drain takes it. The captured shared pointer keeps
    // the cache alive until the reader ends.
    if (!launch || !launch ([self = shared_from_this()] { self->drain(); }))
    {
        const std::lock_guard<std::mutex> hold (lock);
        if (--readers == 0)
        {
            // Nobody will read what waits: forget it, so a later call queues it again.
            for (const auto& job : queue)
                pending.erase (job.key);
            queue.clear();
        }
    }
    return nullptr;
}

void EnvelopeCache::drain()
{
    for (;;)
    {
        Job job;
        {
            const std::lock_guard<std::mutex> hold (lock);
            if (closed || queue.empty())
            {
                --readers;
                return;
            }
            job = std::move (queue.front());
            queue.pop_front();
        }
        WaveEnvelope env;
        try
        {
            env = readEnvelope (job.file);
        }
        catch (...) // out of memory: stored empty, so the key is not read again
        {
        }
        {
            const std::lock_guard<std::mutex> hold (lock);
            // Stored and unmarked under one lock, so no request finds the key in neither place and
            // queues it again.
            done.try_emplace (job.key, std::move (env));
            pending.erase (job.key);
        }
        if (job.ready)
            job.ready();
    }
}

void EnvelopeCache::close()
{
    const std::lock_guard<std::mutex> hold (lock);
    closed = true;
    queue.clear();
}

size_t EnvelopeCache::storedCount() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return done.size();
}

int EnvelopeCache::runningReaders() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return readers;
}
} // namespace sv::song::analysis

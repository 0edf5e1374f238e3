#include "ui/EditorSettings.h"

#include "base/JsonText.h"
#include "song/files/AppFolder.h"

#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace sv::ui::settings
{
namespace
{
    constexpr int checkEveryMs = 1000; // how often the writer looks for a change made elsewhere

    /** Whether path names a regular file: a FIFO or device put in its place would block a read. */
    bool regularFile (const juce::File& file, juce::int64& modified)
    {
        struct stat info
        {
        };
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISREG (info.st_mode))
            return false;
        modified = (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
        return true;
    }

    /** The file's keys, or none when it is missing, not a regular file or not a JSON object. */
    juce::NamedValueSet readAll (const juce::File& file, juce::int64& modified)
    {
        modified = -1;
        if (!regularFile (file, modified))
            return {};
        juce::var parsed;
        if (sv::parseJson (file.loadFileAsString(), parsed).failed())
            return {};
        if (auto* object = parsed.getDynamicObject())
            return object->getProperties();
        return {};
    }

    /** The copy, the writes not yet applied and the writer. Shared with the writer thread, so a
        writer left running past the bounded flush never touches freed state. */
    struct Store
    {
        std::mutex lock; // never held across file I/O
        std::condition_variable wake, applied;
        juce::NamedValueSet copy;
        std::deque<std::pair<juce::String, juce::var>> pending;
        int busy = 0; // writes taken off pending but not applied yet
        bool stopping = false, finished = false;
        juce::File file;
        juce::int64 seen = -1; // the file's modification time when last read or written

        void run()
        {
            std::unique_lock hold (lock);
            while (!stopping || !pending.empty())
            {
                if (pending.empty())
                {
                    wake.wait_for (hold, std::chrono::milliseconds (checkEveryMs));
                    if (pending.empty() && !stopping)
                        reread (hold);
                    continue;
                }
                juce::int64 modified = -1;
                const bool missing = !file.exists();
                hold.unlock();
                const bool writable = missing || regularFile (file, modified);
                hold.lock();
                if (!writable)
                {
                    // Something that isn't a file took its place: keep the writes and try again later.
                    if (stopping)
                        break;
                    wake.wait_for (hold, std::chrono::milliseconds (checkEveryMs));
                    continue;
                }
                auto [key, value] = pending.front();
                pending.pop_front();
                ++busy;
                hold.unlock();
                sv::song::setSetting (key, value);
                regularFile (file, modified);
                hold.lock();
                --busy;
                seen = modified;
                applied.notify_all();
            }
            finished = true;
            applied.notify_all();
        }

        /** Re-reads the file when its modification time moved; the copy keeps writes still pending. */
        void reread (std::unique_lock<std::mutex>& hold)
        {
            juce::int64 modified = -1;
            hold.unlock();
            const bool regular = regularFile (file, modified);
            hold.lock();
            if (!regular || modified == seen)
                return;
            hold.unlock();
            auto fresh = readAll (file, modified);
            hold.lock();
            seen = modified;
            for (const auto& [key, value] : pending)
                fresh.set (key, value);
            copy = std::move (fresh);
        }
    };

    struct Shared
    {
        std::mutex lock; // guards users, store and writer; message thread in practice
        int users = 0;
        std::shared_ptr<Store> store;
        std::thread writer;
    };

    Shared& shared()
    {
        static Shared s;
        return s;
    }

    std::shared_ptr<Store> openStore()
    {
        auto& s = shared();
        const std::lock_guard hold (s.lock);
        return s.store;
    }
} // namespace

juce::var get (const juce::String& key, const juce::var& fallback)
{
    if (auto store = openStore())
    {
        const std::lock_guard hold (store->lock);
        if (const auto* value = store->copy.getVarPointer (key); value != nullptr && !value->isVoid())
            return *value;
        return fallback;
    }
    return sv::song::setting (key, fallback);
}

void set (const juce::String& key, const juce::var& value)
{
    if (auto store = openStore())
    {
        const std::lock_guard hold (store->lock);
        store->copy.set (key, value);
        store->pending.emplace_back (key, value);
        store->wake.notify_all();
        return;
    }
    sv::song::setSetting (key, value);
}

bool flush (int timeoutMs)
{
    auto store = openStore();
    if (store == nullptr)
        return true;
    std::unique_lock hold (store->lock);
    return store->applied.wait_for (hold, std::chrono::milliseconds (timeoutMs),
                                    [&] { return store->pending.empty() && store->busy == 0; });
}

InUse::InUse()
{
    auto& s = shared();
    const std::lock_guard hold (s.lock);
    if (s.users++ > 0)
        return;
    auto store = std::make_shared<Store>();
    store->file = sv::song::appFolder().getChildFile ("settings.json");
    store->copy = readAll (store->file, store->seen);
    s.store = store;
    s.writer = std::thread ([store] { store->run(); });
}

InUse::~InUse()
{
    auto& s = shared();
    std::shared_ptr<Store> store;
    std::thread writer;
    {
        const std::lock_guard hold (s.lock);
        if (--s.users > 0)
            return;
        store = std::move (s.store);
        writer = std::move (s.writer);
    }
    bool done = false;
    {
        std::unique_lock hold (store->lock);
        store->stopping = true;
        store->wake.notify_all();
        done = store->applied.wait_for (hold, std::chrono::milliseconds (flushBoundMs), [&] { return store->finished; });
        store->pending.clear(); // past the bound (or with no file to write to) what is left is dropped
    }
    if (done)
        writer.join();
    else
        writer.detach(); // stuck in the file system; it holds its own share of the store
}
} // namespace sv::ui::settings

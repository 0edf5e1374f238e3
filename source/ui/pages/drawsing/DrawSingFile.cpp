/*
 * Holds songs' drawn notes in memory as JSON objects and writes them back from a worker. Reading
 * and storing a section both go through keep, which loads a file on first request; a store then
 * changes the kept object, queues a snapshot of the whole file and launches a drain unless one is
 * running. The queue's mutex guards the pending list and the draining flag, while disk writes run
 * with it released. The worker shares ownership of the queue, so it can finish after the page's
 * object is gone.
 */
#include "ui/pages/drawsing/DrawSingFile.h"

#include "base/JsonText.h"
#include "base/SafeFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace sv::ui::drawsing
{
namespace
{
    const juce::String fileName ("draw-sing.json");
    const juce::String asideName ("draw-sing (unreadable).json");
    const juce::String leftAlone (": it is left as it is, and this song's drawn notes are not saved");

    juce::String text (const juce::var& object, const char* key)
    {
        return object.getProperty (key, {}).toString();
    }

    // Clamps as a double before the cast, since casting an out-of-range double to int is
    // undefined: a "ref" of 200 reads as 127, while an infinity gives the fallback.
    int whole (const juce::var& object, const char* key, int fallback, int low, int high)
    {
        const auto value = object.getProperty (key, fallback);
        // getProperty's fallback covers only an absent member; one present but void would convert
        // to 0, which for "ref" is a real pitch.
        const double number = value.isVoid() ? (double) fallback : (double) value;
        return std::isfinite (number) ? (int) juce::jlimit ((double) low, (double) high, number) : fallback;
    }

    /** What reading the file found. */
    struct Found
    {
        juce::var root;
        bool writable = false, setAside = false;
        juce::String problem;
    };

    // Every return carries an object as root, even on failure, so store can set members on it
    // without a null test.
    Found read (const juce::File& file)
    {
        struct stat info
        {
        };
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        {
            const bool missing = errno == ENOENT; // a missing file is a new one; anything else is left alone
            return { new juce::DynamicObject(), missing, false,
                     missing ? juce::String() : "\"" + fileName + "\" couldn't be read" + leftAlone };
        }
        if (!S_ISREG (info.st_mode)) // a folder, or a FIFO that would block the read
            return { new juce::DynamicObject(), false, false, "\"" + fileName + "\" in the song's voice folder is no file" + leftAlone };
        const juce::String tooLarge = "\"" + fileName + "\" is larger than 16 MB" + leftAlone;
        if ((juce::int64) info.st_size > DrawSingFile::maxBytes)
            return { new juce::DynamicObject(), false, false, tooLarge };

        juce::FileInputStream in (file);
        if (in.failedToOpen())
            return { new juce::DynamicObject(), false, false, "\"" + fileName + "\" couldn't be read" + leftAlone };
        juce::MemoryBlock bytes;
        // Asking for one byte past the limit tells a file of exactly 16777216 bytes, which is
        // accepted, from a longer one.
        if (in.readIntoMemoryBlock (bytes, DrawSingFile::maxBytes + 1) > (size_t) DrawSingFile::maxBytes) // it grew
            return { new juce::DynamicObject(), false, false, tooLarge };

        auto* start = static_cast<const char*> (bytes.getData());
        auto size = bytes.getSize();
        if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (start))
            start += 3, size -= 3;
        juce::var parsed;
        const auto result = sv::parseJson (juce::String::fromUTF8 (start, (int) size), parsed);
        if (result.wasOk() && parsed.isVoid()) // empty text: nothing to keep
            return { new juce::DynamicObject(), true, false, {} };
        // Valid JSON that is no object, such as an array, falls through to the set-aside case
        // because sections need named members.
        if (result.wasOk() && parsed.getDynamicObject() != nullptr)
            return { parsed, true, false, {} };
        const auto why = result.failed() ? " (" + result.getErrorMessage() + ")" : juce::String (" (it holds no object)");
        // Writable although unreadable: the page starts from an empty object, and the flag asks
        // the writer to move the old file first.
        return { new juce::DynamicObject(), true, true,
                 "\"" + fileName + "\" couldn't be read" + why + ": it is set aside as \"" + asideName +
                     "\" when the notes are next saved" };
    }
} // namespace

juce::File stateFileIn (const juce::File& songFolder)
{
    return songFolder == juce::File() ? juce::File() : songFolder.getChildFile ("voice").getChildFile (fileName);
}

juce::var entryToVar (const SectionEntry& entry)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("notes", notesToVar (entry.notes));
    o->setProperty ("lyrics", entry.lyrics);
    o->setProperty ("nextId", entry.nextId);
    // Leaving out -1 round-trips, because entryFromVar falls back to -1; 0 is a real pitch and is
    // written.
    if (entry.ref >= 0)
    {
        o->setProperty ("ref", entry.ref);
        o->setProperty ("refVoice", entry.refVoice);
    }
    if (entry.token.isNotEmpty() && entry.take.isNotEmpty())
    {
        o->setProperty ("token", entry.token);
        o->setProperty ("take", entry.take);
        o->setProperty ("sung", notesToVar (entry.sung));
        // An unknown voice is left out rather than written as empty text, and entryFromVar's
        // hasProperty test keeps the two apart.
        if (entry.sungVoice.has_value())
            o->setProperty ("sungVoice", *entry.sungVoice);
    }
    return o;
}

std::optional<SectionEntry> entryFromVar (const juce::var& value)
{
    const auto* object = value.getDynamicObject();
    if (object == nullptr)
        return std::nullopt;
    SectionEntry entry;
    entry.notes = notesFromVar (value["notes"]);
    entry.lyrics = text (value, "lyrics");
    entry.nextId = whole (value, "nextId", 0, 0, maxNoteId);
    entry.ref = whole (value, "ref", -1, -1, 127);
    entry.refVoice = text (value, "refVoice");
    entry.token = text (value, "token");
    entry.take = text (value, "take");
    entry.sung = notesFromVar (value["sung"]);
    if (object->hasProperty ("sungVoice"))
        entry.sungVoice = text (value, "sungVoice");
    return entry;
}

// Tries the stored path itself, then only its last part in this song's "voice" folder:
// "/old/voice/a.wav" opened from "/new" is looked for at "/new/voice/a.wav".
juce::File trustedTake (const juce::String& storedPath, const juce::File& songFolder)
{
    if (storedPath.isEmpty() || songFolder == juce::File())
        return {};
    const auto isFile = [] (const juce::File& f) { return f.existsAsFile(); };
    // Only a plain absolute path can name a file inside the song: "." and ".." could climb out of it.
    auto parts = juce::StringArray::fromTokens (storedPath, "/\\", {});
    const bool plain = juce::File::isAbsolutePath (storedPath) && !parts.contains (".") && !parts.contains ("..");
    if (plain)
        if (const juce::File stored (storedPath); stored.isAChildOf (songFolder) && isFile (stored))
            return stored;
    // A trailing separator leaves an empty last token; without this, "voice/a.wav/" would yield no
    // name.
    parts.removeEmptyStrings();
    const auto name = parts.isEmpty() ? juce::String() : sv::safeFileName (parts[parts.size() - 1], {});
    if (name.isEmpty())
        return {};
    const auto beside = songFolder.getChildFile ("voice").getChildFile (name);
    return isFile (beside) ? beside : juce::File();
}

bool saveDue (const juce::String& signature, const juce::String& savedKey, juce::uint32 now, juce::uint32 lastEditMs, bool dragging)
{
    // Unsigned subtraction survives the counter's wrap: an edit at 4294967000 and now at 400 give
    // 696 ms, so the save is due.
    return !dragging && signature != savedKey && (juce::uint32) (now - lastEditMs) >= 601;
}

//==================================================================================================

struct DrawSingFile::Queue
{
    // A snapshot of the whole file, not one section's change, which is why a newer one can replace
    // it without losing sections.
    struct Write
    {
        juce::File file;
        juce::NamedValueSet root; // shares the members' values, which nobody changes once built
        bool setAsideFirst = false;
    };

    std::mutex lock; // never held across file I/O
    std::condition_variable idle;
    std::deque<Write> pending;
    // True from before the worker is launched until it finds nothing pending; it keeps two
    // drainers from writing the same file at once.
    bool draining = false;

    /** Queues write; a write of the same file still waiting takes its place (the newest wins). */
    void push (Write write)
    {
        // The caller holds the lock. The replaced write keeps its place in the order.
        for (auto& waiting : pending)
            if (waiting.file == write.file)
            {
                waiting.root = std::move (write.root);
                // Combined rather than replaced: store clears its own flag on handing it over, so
                // the waiting write may be the only one still carrying the request.
                waiting.setAsideFirst = waiting.setAsideFirst || write.setAsideFirst;
                return;
            }
        pending.push_back (std::move (write));
    }

    /** Writes until nothing waits. Run by the one drainer at a time. */
    void drain()
    {
        std::unique_lock hold (lock);
        while (!pending.empty())
        {
            // Taken off the queue before unlocking, so a save of the same file arriving during the
            // write queues anew and lands after it.
            auto write = std::move (pending.front());
            pending.pop_front();
            hold.unlock();
            apply (write);
            hold.lock();
        }
        // Cleared under the same lock hold that saw the queue empty; otherwise a push in between
        // would count on a drainer that is about to leave.
        draining = false;
        idle.notify_all();
    }

    static void apply (const Write& write)
    {
        if (!write.file.getParentDirectory().getParentDirectory().isDirectory())
            return; // the song folder moved or went: don't make it again for this file alone
        if (write.setAsideFirst && write.file.exists() &&
            !write.file.moveFileTo (write.file.getSiblingFile (asideName).getNonexistentSibling (false)))
            return; // what can't be kept aside is not overwritten
        // Builds a separate object, so the worker never touches the kept one that the message
        // thread goes on changing.
        auto* root = new juce::DynamicObject();
        for (const auto& member : write.root)
            root->setProperty (member.name, member.value);
        sv::writeJsonFile (write.file, juce::var (root)); // a failure is retried by the next change
    }
};

DrawSingFile::DrawSingFile (Launch l) : launch (std::move (l)), queue (std::make_shared<Queue>()) {}

DrawSingFile::~DrawSingFile()
{
    flush (flushBoundMs);
}

DrawSingFile::Kept& DrawSingFile::keep (const juce::File& file)
{
    // Later changes made to the file on disk are not noticed once it is kept. Map nodes don't move
    // on insertion, so current and the returned reference stay valid as other songs are added.
    auto [at, added] = kept.try_emplace (file.getFullPathName());
    if (added)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        auto found = read (file);
        at->second = { std::move (found.root), found.writable, found.setAside, std::move (found.problem),
                       juce::Time::getMillisecondCounterHiRes() - started };
    }
    current = &at->second;
    return at->second;
}

juce::var DrawSingFile::entry (const juce::File& file, const juce::String& section)
{
    if (file == juce::File())
        return {};
    return keep (file).root.getProperty (section, {});
}

bool DrawSingFile::store (const juce::File& file, const juce::String& section, const juce::var& entry)
{
    if (file == juce::File())
        return false;
    auto& k = keep (file);
    if (!k.writable)
        return false;
    // Memory changes at once, so entry returns the new value before the disk has it; true from
    // here means queued, not written.
    k.root.getDynamicObject()->setProperty (section, entry);

    bool start = false;
    {
        const std::lock_guard hold (queue->lock);
        // Copies the property set under the lock, so later setProperty calls on the kept object
        // can't alter what waits.
        queue->push ({ file, k.root.getDynamicObject()->getProperties(), std::exchange (k.setAside, false) });
        start = !std::exchange (queue->draining, true);
    }
    // Launched with the lock released, since drain takes it and a launcher running the work
    // immediately would block itself. The lambda holds the queue, not this object.
    if (start && !launch ([q = queue] { q->drain(); }))
    {
        const std::lock_guard hold (queue->lock);
        // Without the reset, later stores would think a drainer was running and launch none.
        queue->draining = false; // the next save or the flush writes what waits
    }
    return true;
}

// The timeout covers only the wait for a worker, not writes made on this thread.
bool DrawSingFile::flush (int timeoutMs)
{
    {
        std::unique_lock hold (queue->lock);
        if (!queue->pending.empty() && !queue->draining)
        {
            queue->draining = true; // no worker could start: write here
            // drain locks the mutex itself, and a std::mutex can't be locked twice by one thread.
            hold.unlock();
            queue->drain();
        }
    }
    std::unique_lock hold (queue->lock);
    // An empty queue isn't enough: the last write has left it while still going to disk, and only
    // draining shows that.
    return queue->idle.wait_for (hold, std::chrono::milliseconds (timeoutMs),
                                 [this] { return queue->pending.empty() && !queue->draining; });
}
} // namespace sv::ui::drawsing

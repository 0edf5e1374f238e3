#pragma once

// "draw-sing.json" in the song folder's "voice" folder: one member per section name, each holding that
// section's notes, words, reference pitch and sung take. The page reads the file once per song and
// keeps it in memory; every save changes the kept copy and hands the whole file to an ordered
// background writer (the newest copy of a file wins), so a slow disk never stalls the editor's tick.
// A file that can't be used is never lost: a too large one, or one that is no file, is left alone
// (nothing is saved), and a malformed one is set aside before the first save. No window needed.

#include "ui/pages/drawsing/DrawSingNotes.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace sv::ui::drawsing
{
/** songFolder's "voice/draw-sing.json"; an empty file for an empty folder (no song open). Pure. */
juce::File stateFileIn (const juce::File& songFolder);

/** One section's entry of the file. */
struct SectionEntry
{
    std::vector<Note> notes;
    juce::String lyrics;
    int nextId = 0;
    int ref = -1; // reference pitch, -1 none
    juce::String refVoice;
    juce::String token; // the sung take's job token; the take and its notes are kept with it
    juce::String take;  // the take file's absolute path
    std::vector<Note> sung;
    std::optional<juce::String> sungVoice;
};

/** The entry as the file keeps it: "notes", "lyrics", "nextId"; "ref" and "refVoice" while ref is 0 or
    more; "token", "take", "sung" and "sungVoice" (when known) while token and take are set. Pure. */
juce::var entryToVar (const SectionEntry& entry);

/** The entry a member of the file holds; none unless it is an object. Missing values read as their
    defaults ("nextId" 0, "ref" -1, empty texts). Pure. */
std::optional<SectionEntry> entryFromVar (const juce::var& value);

/** The take file a stored entry may restore: its path while that names a file inside songFolder, else
    the file of the same name in songFolder's "voice" folder (a moved or copied song); an empty file
    when neither exists. Reads the file system. Any thread. */
juce::File trustedTake (const juce::String& storedPath, const juce::File& songFolder);

/** Whether the tick saves now: no drag under way, the signature differs from the one saved last,
    and at least 601 ms passed since the last change (the millisecond counter, wrapping). Pure. */
bool saveDue (const juce::String& signature, const juce::String& savedKey, juce::uint32 now, juce::uint32 lastEditMs, bool dragging);

/** The kept file and its writer. Message thread. */
class DrawSingFile
{
public:
    /** Starts work on a worker; false when it couldn't (the writes wait for the next save). */
    using Launch = std::function<bool (std::function<void()> work)>;

    static constexpr juce::int64 maxBytes = 16 << 20; // larger files are left alone
    static constexpr int flushBoundMs = 2000;         // how long closing waits for the disk

    explicit DrawSingFile (Launch launch);
    /** Waits at most flushBoundMs for the writes made so far; a writer past that finishes alone. */
    ~DrawSingFile();

    /** Section's member of file as kept: read whole the first time file is asked for (at most
        maxBytes), then kept; void when it has none or file is empty. */
    juce::var entry (const juce::File& file, const juce::String& section);

    /** Sets section's member of file to entry (the other members stay) and queues the file for
        writing; false when file is empty or can't be written without losing what it holds. */
    bool store (const juce::File& file, const juce::String& section, const juce::var& entry);

    /** Waits up to timeoutMs until every queued file is written (or its write failed). */
    bool flush (int timeoutMs);

    /** The sentence for the page when the file asked for last couldn't be used as it stands; empty
        when it is fine. */
    juce::String problem() const { return current != nullptr ? current->problem : juce::String(); }

    /** How long reading the file asked for last took, in milliseconds. */
    double readMs() const noexcept { return current != nullptr ? current->readMs : 0.0; }

    /** The writer's queue, shared with the worker that drains it. */
    struct Queue;

private:
    struct Kept
    {
        juce::var root;        // an object, one member per section name
        bool writable = false; // false: the file is left as it is
        bool setAside = false; // the file on disk is malformed: moved aside before the first write
        juce::String problem;
        double readMs = 0.0;
    };

    Kept& keep (const juce::File& file);

    Launch launch;
    // Every file read in this run, by path: a song opened again finds its own saves, even those still
    // waiting for the writer.
    std::map<juce::String, Kept> kept;
    const Kept* current = nullptr;
    std::shared_ptr<Queue> queue;
};
} // namespace sv::ui::drawsing

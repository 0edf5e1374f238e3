// The library's queries and its one edit.

#include "song/library/Library.h"

#include <cmath>

namespace sv::song::inline library
{
namespace
{
    // Runs at the song tempo, or at double or half speed, within 10 percent.
    bool tempoFits (double loopBpm, double songBpm)
    {
        // For a song at 140, a loop at 70 fits through doubling and one at 150 directly (ratio
        // 1.07), but 155 (1.11) does not. songBpm must be above zero.
        return std::abs (loopBpm * 0.5 / songBpm - 1.0) < 0.1 || std::abs (loopBpm / songBpm - 1.0) < 0.1 ||
               std::abs (loopBpm * 2.0 / songBpm - 1.0) < 0.1;
    }
} // namespace

std::vector<const LibraryEntry*> Library::fxOfKind (SampleKind kind) const
{
    std::vector<const LibraryEntry*> out;
    for (auto& e : entries)
    {
        if (e.kind == kind)
        {
            out.push_back (&e);
            // Moves on so that an entry is listed only once.
            continue;
        }
        // Risers also come as fx loops named for what they do.
        if (kind == SampleKind::riser && e.kind == SampleKind::loop && e.loopKind == LoopKind::fx)
        {
            // Only the file's own name is searched, so a folder called "risers" does not make its
            // loops match.
            auto name = juce::File (e.path).getFileName().toLowerCase();
            if (name.contains ("riser") || name.contains ("uplift") || name.contains ("build") || name.contains ("sweep"))
                out.push_back (&e);
        }
    }
    return out;
}

std::vector<const LibraryEntry*> Library::loopsOfKind (LoopKind kind, double bpm) const
{
    std::vector<const LibraryEntry*> out;
    // Written as a negation so that NaN is turned away too, before tempoFits divides by it.
    if (!(bpm > 0) || !std::isfinite (bpm))
        return out;
    for (auto& e : entries)
        if (e.kind == SampleKind::loop && e.loopKind == kind && e.bpm > 0 && tempoFits (e.bpm, bpm))
            out.push_back (&e);
    return out;
}

// Pointers handed out by the queries must not be used after this: erasing shifts later entries,
// appending may move them all, and overwriting changes what they show.
void Library::replace (const juce::String& path, const LibraryEntry* entry)
{
    auto found = std::find_if (entries.begin(), entries.end(), [&] (const LibraryEntry& e) { return e.path == path; });
    if (entry == nullptr)
    {
        // Removing a path that isn't listed changes nothing.
        if (found != entries.end())
            entries.erase (found);
        return;
    }
    // Overwriting in place keeps the entry's position in the scan order.
    if (found != entries.end())
        *found = *entry;
    else
        entries.push_back (*entry);
}
} // namespace sv::song::library

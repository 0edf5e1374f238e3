/*
 * Keeps the registry behind the script's "do" and "wait" words: one process-wide list in order of
 * registration, in which a Word owns its entry by id and erases it when destroyed. Lookups walk
 * from the newest end, so an earlier word answers again once the later one is gone.
 */
#include "ui/demo/DemoWords.h"

#include <utility>
#include <vector>

namespace sv::demo
{
namespace
{
    struct Entry
    {
        int id = 0;
        juce::String name;
        WordAction action;
        WaitCondition condition;
    };

    std::vector<Entry>& entries()
    {
        static std::vector<Entry> list;
        return list;
    }

    int add (Entry entry)
    {
        // Ids start at 1, so that 0 can mark an empty or moved-from Word.
        static int lastId = 0;
        entry.id = ++lastId;
        entries().push_back (std::move (entry));
        return lastId;
    }

    // The newest entry of that name and sort.
    Entry* find (const juce::String& name, bool condition)
    {
        auto& list = entries();
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->name == name && (it->condition != nullptr) == condition)
                return &*it;
        return nullptr;
    }
} // namespace

Word Word::action (const juce::String& name, WordAction action)
{
    return Word (add ({ 0, name, std::move (action), {} }));
}

Word Word::condition (const juce::String& name, WaitCondition condition)
{
    return Word (add ({ 0, name, {}, std::move (condition) }));
}

Word::Word (Word&& other) noexcept : id (std::exchange (other.id, 0)) {}

Word& Word::operator= (Word&& other) noexcept
{
    if (this != &other)
    {
        // The entry held so far passes to a local, whose destructor erases it at the end of this
        // block.
        Word gone (std::move (*this));
        id = std::exchange (other.id, 0);
    }
    return *this;
}

Word::~Word()
{
    if (id == 0)
        return;
    auto& list = entries();
    std::erase_if (list, [this] (const Entry& e) { return e.id == id; });
}

std::optional<juce::String> runWord (const juce::String& name, const WordCall& call)
{
    const auto* entry = find (name, false);
    // A word registered with an empty function has no condition either, so it is found here and
    // must not be called.
    if (entry == nullptr || entry->action == nullptr)
        return std::nullopt;
    // A copy: the action may register or drop words.
    const auto action = entry->action;
    return action (call);
}

std::optional<bool> conditionHolds (const juce::String& name)
{
    // Called in place, not copied: a condition may keep state between looks (where the play head was).
    auto* entry = find (name, true);
    if (entry == nullptr)
        return std::nullopt;
    // The entry lies inside the list, so a condition must not register or drop words while it
    // runs.
    return entry->condition();
}

juce::StringArray knownWords (bool conditions)
{
    juce::StringArray names;
    for (const auto& e : entries())
        if ((e.condition != nullptr) == conditions)
            names.addIfNotAlreadyThere (e.name);
    names.sort (false);
    return names;
}
} // namespace sv::demo

#pragma once

// The words pages add to the demo script: "do NAME [ARGS]" runs an action a person can't reach by pointer
// and keys here (a native file chooser, a drag out to another application), "wait NAME" waits until a
// condition holds (the song opened, the transport running). Each page keeps the Word objects of its own
// words; the director knows none of them by name. Message thread only.

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace sv::demo
{
/** What "do NAME ARGS" hands the word: ARGS split at blanks, and ARGS as written. */
struct WordCall
{
    juce::StringArray args;
    juce::String rest;
};

/** A "do" word's work: returns empty when done, else why it could not (the script fails with that). */
using WordAction = std::function<juce::String (const WordCall&)>;

/** A "wait" word's condition: whether what the script waits for holds now. */
using WaitCondition = std::function<bool()>;

/** One registered word, known while the object lives. A later word of the same name hides an earlier
    one until it goes (two editors in one process: the newest answers). */
class Word
{
public:
    Word() = default;
    static Word action (const juce::String& name, WordAction action);
    static Word condition (const juce::String& name, WaitCondition condition);

    Word (Word&& other) noexcept;
    Word& operator= (Word&& other) noexcept;
    ~Word();

    Word (const Word&) = delete;
    Word& operator= (const Word&) = delete;

private:
    explicit Word (int registered) : id (registered) {}
    int id = 0;
};

/** Runs the "do" word name: nothing when no such word is registered, else what its action returned. */
std::optional<juce::String> runWord (const juce::String& name, const WordCall& call);

/** Asks the "wait" word name: nothing when no such word is registered, else whether it holds. */
std::optional<bool> conditionHolds (const juce::String& name);

/** The registered words of one sort ("do" actions or "wait" conditions), sorted, each once. */
juce::StringArray knownWords (bool conditions);
} // namespace sv::demo

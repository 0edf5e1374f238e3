#pragma once

// Every file the program writes goes through replaceFileAtomically, and every file name made from
// user or outside text goes through safeFileName.

#include <juce_core/juce_core.h>

#include <functional>

namespace sv::inline base
{
/** Writes data to a temporary file beside target and renames it over target, so a crash or a full
    disk never leaves a half-written file. Creates missing parent folders. Returns false (and leaves
    target as it was) when anything fails. Any thread. */
bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes);
bool replaceFileAtomically (const juce::File& target, const juce::String& text);

/** The same for large files written piece by piece: `write` fills the temporary file it is given
    (it need not hold everything in memory first) and answers whether it succeeded; only then does
    the temporary replace target. Any thread. */
bool replaceFileAtomically (const juce::File& target, const std::function<bool (const juce::File& temporary)>& write);

/** A hidden sibling of target to write before renaming it over target, deleted with this object
    unless it was moved: ".<name>_temp-<process id>-<random><extension>", so that a cleanup can
    tell whose it is (see isLiveTemporary). Any thread. */
class TemporarySibling
{
public:
    explicit TemporarySibling (const juce::File& target);
    ~TemporarySibling();
    TemporarySibling (const TemporarySibling&) = delete;
    TemporarySibling& operator= (const TemporarySibling&) = delete;

    const juce::File& getFile() const { return temporary; }

    /** Renames the temporary over the target; false (the temporary deleted) when it can't. */
    bool overwriteTarget();

private:
    juce::File target, temporary;
};

/** Whether a hidden temporary write may still be going on: its name carries the id of a process
    that still runs (this one included) and it changed within the last hour. Temporaries of
    processes that ended, older ones and ones named otherwise are left-overs. Any thread. */
bool isLiveTemporary (const juce::File& file);

/** Writes a JSON value as multi-line text with CR LF line ends, atomically. Non-finite numbers are
    written as 0 so that every reader accepts the file. */
bool writeJsonFile (const juce::File& target, const juce::var& value);

/** A copy of value with every non-finite double replaced by 0 (recursively). */
juce::var finiteJson (const juce::var& value);

/** Turns outside text into one safe file-name component: no path separators, no "." or "..",
    no control or reserved characters, at most maxLength characters. Never empty: returns fallback
    when nothing is left. */
juce::String safeFileName (const juce::String& text, const juce::String& fallback = "untitled", int maxLength = 120);
} // namespace sv::base

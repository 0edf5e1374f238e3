/*
 * Replaces files whole: the new content goes to a temporary file beside the target, which is then
 * moved over it, so a failed write leaves the old file in place. TemporarySibling names that file
 * and deletes it on every path that doesn't complete the move. The name carries the writer's
 * process id, which isLiveTemporary reads back to tell a write in progress from a leftover. JSON
 * goes through the same path after its non-finite numbers are replaced.
 */
#include "base/SafeFile.h"

#include "base/Processes.h"

#include <cmath>
#include <cstring>

namespace sv::inline base
{
namespace
{
    constexpr const char* temporaryTag = "_temp-";
    constexpr juce::int64 liveTemporaryMs = 60 * 60 * 1000; // a write untouched this long has ended
} // namespace

// For song.json written by process 1234 the name looks like .song_temp-1234-5f3a.json.
// isLiveTemporary depends on this layout, so change both together. Staying in the target's folder
// keeps the final move on one file system.
TemporarySibling::TemporarySibling (const juce::File& targetFile) : target (targetFile)
{
    const auto stem = "." + target.getFileNameWithoutExtension() + temporaryTag + juce::String (thisProcess()) + "-";
    do
        temporary = target.getSiblingFile (stem + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) +
                                           target.getFileExtension());
    while (temporary.exists());
}

TemporarySibling::~TemporarySibling()
{
    if (temporary.exists())
        temporary.deleteFile();
}

bool TemporarySibling::overwriteTarget()
{
    if (temporary.replaceFileIn (target))
        return true;
    temporary.deleteFile();
    return false;
}

bool isLiveTemporary (const juce::File& file)
{
    const auto name = file.getFileName();
    // The last tag counts, as the target's own name may contain the same text.
    const int tag = name.lastIndexOf (temporaryTag);
    if (tag < 0)
        return false;
    const auto digits = name.substring (tag + (int) std::strlen (temporaryTag)).upToFirstOccurrenceOf ("-", false, false);
    if (digits.isEmpty() || !digits.containsOnly ("0123456789"))
        return false;
    const auto age = juce::Time::getCurrentTime().toMilliseconds() - file.getLastModificationTime().toMilliseconds();
    // Both tests are needed: a process id can be reused by another program after the writer has
    // gone, and the age limit ends that false match.
    return age < liveTemporaryMs && processRuns (digits.getIntValue());
}

bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return false;
    if (!target.getParentDirectory().createDirectory())
        return false;

    // a uniquely named sibling next to target, renamed over it on success
    TemporarySibling temp (target);
    {
        // The inner scope closes the stream before the move, since Windows won't replace an open
        // file. On an early return the stream closes first and temp then deletes the file.
        juce::FileOutputStream out (temp.getFile());
        if (!out.openedOk())
            return false;
        if (numBytes > 0 && !out.write (data, numBytes))
            return false;
        // Writes are buffered, so an error such as a full disk may show only after the flush.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTarget();
}

bool replaceFileAtomically (const juce::File& target, const std::function<bool (const juce::File& temporary)>& write)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return false;
    if (!target.getParentDirectory().createDirectory())
        return false;

    TemporarySibling temp (target);
    // The callback must have closed the file when it returns true, because the move follows at
    // once.
    if (!write || !write (temp.getFile()))
        return false;
    return temp.overwriteTarget();
}

bool replaceFileAtomically (const juce::File& target, const juce::String& text)
{
    auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating zero: "abc" is 4 bytes, of which 3 are written.
    return replaceFileAtomically (target, utf8.getAddress(), utf8.sizeInBytes() - 1);
}

// JSON has no form for infinity or NaN, so they become 0; parseJson can produce an infinity from
// 1e999. Containers are rebuilt at every level, leaving the caller's value unchanged.
juce::var finiteJson (const juce::var& value)
{
    if (value.isDouble())
        return std::isfinite ((double) value) ? value : juce::var (0);

    if (auto* array = value.getArray())
    {
        juce::Array<juce::var> copy;
        copy.ensureStorageAllocated (array->size());
        for (auto& v : *array)
            copy.add (finiteJson (v));
        return copy;
    }

    if (auto* object = value.getDynamicObject())
    {
        auto* copy = new juce::DynamicObject();
        for (auto& p : object->getProperties())
            copy->setProperty (p.name, finiteJson (p.value));
        return juce::var (copy);
    }
    return value;
}

bool writeJsonFile (const juce::File& target, const juce::var& value)
{
    // The framework's multi-line writer already ends its lines with CR LF. (String::replace is
    // quadratic on large texts, so nothing is rewritten here.)
    return replaceFileAtomically (target, juce::JSON::toString (finiteJson (value), false));
}

// The order matters: " a/b:c. " becomes " a_b_c. ", then "a_b_c" once spaces and outer dots go.
// The tilde is tested after that trimming, because ".~x" only then starts with one.
juce::String safeFileName (const juce::String& text, const juce::String& fallback, int maxLength)
{
    juce::String out;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        auto c = *p;
        if (c < 32 || c == 127 || juce::String ("/\\:*?\"<>|").containsChar (c))
            out << '_';
        else
            out << juce::String::charToString (c);
    }
    out = out.trim().trimCharactersAtStart (".").trimCharactersAtEnd (". ");
    if (out.startsWithChar ('~')) // the framework reads a leading "~" as the home folder
        out = "_" + out.substring (1);
    // Counts characters, not bytes. The cut can land just after a space, hence the second trim:
    // "ab cd" cut to 3 gives "ab".
    if (out.length() > maxLength)
        out = out.substring (0, maxLength).trimEnd();
    if (out.isEmpty() || out.containsOnly ("_"))
        return fallback;
    return out;
}
} // namespace sv::base

/*
 * Builds and installs a script and the Max device that runs it. The script is a text template with
 * the song file's path escaped into it, and the device is a patcher text wrapped in a small binary
 * container. installSongHelperFiles puts both in the helper folder and copies the script into the
 * Max library folders, carrying on when one of them cannot be written.
 */
#include "song/work/SongHelperFiles.h"

#include "base/SafeFile.h"
#include "song/job/SessionFile.h"

#include <cstdlib>

namespace sv::song::inline work
{
namespace
{
    void appendInt (juce::MemoryOutputStream& out, int value)
    {
        out.writeInt (value); // little-endian
    }

    // Writes exactly four bytes without a terminating zero, so a tag must have at least four
    // characters.
    void appendTag (juce::MemoryOutputStream& out, const char* tag)
    {
        out.write (tag, 4);
    }
} // namespace

juce::String javaScriptEscaped (const juce::String& text)
{
    juce::String out;
    // Room for the text plus a few escapes; more of them simply make the string grow.
    out.preallocateBytes (text.getNumBytesAsUTF8() + 8);
    // Steps by whole characters rather than bytes, so accented letters in a path come through
    // intact.
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '\\' || c == '"')
            out << '\\' << juce::String::charToString (c);
        else if (c == '\n')
            out << "\\n";
        else if (c == '\r')
            out << "\\r";
        else if (c == '\t')
            out << "\\t";
        else if (c < 0x20 || c == 0x7f || c == 0x2028 || c == 0x2029)
            out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
        else
            out << juce::String::charToString (c);
    }
    return out;
}

juce::String songHelperScript (const juce::File& latestSong)
{
    // Replaces every placeholder in the template, with the path escaped because it lands inside
    // quoted strings.
    const auto script =
        juce::String::fromUTF8 (songHelperScriptTemplate()).replace ("@POSIX@", javaScriptEscaped (latestSong.getFullPathName()));
    // Everything is brought to LF first; otherwise a CR LF already present would turn into CR CR
    // LF.
    return script.replace ("\r\n", "\n").replace ("\n", "\r\n");
}

juce::MemoryBlock songHelperDevice()
{
    const juce::String patcher = juce::String::fromUTF8 (songHelperPatcher());
    // The chunk's length is in bytes, which exceeds the character count as soon as the text is not
    // plain ASCII.
    const auto bytes = (int) patcher.getNumBytesAsUTF8();

    juce::MemoryOutputStream out;
    appendTag (out, "ampf");
    appendInt (out, 4);
    appendTag (out, "aaaa"); // an audio effect
    appendTag (out, "meta");
    appendInt (out, 4);
    appendInt (out, 0);
    appendTag (out, "ptch");
    // The extra one is the zero byte written after the text, which belongs to the chunk.
    appendInt (out, bytes + 1);
    out.write (patcher.toRawUTF8(), (size_t) bytes);
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::File documentsFolder()
{
    // An unset, empty or relative value falls through to the platform's folder.
    if (const auto* value = std::getenv ("SV_DOCUMENTS_FOLDER"))
        if (const auto text = juce::String::fromUTF8 (value); juce::File::isAbsolutePath (text))
            return juce::File (text);
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

SongHelperInstall installSongHelperFiles (const juce::File& appFolder, const juce::File& documents)
{
    SongHelperInstall result;
    const auto helperFolder = appFolder.getChildFile (songHelperFolderName);
    helperFolder.createDirectory();

    // Built once, so every installed copy is identical.
    const auto script = songHelperScript (appFolder.getChildFile (job::latestSongFileName));
    const auto writeScript = [&] (const juce::File& folder)
    {
        const auto file = folder.getChildFile (songHelperScriptName);
        // Only a script that was really written is listed.
        if (replaceFileAtomically (file, script))
            result.scripts.add (file);
    };

    writeScript (helperFolder);
    // Max looks for scripts in its library folders, so the device finds the script wherever Live opens it.
    for (const auto* max : { "Max 8", "Max 9" })
        if (documents != juce::File())
            if (const auto library = documents.getChildFile (max).getChildFile ("Library"); library.createDirectory())
                writeScript (library);

    const auto device = songHelperDevice();
    // The 33 bytes are the container: eight 4-byte fields before the text and the zero byte after
    // it. Adding a field to songHelperDevice changes this number too.
    result.patcherBytes = (int) device.getSize() - 33;
    result.device = helperFolder.getChildFile (songHelperDeviceName);
    replaceFileAtomically (result.device, device.getData(), device.getSize());
    return result;
}
} // namespace sv::song::work

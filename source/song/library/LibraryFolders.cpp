/*
 * Gathers the folders to search for samples: fixed places under the home, music and documents
 * folders first, then the lines of the user's own list. Both sources pass the same two tests,
 * being an existing directory and not being in the result yet, so a folder reached twice keeps its
 * first position. The overload without arguments supplies the system's locations.
 */
#include "song/library/LibraryFolders.h"

#include "song/files/AppFolder.h"
#include "song/model/SongFolder.h"

namespace sv::song::inline library
{
namespace
{
    // A line of the user's list as a folder: "/" starts an absolute path, "~" the home folder.
    // Anything else (a relative path, "~name") names no folder.
    juce::File folderOfLine (const juce::String& line, const juce::File& home)
    {
        if (line.startsWithChar ('/'))
            return juce::File (line);
        if (line == "~")
            return home;
        // "~/Loops" becomes "Loops" inside home. The slash has to go as well, because getChildFile
        // takes a path starting with one as absolute and would ignore home.
        if (line.startsWith ("~/"))
            return home.getChildFile (line.substring (2));
        // An empty line also ends here, as the empty File that the caller skips.
        return {};
    }

    bool holds (const juce::Array<juce::File>& list, const juce::File& folder)
    {
        for (const auto& f : list)
            if (f == folder || file::isSameFolder (f, folder))
                return true;
        return false;
    }
} // namespace

juce::Array<juce::File> libraryFolders (const juce::File& home, const juce::File& music, const juce::File& documents,
                                        const juce::File& appFolder)
{
    juce::Array<juce::File> folders;
    for (const auto& folder : { home.getChildFile ("Splice"), music.getChildFile ("Splice"), documents.getChildFile ("Splice"),
                                documents.getChildFile ("WAVS").getChildFile ("Samples") })
        if (folder.isDirectory() && !holds (folders, folder))
            folders.add (folder);

    juce::StringArray lines;
    // A missing list file loads as empty text and adds no folders.
    lines.addLines (appFolder.getChildFile ("sample-folders.txt").loadFileAsString()); // CR LF, LF or CR
    for (const auto& line : lines)
    {
        // Trimmed first, since folderOfLine looks at the very first character and an indented path
        // would name no folder.
        const auto folder = folderOfLine (line.trim(), home);
        if (folder != juce::File() && folder.isDirectory() && !holds (folders, folder))
            folders.add (folder);
    }
    return folders;
}

juce::Array<juce::File> libraryFolders()
{
    return libraryFolders (juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                           juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                           juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), files::appFolder());
}
} // namespace sv::song::library

/*
 * Converts the paths in a song between the form kept on disk and the form used in memory. Both
 * directions go through forEachPath, which hands out references so that a callback can rewrite
 * each string in place. Storing shortens paths inside the song's folder; resolving joins them to
 * the folder now opened, and may move old absolute paths over from the folder they were saved in.
 */
#include "song/model/SongPaths.h"

namespace sv::song::inline model::file
{
namespace
{
    /** A leading "~" would be read as the home folder, so such a relative path starts with "./". */
    juce::String relativeText (const juce::String& path)
    {
        auto text = path.replaceCharacter ('\\', '/');
        return text.startsWithChar ('~') ? "./" + text : text;
    }
} // namespace

void forEachPath (Song& song, const std::function<void (juce::String&)>& fn)
{
    for (auto& [note, path] : song.drumSamples)
        fn (path);
    for (auto& part : song.parts)
    {
        fn (part.samplePath);
        fn (part.tune.source);
        for (auto& candidate : part.candidates)
            fn (candidate);
        for (auto& [note, path] : part.kit)
            fn (path);
        for (auto& hit : part.fxHits)
            fn (hit.path);
    }
}

juce::String storedPath (const juce::String& path, const juce::File& folder)
{
    if (path.isEmpty() || folder == juce::File() || !juce::File::isAbsolutePath (path))
        return path;
    const juce::File f (path);
    if (f == folder)
        return ".";
    if (!f.isAChildOf (folder))
        return path;
    return relativeText (f.getRelativePathFrom (folder));
}

juce::String resolvedPath (const juce::String& stored, const juce::File& folder, const juce::File& savedFolder)
{
    if (stored.isEmpty() || folder == juce::File())
        return stored;
    if (!juce::File::isAbsolutePath (stored))
        return folder.getChildFile (stored).getFullPathName();
    const juce::File f (stored);
    if (savedFolder == juce::File() || savedFolder == folder)
        return stored;
    if (f == savedFolder)
        return folder.getFullPathName();
    // Saved in /a/X and opened in /b/X, "/a/X/stems/1.wav" becomes "/b/X/stems/1.wav" if that
    // exists. Otherwise the old path is kept, as the file may still be there.
    if (f.isAChildOf (savedFolder))
        if (const auto here = folder.getChildFile (f.getRelativePathFrom (savedFolder)); here.exists())
            return here.getFullPathName();
    return stored;
}

juce::File resolvedFile (const juce::String& stored, const juce::File& folder, const juce::File& savedFolder)
{
    const auto path = resolvedPath (stored, folder, savedFolder);
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::File savedFolderOf (const juce::var& fileValue)
{
    // The first key holding an absolute path decides; the later ones are then not looked at.
    for (auto* key : { "plan", "mix", "midi" })
    {
        const auto text = fileValue.getProperty (key, {}).toString();
        if (text.isEmpty() || !juce::File::isAbsolutePath (text))
            continue;
        const auto parent = juce::File (text).getParentDirectory();
        // A whole-song edit renders into a folder of its own inside the song's.
        const auto above = parent.getParentDirectory();
        // For "/m/Songs/Tune/edit/plan.json" the parent is "edit" and the folder two above it is
        // "Songs", so "Tune" is returned. For "/m/Songs/Tune/plan.json" that test meets "m", and
        // the parent "Tune" is returned below.
        if (above.getParentDirectory().getFileName() == "Songs" && above.getParentDirectory() != above)
            return above;
        return parent;
    }
    return {};
}

void storePaths (Song& song, const juce::File& folder)
{
    forEachPath (song,
                 [&] (juce::String& path)
                 {
                     // Only a path that storedPath changed gets the "./" mark: "stems/a.wav"
                     // becomes "./stems/a.wav". Text that came back unchanged, such as a pack name
                     // or an outside path, must stay unmarked, or resolvePaths would take a name
                     // for a file.
                     if (const auto stored = storedPath (path, folder); stored != path)
                         path = stored.startsWith ("./") || stored == "." ? stored : "./" + stored;
                 });
}

void resolvePaths (Song& song, const juce::File& folder, const juce::File& savedFolder)
{
    // Beside paths the song holds names (a drum part's packs): only "./" marks a relative path.
    forEachPath (song,
                 [&] (juce::String& path)
                 {
                     if (juce::File::isAbsolutePath (path) || path == "." || path.startsWith ("./"))
                         path = resolvedPath (path, folder, savedFolder);
                 });
}
} // namespace sv::song::model::file

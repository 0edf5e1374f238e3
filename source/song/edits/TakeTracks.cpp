/*
 * Changes the track list using stems that already exist. Taking a track from another take reads
 * that take's saved song, copies one part out of it and links the part's stem into this song's
 * folder; removing a track drops it and has the full mix rebuilt. Both edits copy the song under
 * the lock, do their file work without it and take the lock again to publish. Parts, track infos
 * and rendered stems are matched by index, so each edit has to keep those lists in step.
 */
#include "song/edits/TakeTracks.h"

#include "base/JsonText.h"
#include "base/SafeFile.h"
#include "song/edits/FullMix.h"
#include "song/job/SessionFile.h"
#include "song/model/SongFile.h"
#include "song/model/SongFolder.h"
#include "song/model/SongPaths.h"

#include <unistd.h>

namespace sv::song::inline edits
{
namespace
{
    // The part names are UTF-8, which the plain char* constructor of juce::String doesn't decode.
    juce::String textOf (const std::string& s)
    {
        return juce::String (juce::CharPointer_UTF8 (s.c_str()));
    }

    /** The song and stem list of a take's "song.json"; false when it can't be read as a song. */
    bool readTake (const juce::File& folder, Song& song, juce::StringArray& stems)
    {
        juce::var parsed;
        if (readJsonFile (folder.getChildFile (file::songFileName), parsed).failed() || !parsed.isObject())
            return false;
        if (file::readSong (parsed.getProperty ("song", {}), song).failed())
            return false;
        // The take's own files are named relative to its folder: in full here, they are borrowed.
        const auto savedFolder = file::savedFolderOf (parsed);
        file::resolvePaths (song, folder, savedFolder);
        // The stems keep the order of the saved list, because a part finds its stem by index. A
        // song without a "stems" list still reads as a success with no stems, so a caller has to
        // check the stem index separately.
        if (auto* list = parsed.getProperty ("stems", {}).getArray())
            for (auto& entry : *list)
                stems.add (file::resolvedPath (entry.toString(), folder, savedFolder));
        return true;
    }

    /** A hard link of from at to (one file's space on one file system), else a whole copy. */
    bool linkOrCopy (const juce::File& from, const juce::File& to)
    {
        if (!to.getParentDirectory().createDirectory())
            return false;
        // link() fails across file systems and also when the target name is taken; both cases go
        // on to the copy.
        if (::link (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
            return true;
        // The copy is made beside the target and moved over it only when complete, so a copy that
        // breaks off leaves no partial stem under the final name.
        sv::TemporarySibling temp (to);
        return from.copyFileTo (temp.getFile()) && temp.overwriteTarget();
    }
} // namespace

juce::String takeNameOf (const juce::String& title)
{
    const int open = title.indexOf ("(take");
    if (open < 0)
        return "take 1";
    // The search for ")" starts at the "(" found above, so an earlier bracket in the title doesn't
    // end the name. In "Rain (take 3)" open is 5 and close is 12, and characters 6 to 11 are "take
    // 3".
    const int close = title.indexOfChar (open, ')');
    return close < 0 ? title.substring (open + 1) : title.substring (open + 1, close);
}

int trackForTakePart (const Song& song, const juce::File& takeFolder, int part)
{
    Song take;
    juce::StringArray stems;
    if (!readTake (takeFolder, take, stems) || part < 0 || part >= (int) take.parts.size())
        return -1;
    // Walking from the end makes the last track win when several share the name; the names have to
    // match exactly.
    for (int t = (int) song.parts.size() - 1; t >= 0; --t)
        if (song.parts[(size_t) t].name == take.parts[(size_t) part].name)
            return t;
    return -1;
}

void applyFromTake (EditContext& context, int track)
{
    juce::File takeFolder;
    int partIndex = -1;
    Song copy;
    context.withLock (
        [&] (EditArgs& args, Status& status)
        {
            // A take index out of range leaves takeFolder empty, which ends the edit right after
            // the lock.
            const int k = args.takeArgs[1];
            if (k < 0 || k >= status.takes.size())
                return;
            takeFolder = status.takes[k];
            partIndex = args.takeArgs[2];
            copy = context.openSongCopy();
        });
    if (takeFolder == juce::File())
        return;

    Song take;
    juce::StringArray stems;
    // The part index is checked against both lists, since the saved stem list may be shorter than
    // the part list.
    if (!readTake (takeFolder, take, stems) || partIndex < 0 || partIndex >= (int) take.parts.size() || partIndex >= stems.size())
        return;
    // Only an absolute path names a file: a relative one would be read against whatever the
    // working folder happens to be.
    const auto& stemPath = stems[partIndex];
    if (!juce::File::isAbsolutePath (stemPath) || !juce::File (stemPath).existsAsFile())
        return;

    // A track outside the song, such as -1, means append. The limit on tracks matters only then,
    // as replacing doesn't lengthen the list.
    const bool replaces = track >= 0 && track < (int) copy.parts.size();
    if (!replaces && (int) copy.parts.size() >= maxTracks)
        return;
    const auto folder = context.songFolder();
    if (folder == juce::File())
        return;

    auto part = take.parts[(size_t) partIndex];
    // The old remix text stays behind the origin, as in "from take 3. " and then the part's own
    // line.
    part.remix = "from " + takeNameOf (take.title) + ". " + part.remix;
    // The drum samples are held by the song and not by the part, so a drum part has to bring its
    // take's set along.
    if (part.kind == PartKind::drums)
        copy.drumSamples = take.drumSamples;

    // The stem is linked into this song's folder, so deleting the other take loses nothing here.
    const int index = replaces ? track : (int) copy.parts.size();
    const auto stemsFolder = folder.getChildFile (job::stemsFolderName);
    // Each try takes a new edit number until the name is free, which link() needs as it won't
    // replace a file.
    auto stem = stemsFolder.getChildFile (job::stemFileName (index, textOf (part.name), "take", context.nextEditNumber()));
    while (stem.exists())
        stem = stemsFolder.getChildFile (job::stemFileName (index, textOf (part.name), "take", context.nextEditNumber()));
    if (!linkOrCopy (juce::File (stemPath), stem))
        return;

    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            auto infos = status.trackInfos;
            // Sized to the parts before the new one is added, so that an appended info lands at
            // the new part's index: with 5 parts the list is made 5 long and the new entry gets
            // index 5.
            infos.resize (copy.parts.size());
            // Built before part is moved into the copy, as its name can't be relied on afterwards.
            const auto sentence = textOf (part.name) + " is now from another take";
            if (replaces)
            {
                copy.parts[(size_t) track] = std::move (part);
                infos[(size_t) track] = context.describeTrack (copy.parts[(size_t) track], stem, copy);
                if ((size_t) track < status.rendered.stems.size())
                    status.rendered.stems[(size_t) track] = stem;
            }
            else
            {
                copy.parts.push_back (std::move (part));
                infos.push_back (context.describeTrack (copy.parts.back(), stem, copy));
                // The stem is appended only when the list has exactly one for each earlier part;
                // with a shorter list it would land at another track's index.
                if (status.rendered.stems.size() + 1 == copy.parts.size())
                    status.rendered.stems.push_back (stem);
            }
            status.message = sentence;
            context.publish (std::move (copy), std::move (infos));
        });
}

void removeTrack (EditContext& context, int track)
{
    Song copy;
    std::vector<TrackInfo> infos;
    bool ok = false;
    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            copy = context.openSongCopy();
            // The song has to keep at least one track, and the infos have to reach this one,
            // because the same index is erased from both lists below.
            ok = track >= 0 && track < (int) copy.parts.size() && track < (int) status.trackInfos.size() && copy.parts.size() >= 2;
            if (ok)
                infos = status.trackInfos;
        });
    if (!ok)
        return;

    // The name is kept for the sentence, as the part is gone after the erase.
    const auto name = textOf (copy.parts[(size_t) track].name);
    copy.parts.erase (copy.parts.begin() + track);
    infos.erase (infos.begin() + track);
    // Runs on the shortened lists, so the removed track is no longer among those handed to the
    // mix, and before the publish, without the lock.
    rebuildFullMix (context, copy, infos);

    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            if ((size_t) track < status.rendered.stems.size())
                status.rendered.stems.erase (status.rendered.stems.begin() + track);
            context.dropTrackEdits (track);
            status.message = "\"" + name + "\" removed";
            context.publish (std::move (copy), std::move (infos));
        });
}
} // namespace sv::song::edits

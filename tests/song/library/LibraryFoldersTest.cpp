// The library rescan's folder list: default folders that exist, in order, then the user's list with
// its untidy lines, and no folder twice.

#include "song/library/LibraryFolders.h"

#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

namespace
{
using sv::test::TempFolder;

// EXPECT_EQ on two of these arrays checks the order and the count as well as the names.
juce::StringArray pathsOf (std::initializer_list<juce::File> folders)
{
    juce::StringArray paths;
    for (const auto& f : folders)
        paths.add (f.getFullPathName());
    return paths;
}

// Holds all four starting folders under one temporary root. Only home and app exist at first;
// music and documents appear when a test makes something inside them. The root must stay declared
// first, because the other members are initialised from it.
struct Folders
{
    TempFolder root;
    juce::File home = root.file ("home"), music = home.getChildFile ("Music"), documents = home.getChildFile ("Documents"),
               app = root.file ("app");

    Folders()
    {
        home.createDirectory();
        app.createDirectory();
    }

    // Creates missing parents too, so making WAVS/Samples also makes Documents.
    juce::File make (const juce::File& folder) const
    {
        EXPECT_TRUE (folder.createDirectory().wasOk());
        return folder;
    }

    // ASSERT_TRUE needs a function returning void, and a failure leaves this function only: the
    // calling test carries on.
    void list (const juce::String& text) const { ASSERT_TRUE (app.getChildFile ("sample-folders.txt").replaceWithText (text)); }

    // Asks again on each call, so a test can change the disk between two calls and compare the
    // results.
    juce::StringArray found() const
    {
        juce::StringArray paths;
        for (const auto& f : sv::song::libraryFolders (home, music, documents, app))
            paths.add (f.getFullPathName());
        return paths;
    }
};
} // namespace

TEST (LibraryFolders, DefaultsThatExistComeFirstInTheirOrder)
{
    Folders f;
    EXPECT_TRUE (f.found().isEmpty()) << "no folder at all still gives a list (an empty one)";

    const auto wavs = f.make (f.documents.getChildFile ("WAVS/Samples"));
    const auto splice = f.make (f.home.getChildFile ("Splice"));
    // The WAVS folder was made first yet comes last, so the order is that of the defaults and not
    // of creation.
    EXPECT_EQ (f.found(), pathsOf ({ splice, wavs }));

    const auto musicSplice = f.make (f.music.getChildFile ("Splice"));
    const auto docsSplice = f.make (f.documents.getChildFile ("Splice"));
    EXPECT_EQ (f.found(), pathsOf ({ splice, musicSplice, docsSplice, wavs }));

    // A file under a default folder's name does not count: four folders less this one leaves
    // three.
    f.home.getChildFile ("Splice").deleteRecursively();
    f.home.getChildFile ("Splice").replaceWithText ("a file, not a folder");
    EXPECT_EQ (f.found().size(), 3);
}

TEST (LibraryFolders, TheUsersLinesAreTrimmedAbsoluteExistingAndNeverTwice)
{
    Folders f;
    const auto splice = f.make (f.home.getChildFile ("Splice"));
    const auto loops = f.make (f.root.file ("Drive/Loops"));
    const auto samples = f.make (f.home.getChildFile ("Samples"));
    const auto gone = f.make (f.root.file ("Gone"));
    // It exists under home, so the relative line "Loops/Drums" would show up in the result if it
    // were resolved against home.
    f.make (f.home.getChildFile ("Loops/Drums"));
    const auto space = f.make (f.root.file ("With Space"));

    f.list ("  " + loops.getFullPathName() + "  \r\n" // spaces trimmed, CR LF
            + "~/Samples\n"                           // the home folder
            + "Loops/Drums\r"                         // relative: ignored; a lone CR ends a line
            + "\n\n"                                  // blank lines
            + gone.getFullPathName() + "\n"           // deleted below
            + loops.getFullPathName() + "/\n"         // the same folder again
            + splice.getFullPathName() + "\n"         // a default folder again
            + "~nobody/x\n" + f.root.file ("missing").getFullPathName() + "\n" + "\t" + space.getFullPathName());
    // Removed only after its path is in the list, so the line names a folder that is no longer
    // there.
    gone.deleteRecursively();

    // The splice folder keeps its place as a default although the user's list names it after loops
    // and samples.
    EXPECT_EQ (f.found(), pathsOf ({ splice, loops, samples, space }));
}

TEST (LibraryFolders, AMissingOrUnreadableListAddsNothing)
{
    Folders f;
    const auto splice = f.make (f.home.getChildFile ("Splice"));
    EXPECT_EQ (f.found(), pathsOf ({ splice }));
    f.make (f.app.getChildFile ("sample-folders.txt")); // a folder where the list should be
    EXPECT_EQ (f.found(), pathsOf ({ splice }));
}

/*
 * Checks which folder a demo capture may write into and what happens to the files already there.
 * The fixture builds a throwaway home and app folder under a temporary base, and prepare passes
 * the base as working directory and the other two as folders to protect. The answer is a choice: a
 * folder when the capture can go ahead, or juce::File() with a reason, which stays empty when no
 * capture was asked for. Files are planted before each risky call, so a wrong deletion shows up.
 */
#include "ui/demo/CaptureFolder.h"

#include <gtest/gtest.h>

namespace
{
class CaptureFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks a free name, so the directory has to be made. Making app then
        // creates home and Music on the way.
        base = juce::File::createTempFile ("sv-capture");
        base.createDirectory();
        home = base.getChildFile ("home");
        app = home.getChildFile ("Music/Brakkensol");
        app.createDirectory();
    }
    void TearDown() override { base.deleteRecursively(); }

    sv::demo::CaptureFolder prepare (const juce::String& value) { return sv::demo::prepareCaptureFolder (value, base, { home, app }); }

    juce::File base, home, app;
};

TEST (CaptureFiles, OnlyWhatACaptureWritesCounts)
{
    // "snap-.png" counts because a snap without a name writes it, while "snap.png" lacks the dash
    // and does not.
    for (auto name : { "0.jpg", "12.jpg", "snap-.png", "snap-intro.png", "audio.wav", "capture.json" })
        EXPECT_TRUE (sv::demo::isCaptureFile (name)) << name;
    for (auto name : { ".jpg", "a1.jpg", "1.jpeg", "snap.png", "photo.png", "audio.flac", "notes.txt", "1.jpg.bak" })
        EXPECT_FALSE (sv::demo::isCaptureFile (name)) << name;
}

TEST_F (CaptureFolderTest, UnsetOrEmptyMeansNoCaptureWithoutAMessage)
{
    // Blanks alone are treated like an empty value, not as a folder name.
    for (auto value : { "", "  " })
    {
        const auto choice = prepare (value);
        EXPECT_EQ (choice.folder, juce::File());
        EXPECT_TRUE (choice.reason.isEmpty());
    }
}

TEST_F (CaptureFolderTest, ARelativeFolderIsMadeUnderTheWorkingDirectory)
{
    const auto choice = prepare ("runs/one");
    EXPECT_EQ (choice.folder, base.getChildFile ("runs/one"));
    EXPECT_TRUE (choice.folder.isDirectory());
}

TEST_F (CaptureFolderTest, AnOldCaptureIsEmptiedNotDeleted)
{
    const auto folder = base.getChildFile ("capture");
    folder.createDirectory();
    for (auto name : { "0.jpg", "1.jpg", "snap-a.png", "audio.wav", "capture.json" })
        folder.getChildFile (name).replaceWithText ("x");
    const auto choice = prepare (folder.getFullPathName());
    EXPECT_EQ (choice.folder, folder);
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (CaptureFolderTest, AFolderHoldingAnythingElseIsLeftAlone)
{
    const auto folder = base.getChildFile ("work");
    folder.createDirectory();
    // A capture's own file lies beside a foreign one. The whole folder must be checked before the
    // first deletion, or 0.jpg would be lost by the time thesis.txt is found.
    folder.getChildFile ("0.jpg").replaceWithText ("x");
    folder.getChildFile ("thesis.txt").replaceWithText ("keep me");
    folder.getChildFile ("sub").createDirectory();

    const auto choice = prepare ("work");
    EXPECT_EQ (choice.folder, juce::File());
    EXPECT_TRUE (choice.reason.startsWith ("demo: "));
    EXPECT_TRUE (folder.getChildFile ("0.jpg").existsAsFile()) << "nothing is removed";
    EXPECT_EQ (folder.getChildFile ("thesis.txt").loadFileAsString(), "keep me");

    folder.getChildFile ("thesis.txt").deleteFile();
    EXPECT_EQ (prepare ("work").folder, juce::File()) << "a sub-folder is not the capture's either";
    // The hidden file goes in before the sub-folder goes out, so it is the one foreign entry left
    // for the last call.
    folder.getChildFile (".hidden").replaceWithText ("x");
    folder.getChildFile ("sub").deleteRecursively();
    EXPECT_EQ (prepare ("work").folder, juce::File()) << "hidden files count";
}

TEST_F (CaptureFolderTest, TheRootHomeAppFolderTheirAncestorsAndFilesAreRefused)
{
    home.getChildFile ("0.jpg").replaceWithText ("x");
    const auto file = base.getChildFile ("plain");
    file.replaceWithText ("x");
    // "home/.." resolves to base, an ancestor of home; Music is refused as the parent of app.
    for (auto value : { juce::String ("/"), home.getFullPathName(), app.getFullPathName(), home.getChildFile ("Music").getFullPathName(),
                        base.getFullPathName(), juce::String ("home/.."), juce::String ("plain") })
    {
        const auto choice = prepare (value);
        EXPECT_EQ (choice.folder, juce::File()) << value;
        EXPECT_TRUE (choice.reason.startsWith ("demo: capture folder")) << value;
    }
    EXPECT_TRUE (home.getChildFile ("0.jpg").existsAsFile());
    EXPECT_TRUE (app.isDirectory());
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (CaptureFolderTest, AFolderBesideTheAppFolderIsFine)
{
    const auto choice = prepare (home.getChildFile ("Music/capture").getFullPathName());
    EXPECT_EQ (choice.folder, home.getChildFile ("Music/capture"));
    EXPECT_TRUE (choice.reason.isEmpty());
}
} // namespace

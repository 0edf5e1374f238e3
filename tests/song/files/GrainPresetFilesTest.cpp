// The user's grains preset files: their list, their text form, reading them forgivingly and the
// names they are saved under.

#include "song/files/GrainPresetFiles.h"

#include "audio/grains/GrainSettingsJson.h"

#include <gtest/gtest.h>

namespace
{
using namespace sv::song;

// TemporaryFile only picks an unused path and creates nothing there, so each test begins without
// the folder. holder stands before folder because folder's initialiser reads it. TearDown deletes
// recursively since tests fill the folder with files and a subfolder.
struct PresetFolder : ::testing::Test
{
    juce::TemporaryFile holder;
    juce::File folder = holder.getFile();
    void TearDown() override { folder.deleteRecursively(); }
};

TEST_F (PresetFolder, WrittenWithNameLastAsMultiLineCrLfUtf8WithoutBom)
{
    sv::grains::Settings s;
    s.chops = 16;
    s.knob[1] = 333.0f;
    ASSERT_TRUE (writeUserPreset (folder, "my pad", s)); // the folder is made
    const auto file = folder.getChildFile ("my pad.json");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    ASSERT_GT (bytes.getSize(), 3u);
    // These three bytes are the UTF-8 byte order mark.
    EXPECT_FALSE (data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF);
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    // With each CRLF pair taken out, a remaining "\n" would be a bare line feed, so this rules out
    // mixed line endings.
    EXPECT_FALSE (text.replace ("\r\n", "").contains ("\n"));
    EXPECT_GT (juce::StringArray::fromLines (text).size(), 20);

    const auto value = juce::JSON::parse (text);
    const auto& props = value.getDynamicObject()->getProperties();
    // The parsed object keeps its properties in file order, so the last property is the last one
    // written.
    EXPECT_EQ (props.getName (props.size() - 1).toString(), "name");
    EXPECT_EQ (value["name"].toString(), "my pad");

    const auto back = readUserPreset (file);
    EXPECT_TRUE (back.readable);
    EXPECT_EQ (back.name, "my pad");
    EXPECT_EQ (back.settings, s);

    // Saving again under the name replaces the file.
    s.chops = 8;
    ASSERT_TRUE (writeUserPreset (folder, "my pad", s));
    // Only chops changed between the two saves, so 8 here and a single listed file show that the
    // second save overwrote the first and added no numbered copy.
    EXPECT_EQ (readUserPreset (file).settings.chops, 8);
    EXPECT_EQ (userPresetFiles (folder).size(), 1);
}

TEST_F (PresetFolder, OtherTextFormsReadAlikeAndBrokenFilesGiveTheDefaults)
{
    sv::grains::Settings s;
    s.mode = 0;
    s.clock = 9;
    s.hpOn = true;
    const auto oneLine = juce::JSON::toString (sv::grains::toVar (s), true);
    ASSERT_TRUE (folder.createDirectory());
    const struct
    {
        const char* file;
        juce::String text;
    } forms[] = {
        { "lf.json", juce::JSON::toString (sv::grains::toVar (s), false).replace ("\r\n", "\n") },
        { "one.json", oneLine },
        { "reordered.json", "{\"hpOn\": true, \"clock\": 9, \"mode\": 0}" },
    };
    for (const auto& form : forms)
    {
        const auto file = folder.getChildFile (form.file);
        // The null line ending makes JUCE write the text as it stands. Its default would turn the
        // "\n" of lf.json into "\r\n" and the case would test nothing new.
        ASSERT_TRUE (file.replaceWithText (form.text, false, false, nullptr));
        const auto read = readUserPreset (file);
        EXPECT_TRUE (read.readable) << form.file;
        EXPECT_EQ (read.settings, s) << form.file;
        EXPECT_EQ (read.name, file.getFileNameWithoutExtension()) << form.file; // no "name": the file's
    }

    const struct
    {
        const char* file;
        // Two kinds of failure: text that does not parse, and valid JSON such as [1, 2] or 7 whose
        // top level is not an object.
        const char* text;
    } broken[] = { { "garbage.json", "not json {" }, { "array.json", "[1, 2]" }, { "empty.json", "" }, { "number.json", "7" } };
    for (const auto& b : broken)
    {
        const auto file = folder.getChildFile (b.file);
        ASSERT_TRUE (file.replaceWithText (b.text, false, false, nullptr));
        const auto read = readUserPreset (file);
        EXPECT_FALSE (read.readable) << b.file;
        EXPECT_EQ (read.settings, sv::grains::Settings{}) << b.file;
        EXPECT_EQ (read.name, file.getFileNameWithoutExtension()) << b.file;
    }
    EXPECT_FALSE (readUserPreset (folder.getChildFile ("gone.json")).readable);
}

TEST_F (PresetFolder, ListsJsonFilesDirectlyInTheFolderHiddenTooByPathIgnoringCase)
{
    EXPECT_TRUE (userPresetFiles (folder).isEmpty()); // no folder yet
    // Creating sub also creates the folder above it, which the files written next need.
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory());
    for (const auto* name : { "b.json", "A.json", ".hidden.json", "C.json", "notes.txt", "sub/deep.json" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("{}"));
    juce::StringArray names;
    for (const auto& f : userPresetFiles (folder))
        names.add (f.getFileName());
    // Plain character order would put C.json before b.json. deep.json is absent because subfolders
    // are not searched.
    EXPECT_EQ (names.joinIntoString ("|"), ".hidden.json|A.json|b.json|C.json");
}

TEST (GrainPresetNames, TrimmedWithForbiddenCharactersTakenOut)
{
    const struct
    {
        const char* typed;
        const char* name;
    } cases[] = {
        { "  my pad  ", "my pad" }, { "a/b:c", "abc" }, { "   ", "" }, { "/:", "" }, { "..hidden", "hidden" }, { " x / ", "x" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (userPresetName (c.typed), c.name) << c.typed;
}
} // namespace

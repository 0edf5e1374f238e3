/*
 * Pack switches are checked here through the exact text they leave on disk. A path decides the
 * kind of source, and kind number plus pack name form a key such as "1|Soul", which sits in an
 * "on" or an "off" list. A pack in neither list falls back to its kind's default: off for wavs, on
 * for splice and folder. Setting a switch reads the file again, moves the key and writes the file,
 * so several instances can share one file.
 */
#include "support/AudioFixtures.h"

#include "song/library/PackSources.h"

#include <gtest/gtest.h>

using sv::song::PackSources;

// A samples folder inside a wavs folder settles the kind before splice is considered, so
// "/m/Splice/WAVS/Samples/a.wav" is wavs. Letter case and the direction of the slashes make no
// difference.
TEST (PackSources, SourceKindComesFromThePath)
{
    struct Case
    {
        const char* path;
        PackSources::Kind kind;
        const char* label;
    } cases[] = {
        { "/m/wavs/samples/pack/a.wav", PackSources::wavs, "wavs: " },
        { "C:\\Users\\me\\WAVS\\Samples\\pack\\a.wav", PackSources::wavs, "wavs: " },
        { "/m/Splice/WAVS/Samples/a.wav", PackSources::wavs, "wavs: " },
        { "/m/splice/pack/a.wav", PackSources::splice, "splice: " },
        { "/m/mine/a.wav", PackSources::folder, "folder: " },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (PackSources::kindOf (c.path), c.kind) << c.path;
        EXPECT_EQ (PackSources::label (c.path), c.label) << c.path;
    }
}

TEST (PackSources, SwitchesDecideAndSurviveInTheFile)
{
    sv::test::TempFolder temp;
    const auto file = temp.dir.getChildFile ("sources.json");
    {
        PackSources sources (file);
        // No file exists yet, so these three answers are the defaults of each kind.
        EXPECT_FALSE (sources.packOn (PackSources::wavs, "Soul"));
        EXPECT_TRUE (sources.packOn (PackSources::splice, "Soul"));
        EXPECT_TRUE (sources.packOn (PackSources::folder, "Soul"));
        sources.setPackOn (PackSources::wavs, "Soul", true);
        sources.setPackOn (PackSources::splice, "Soul", false);
        sources.setPackOn (PackSources::splice, "soul", true);
        EXPECT_TRUE (sources.packOn (PackSources::wavs, "Soul"));
        EXPECT_FALSE (sources.packOn (PackSources::splice, "Soul"));
        EXPECT_TRUE (sources.packOn (PackSources::splice, "soul")); // names differing in case are other packs
    }
    // Keys stand in the order they were switched. "0|Soul" and "0|soul" sit in opposite lists,
    // because pack names are compared with their case.
    EXPECT_EQ (file.loadFileAsString(), "{\"on\": [\"1|Soul\", \"0|soul\"], \"off\": [\"0|Soul\"]}\r\n");

    // Off wins over on; a key moves to the end of the list it now belongs to.
    file.replaceWithText ("{\"on\": [\"0|A\", \"1|B\"], \"off\": [\"0|A\"]}");
    PackSources sources (file);
    EXPECT_FALSE (sources.packOn (PackSources::splice, "A"));
    EXPECT_TRUE (sources.packOn (PackSources::wavs, "B"));

    // One pack for each way to be decided: B is switched on, A is switched off, C is off by the
    // wavs default and D is on by the folder default. B and D remain, in library order.
    sv::song::Library library;
    for (auto [path, pack] : { std::pair{ "/x/WAVS/Samples/B/1.wav", "B" },
                               { "/x/Splice/A/2.wav", "A" },
                               { "/x/WAVS/Samples/C/3.wav", "C" },
                               { "/x/mine/4.wav", "D" } })
    {
        sv::song::LibraryEntry e;
        e.path = path;
        e.pack = pack;
        library.entries.push_back (e);
    }
    library.unheard.emplace_back ("/x/q.wav", "/x");
    auto usable = sources.usable (library);
    ASSERT_EQ (usable.entries.size(), 2u);
    EXPECT_EQ (usable.entries[0].path, "/x/WAVS/Samples/B/1.wav");
    EXPECT_EQ (usable.entries[1].path, "/x/mine/4.wav");
    EXPECT_TRUE (usable.unheard.empty());

    // A broken file reads as no switches.
    file.replaceWithText ("{ not json");
    // Both answers are the opposite of what the previous file text gave, so they can come only
    // from the defaults.
    PackSources broken (file);
    EXPECT_FALSE (broken.packOn (PackSources::wavs, "B"));
    EXPECT_TRUE (broken.packOn (PackSources::splice, "A"));
}

TEST (PackSources, ASwitchReadsTheFileAgainFirst)
{
    sv::test::TempFolder temp;
    const auto file = temp.dir.getChildFile ("sources.json");
    PackSources mine (file), theirs (file);
    EXPECT_TRUE (mine.packOn (PackSources::splice, "A")); // mine has read the (missing) file

    // Every copy of a key goes, and it ends only in the list it was asked into.
    file.replaceWithText ("{\"on\": [\"0|A\", \"2|B\", \"0|A\"], \"off\": []}");
    theirs.setPackOn (PackSources::folder, "C", false);
    mine.setPackOn (PackSources::splice, "A", false);
    // Had mine written from its earlier empty read, "2|B" and the "2|C" just stored by theirs
    // would be lost. Both copies of "0|A" leave the on list, and one is added at the end of off.
    EXPECT_EQ (file.loadFileAsString(), "{\"on\": [\"2|B\"], \"off\": [\"2|C\", \"0|A\"]}\r\n");
    EXPECT_EQ (mine.switchedOn(), juce::StringArray ("2|B"));

    // Without a file the switches live in memory only.
    PackSources memory;
    // With no file to read again, the second switch must not wipe the first.
    memory.setPackOn (PackSources::wavs, "S", true);
    memory.setPackOn (PackSources::wavs, "T", true);
    EXPECT_TRUE (memory.packOn (PackSources::wavs, "S"));
    EXPECT_TRUE (memory.packOn (PackSources::wavs, "T"));
}

TEST (PackSources, ManyPacksSwitchInOneRewrite)
{
    sv::test::TempFolder temp;
    const auto file = temp.dir.getChildFile ("sources.json");
    file.replaceWithText ("{\"on\": [\"1|Keep\"], \"off\": [\"0|A\"]}"); // another instance's switches stay
    PackSources sources (file);
    // "0|A" is off already. It is taken out and added again ahead of the other two, so the list
    // still begins with it.
    EXPECT_TRUE (sources.setPacksOn ({ { PackSources::splice, "A" }, { PackSources::wavs, "B" }, { PackSources::folder, "C" } }, false));
    EXPECT_EQ (file.loadFileAsString(), "{\"on\": [\"1|Keep\"], \"off\": [\"0|A\", \"1|B\", \"2|C\"]}\r\n");
    EXPECT_TRUE (sources.setPacksOn ({ { PackSources::splice, "A" }, { PackSources::wavs, "B" } }, true));
    EXPECT_EQ (file.loadFileAsString(), "{\"on\": [\"1|Keep\", \"0|A\", \"1|B\"], \"off\": [\"2|C\"]}\r\n");
    EXPECT_TRUE (sources.setPacksOn ({}, true));                                       // nothing to switch still writes what is there
    EXPECT_FALSE (PackSources().setPacksOn ({ { PackSources::splice, "A" } }, false)); // no file: nothing stored
}

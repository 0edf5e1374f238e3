// The DAW helper files: the device's byte layout, the script's path and line ends, and where both go.

#include "song/work/SongHelperFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

namespace
{
// A random UUID in the name keeps tests that run at the same time apart. The folder member is
// initialised before the constructor body runs, so the path is set when the directory is made. The
// destructor removes everything, also when an ASSERT leaves the test early.
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-helper-" + juce::Uuid().toString());
};

// Puts the value together byte by byte, lowest first, so the result depends neither on the host's
// byte order nor on alignment. The caller must make sure that four bytes exist from at onwards.
std::uint32_t le32 (const juce::MemoryBlock& bytes, size_t at)
{
    const auto* b = static_cast<const std::uint8_t*> (bytes.getData()) + at;
    return (std::uint32_t) b[0] | ((std::uint32_t) b[1] << 8) | ((std::uint32_t) b[2] << 16) | ((std::uint32_t) b[3] << 24);
}

// The length is given because a chunk tag has no terminating zero.
juce::String tag (const juce::MemoryBlock& bytes, size_t at)
{
    return juce::String (static_cast<const char*> (bytes.getData()) + at, 4);
}

TEST (SongHelperFiles, TheDeviceIsTheHeaderTheMetaChunkAndThePatcherWithItsZero)
{
    const auto device = sv::song::songHelperDevice();
    const juce::String patcher = juce::CharPointer_UTF8 (sv::song::songHelperPatcher());
    const auto n = patcher.getNumBytesAsUTF8();

    // The 33 bytes are 12 for the header (tag, size, four characters), 12 for the meta chunk (tag,
    // size, value), 8 for the tag and size of the patcher chunk, and 1 for the closing zero.
    // Asserted first, since the checks below read up to byte 32 + n.
    ASSERT_EQ (device.getSize(), 33 + n);
    EXPECT_EQ (tag (device, 0), "ampf");
    EXPECT_EQ (le32 (device, 4), 4u);
    EXPECT_EQ (tag (device, 8), "aaaa");
    EXPECT_EQ (tag (device, 12), "meta");
    EXPECT_EQ (le32 (device, 16), 4u);
    EXPECT_EQ (le32 (device, 20), 0u);
    EXPECT_EQ (tag (device, 24), "ptch");
    // The chunk size counts the closing zero, hence n + 1. The text starts at byte 32 and the zero
    // sits at 32 + n.
    EXPECT_EQ (le32 (device, 28), (std::uint32_t) n + 1);
    EXPECT_EQ (std::memcmp (static_cast<const char*> (device.getData()) + 32, patcher.toRawUTF8(), n), 0);
    EXPECT_EQ (static_cast<const char*> (device.getData())[32 + n], 0);
}

TEST (SongHelperFiles, ThePatcherHoldsTheButtonsTheScriptAndTheDeviceType)
{
    const auto patcher = juce::JSON::parse (juce::String::fromUTF8 (sv::song::songHelperPatcher()))["patcher"];
    ASSERT_TRUE (patcher.isObject());
    EXPECT_EQ ((juce::int64) patcher["project"]["amxdtype"], (juce::int64) 1633771873);

    // Wires refer to boxes by id, while the test knows them by their text, so this map translates.
    // If two boxes shared a text, the later id would replace the earlier one.
    std::map<juce::String, juce::String> idOfText;
    for (const auto& b : *patcher["boxes"].getArray())
        idOfText[b["box"]["text"].toString()] = b["box"]["id"].toString();
    for (const auto* text :
         { "place song locators", "build song tracks", "sel 1", "build", "js sv_helper.js", "live.thisdevice", "deferlow", "plugin~",
           "plugout~", "drop me on any track: tempo + song locators (kept in step with brakkensol)" })
        EXPECT_EQ (idOfText.count (text), 1u) << text;

    // Each wire becomes one string of the form source:outlet>destination:inlet, such as a:0>b:1,
    // so a single lookup tests a connection with both its ends.
    std::set<juce::String> lines;
    for (const auto& l : *patcher["lines"].getArray())
    {
        const auto& line = l["patchline"];
        lines.insert (line["source"][0].toString() + ":" + line["source"][1].toString() + ">" + line["destination"][0].toString() + ":" +
                      line["destination"][1].toString());
    }
    const auto js = idOfText["js sv_helper.js"];
    EXPECT_TRUE (lines.count (js + ":0>" + idOfText["drop me on any track: tempo + song locators (kept in step with brakkensol)"] + ":0"));
    // The load message from live.thisdevice reaches the script by way of deferlow, which puts it
    // at the back of Max's low-priority queue.
    EXPECT_TRUE (lines.count (idOfText["live.thisdevice"] + ":0>" + idOfText["deferlow"] + ":0"));
    EXPECT_TRUE (lines.count (idOfText["deferlow"] + ":0>" + js + ":0"));
    EXPECT_TRUE (lines.count (idOfText["build"] + ":0>" + js + ":0"));
    // Both audio channels must run straight through, or the device would silence one side of the
    // track it is dropped on.
    EXPECT_TRUE (lines.count (idOfText["plugin~"] + ":0>" + idOfText["plugout~"] + ":0"));
    EXPECT_TRUE (lines.count (idOfText["plugin~"] + ":1>" + idOfText["plugout~"] + ":1"));
    // This has to be the same file name that the js box loads and that the installer writes.
    EXPECT_EQ (patcher["dependency_cache"][0]["name"].toString(), "sv_helper.js");
}

TEST (SongHelperFiles, PathsAreEscapedAsOneJavaScriptString)
{
    struct Case
    {
        const char* path;
        const char* escaped;
    };
    const Case cases[] = {
        { "/home/ann/Music/Brakkensol/latest-song.json", "/home/ann/Music/Brakkensol/latest-song.json" },
        { "/a \"quoted\" folder/x", "/a \\\"quoted\\\" folder/x" },
        { "C:\\Users\\ann", "C:\\\\Users\\\\ann" },
        { "/line\nbreak\r\t", "/line\\nbreak\\r\\t" },
        { "/bell\x07", "/bell\\u0007" },
        { "/sep\xe2\x80\xa8para\xe2\x80\xa9", "/sep\\u2028para\\u2029" },
        { "/caf\xc3\xa9", "/caf\xc3\xa9" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::song::javaScriptEscaped (juce::CharPointer_UTF8 (c.path)), juce::CharPointer_UTF8 (c.escaped)) << c.path;
}

TEST (SongHelperFiles, InstallWritesOneScriptInThreePlacesAndTheDevice)
{
    TempFolder temp;
    // The quotes in the folder name make the path need escaping, so the PATHS check at the end
    // covers that step too.
    const auto app = temp.folder.getChildFile ("app \"quoted\"");
    const auto documents = temp.folder.getChildFile ("documents"); // no Max folders yet
    const auto install = sv::song::installSongHelperFiles (app, documents);

    const auto helper = app.getChildFile ("Ableton Helper");
    EXPECT_EQ (install.device, helper.getChildFile ("Brakkensol Song Helper.amxd"));
    ASSERT_TRUE (install.device.existsAsFile());
    juce::MemoryBlock written;
    install.device.loadFileAsData (written);
    EXPECT_EQ (written, sv::song::songHelperDevice());
    // The 33 extra bytes are the 32 before the patcher text and the zero after it.
    EXPECT_EQ ((int) written.getSize(), install.patcherBytes + 33);

    // The order is compared as well: the app's own copy, then Max 8, then Max 9.
    const juce::Array<juce::File> scripts{ helper.getChildFile ("sv_helper.js"), documents.getChildFile ("Max 8/Library/sv_helper.js"),
                                           documents.getChildFile ("Max 9/Library/sv_helper.js") };
    EXPECT_EQ (install.scripts, scripts);
    juce::MemoryBlock first;
    ASSERT_TRUE (scripts[0].loadFileAsData (first));
    for (const auto& s : scripts)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (s.loadFileAsData (bytes)) << s.getFullPathName();
        EXPECT_EQ (bytes, first) << s.getFullPathName();
    }

    const auto* b = static_cast<const unsigned char*> (first.getData());
    ASSERT_GT (first.getSize(), 3u);
    EXPECT_FALSE (b[0] == 0xef && b[1] == 0xbb && b[2] == 0xbf); // no byte-order mark
    size_t lineEnds = 0;
    // Accepts line ends only as CR LF pairs, looking back from each LF and ahead from each CR. The
    // index tests keep a line end at the very start or end from reading outside the block.
    for (size_t i = 0; i < first.getSize(); ++i)
        if (b[i] == '\n')
        {
            ++lineEnds;
            EXPECT_TRUE (i > 0 && b[i - 1] == '\r') << "a bare LF at byte " << i;
        }
        else if (b[i] == '\r')
        {
            EXPECT_TRUE (i + 1 < first.getSize() && b[i + 1] == '\n') << "a bare CR at byte " << i;
        }
    // A script without line ends would pass the loop, so a minimum number is required.
    EXPECT_GT (lineEnds, 100u);

    const auto text = first.toString();
    const auto path = sv::song::javaScriptEscaped (app.getChildFile ("latest-song.json").getFullPathName());
    // The placeholder must be gone, and the escaped path must appear twice: once plain and once
    // behind the volume name.
    EXPECT_FALSE (text.contains ("@POSIX@"));
    EXPECT_TRUE (text.contains ("var PATHS = [\"" + path + "\", \"Macintosh HD:" + path + "\"];")) << path;
}

TEST (SongHelperFiles, AMaxFolderThatCannotBeMadeIsSkipped)
{
    TempFolder temp;
    const auto documents = temp.folder.getChildFile ("documents");
    // The folder must exist before a file can be placed in it. A plain file named Max 8 then makes
    // it impossible to create Max 8/Library.
    ASSERT_TRUE (documents.createDirectory());
    ASSERT_TRUE (documents.getChildFile ("Max 8").replaceWithText ("a file where the folder would go"));

    const auto install = sv::song::installSongHelperFiles (temp.folder.getChildFile ("app"), documents);
    EXPECT_TRUE (install.device.existsAsFile());
    EXPECT_EQ (install.scripts.size(), 2);
    EXPECT_TRUE (documents.getChildFile ("Max 9/Library/sv_helper.js").existsAsFile());
}
} // namespace

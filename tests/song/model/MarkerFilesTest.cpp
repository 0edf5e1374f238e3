// The marker files for DAWs that don't read MIDI markers: the FL Studio project byte for byte, and
// the cue-point WAV's plan and chunks as a RIFF reader sees them.

#include "song/model/MarkerFiles.h"
#include "song/files/CueWav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

using namespace sv::song;

namespace
{
using Bytes = std::vector<std::uint8_t>;

Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// The FL Studio project and RIFF files store numbers with the lowest byte first, the reverse of
// MIDI.
Bytes le32 (std::uint32_t v)
{
    return { (std::uint8_t) v, (std::uint8_t) (v >> 8), (std::uint8_t) (v >> 16), (std::uint8_t) (v >> 24) };
}

Bytes ascii (const std::string& s)
{
    return Bytes (s.begin(), s.end());
}

/** ASCII text as UTF-16LE units and a zero unit. */
Bytes utf16 (const std::string& s)
{
    // Works for ASCII alone, where the high byte of each unit is zero. "Intro" becomes 12 bytes
    // with its zero unit, the 0x0C in the events below.
    Bytes out;
    for (char c : s)
        out = out + Bytes{ (std::uint8_t) c, 0 };
    return out + Bytes{ 0, 0 };
}

Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* p = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (p, p + block.getSize());
}

Song introVerse (double bpm)
{
    Song s;
    s.title = "Night Drive!";
    s.bpm = bpm;
    s.sections = { { "intro", 0, 8, 0.3f }, { "verse", 8, 8, 0.6f } };
    return s;
}

std::uint32_t le32At (const Bytes& b, size_t at)
{
    // Each byte is widened before the shift, so a high top byte can't overflow a signed int. The
    // caller makes sure that four bytes are left.
    return (std::uint32_t) b[at] | (std::uint32_t) b[at + 1] << 8 | (std::uint32_t) b[at + 2] << 16 | (std::uint32_t) b[at + 3] << 24;
}

/** The chunks of a RIFF WAVE file by id (each id once), as their bodies. */
std::map<std::string, Bytes> riffChunks (const Bytes& file)
{
    std::map<std::string, Bytes> chunks;
    EXPECT_EQ (std::string (file.begin(), file.begin() + 4), "RIFF");
    // The RIFF size doesn't count its own field or the id in front of it.
    EXPECT_EQ (le32At (file, 4), file.size() - 8);
    EXPECT_EQ (std::string (file.begin() + 8, file.begin() + 12), "WAVE");
    for (size_t at = 12; at + 8 <= file.size();)
    {
        const std::string id (file.begin() + (long) at, file.begin() + (long) at + 4);
        const auto size = le32At (file, at + 4);
        EXPECT_LE (at + 8 + size, file.size()) << id;
        EXPECT_EQ (chunks.count (id), 0u) << id;
        chunks[id] = Bytes (file.begin() + (long) at + 8, file.begin() + (long) (at + 8 + size));
        // A chunk of odd length is followed by a pad byte that its size leaves out. Without the
        // last term every later chunk would be read one byte early.
        at += 8 + size + size % 2;
    }
    return chunks;
}

Bytes cueWavBytes (double rate, std::int64_t samples, const std::vector<CueMarker>& markers)
{
    juce::MemoryBlock block;
    // The stream is handed over and gone by the end of this statement, so the block has its final
    // size when it is copied below.
    EXPECT_TRUE (writeCueWav (std::make_unique<juce::MemoryOutputStream> (block, false), rate, samples, markers));
    return bytesOf (block);
}
} // namespace

TEST (MarkerFiles, FlProjectBytes)
{
    // 92.5 BPM is stored as 92500, the bytes 54 69 01 00. The header's 0x60 is 96 ticks per beat,
    // which puts the verse, 32 beats in, at 3072 or 00 0C. Texts carry their length in bytes:
    // "Night Drive!" has 12 letters and a zero unit, so 26 or 0x1A.
    const Bytes events = Bytes{ 0xC7, 12 } + ascii ("20.8.4.2576") + Bytes{ 0 } + Bytes{ 0x9F, 0x10, 0x0A, 0, 0 } +
                         Bytes{ 0x9C, 0x54, 0x69, 0x01, 0x00 } + Bytes{ 0x11, 4, 0x12, 4 } + Bytes{ 0xC2, 0x1A } + utf16 ("Night Drive!") +
                         Bytes{ 0x63, 0, 0 } + Bytes{ 0xF1, 24 } + utf16 ("Arrangement") + Bytes{ 0x24, 0, 0xE9, 0 } +
                         Bytes{ 0x94, 0, 0, 0, 0, 0x21, 4, 0x22, 4, 0xCD, 0x0C } + utf16 ("Intro") +
                         Bytes{ 0x94, 0x00, 0x0C, 0, 0, 0x21, 4, 0x22, 4, 0xCD, 0x0C } + utf16 ("Verse") + Bytes{ 0x64, 0, 0 };
    const Bytes file =
        ascii ("FLhd") + le32 (6) + Bytes{ 0, 0, 0, 0, 0x60, 0 } + ascii ("FLdt") + le32 ((std::uint32_t) events.size()) + events;
    EXPECT_EQ (bytesOf (flMarkerProject (introVerse (92.5))), file);
}

TEST (MarkerFiles, FlSizesAndTextsOfAnyLength)
{
    auto song = introVerse (120.0);
    song.sections = { { std::string (69, 'a'), 0, 4, 0.5f } };
    const auto bytes = bytesOf (flMarkerProject (song));
    // 69 characters and the zero unit: 140 bytes, written as 8C 01 after the marker name's id.
    const Bytes name = Bytes{ 0xCD, 0x8C, 0x01 };
    // The length goes out in 7-bit groups with the lowest first, unlike in MIDI: 140 is 12 with
    // the top bit set, then 1.
    EXPECT_NE (std::search (bytes.begin(), bytes.end(), name.begin(), name.end()), bytes.end());

    song.sections = { { std::string (70, 'a'), 0, 4, 0.5f } };
    const auto longer = bytesOf (flMarkerProject (song));
    // One more letter adds two bytes: 142, written as 8E 01.
    const Bytes name70 = Bytes{ 0xCD, 0x8E, 0x01 };
    EXPECT_NE (std::search (longer.begin(), longer.end(), name70.begin(), name70.end()), longer.end());

    // A title outside the basic plane takes a surrogate pair: 2 units and the zero.
    song.title = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5");
    const auto emoji = bytesOf (flMarkerProject (song));
    // U+1F3B5 becomes D83C DFB5, each with its low byte first. The length of 6 counts bytes, not
    // characters.
    const Bytes title = Bytes{ 0xC2, 6, 0x3C, 0xD8, 0xB5, 0xDF, 0, 0 };
    EXPECT_NE (std::search (emoji.begin(), emoji.end(), title.begin(), title.end()), emoji.end());
}

TEST (MarkerFiles, FlTempoRoundsAndStaysAnInt32)
{
    // Stored as thousandths of a BPM: 99999.4 rounds to 99999, and a tempo too large for 32 bits
    // stops at the highest value.
    const struct
    {
        double bpm;
        std::int32_t stored;
    } cases[] = { { 92.5, 92500 }, { 99.9994, 99999 }, { 120.0, 120000 }, { 1.0e12, std::numeric_limits<std::int32_t>::max() } };
    // The tempo's offset is 22 bytes for the header and the two starts of the data chunk, 14 for
    // the first event, 5 for the second and 1 for the tempo's own id.
    for (const auto& c : cases)
        EXPECT_EQ ((std::int32_t) le32At (bytesOf (flMarkerProject (introVerse (c.bpm))), 22 + 14 + 5 + 1), c.stored) << c.bpm;
    EXPECT_TRUE (flMarkerProject (introVerse (0.0)).isEmpty());
    EXPECT_TRUE (flMarkerProject (introVerse (std::nan (""))).isEmpty());
}

TEST (MarkerFiles, CueWavPlan)
{
    // At 120 BPM eight bars last 16 s, so the verse starts at 16 * 44100 = 705600 and the file is
    // twice that long. A rate of zero, 8000 or NaN is replaced by 48000, and the positions then
    // follow the replaced rate.
    const struct
    {
        double processorRate, rate;
        std::int64_t verse, samples;
    } cases[] = {
        { 44100.0, 44100.0, 705600, 1411200 }, { 48000.0, 48000.0, 768000, 1536000 },  { 0.0, 48000.0, 768000, 1536000 },
        { 8000.0, 48000.0, 768000, 1536000 },  { 96000.0, 96000.0, 1536000, 3072000 }, { std::nan (""), 48000.0, 768000, 1536000 },
    };
    for (const auto& c : cases)
    {
        const auto plan = cueWavPlan (introVerse (120.0), c.processorRate);
        // The markers are read by index further down, so an unusable plan or a wrong count has to
        // stop the test.
        ASSERT_TRUE (plan.usable);
        EXPECT_EQ (plan.rate, c.rate);
        EXPECT_EQ (plan.samples, c.samples);
        ASSERT_EQ (plan.markers.size(), 2u);
        EXPECT_EQ (plan.markers[0].position, 0);
        EXPECT_EQ (plan.markers[0].label, "Intro");
        EXPECT_EQ (plan.markers[1].position, c.verse);
        EXPECT_EQ (plan.markers[1].label, "Verse");
    }
    EXPECT_FALSE (cueWavPlan (introVerse (0.0), 48000.0).usable);
    // Longer than a WAV can hold.
    EXPECT_FALSE (cueWavPlan (introVerse (0.0001), 48000.0).usable);
}

TEST (MarkerFiles, CueWavChunks)
{
    // 9000 mono samples of 16 bits make the 18000 data bytes checked below, and the second marker
    // lies inside them.
    const auto file = cueWavBytes (44100.0, 9000, { { 0, "Intro" }, { 8191, "Verse chorus" } });
    auto chunks = riffChunks (file);

    const auto& fmt = chunks["fmt "];
    ASSERT_GE (fmt.size(), 16u);
    EXPECT_EQ (fmt[0] | fmt[1] << 8, 1); // PCM
    EXPECT_EQ (fmt[2] | fmt[3] << 8, 1); // mono
    EXPECT_EQ (le32At (fmt, 4), 44100u);
    EXPECT_EQ (fmt[14] | fmt[15] << 8, 16); // bits

    const auto& data = chunks["data"];
    EXPECT_EQ (data.size(), 18000u);
    EXPECT_TRUE (std::all_of (data.begin(), data.end(), [] (auto b) { return b == 0; }));

    // cue: the count, then per point id, position, "data", chunk start, block start, offset.
    const Bytes cue = le32 (2) + le32 (1) + le32 (0) + ascii ("data") + le32 (0) + le32 (0) + le32 (0) + le32 (2) + le32 (8191) +
                      ascii ("data") + le32 (0) + le32 (0) + le32 (8191);
    // Ids count from 1, and the labels refer to their cues by these ids. The sample position is
    // written twice in each point.
    EXPECT_EQ (chunks["cue "], cue);

    // LIST adtl with a labl per cue: its id, then the zero-terminated text padded to even.
    const Bytes list = ascii ("adtl") + ascii ("labl") + le32 (10) + le32 (1) + ascii ("Intro") + Bytes{ 0 } + ascii ("labl") + le32 (18) +
                       le32 (2) + ascii ("Verse chorus") + Bytes{ 0, 0 };
    // A label's size includes its id and the padding: 4 + 6 is 10 for "Intro", which is even with
    // its zero, and 4 + 14 is 18 for "Verse chorus", which needs one more.
    EXPECT_EQ (chunks["LIST"], list);
}

TEST (MarkerFiles, CueWavWithoutSectionsHasNoCues)
{
    auto chunks = riffChunks (cueWavBytes (48000.0, 100, {}));
    // Uses count because indexing the map would add the missing chunk.
    EXPECT_EQ (chunks.count ("cue "), 0u);
    EXPECT_EQ (chunks.count ("LIST"), 0u);
    EXPECT_EQ (chunks["data"].size(), 200u);

    juce::MemoryBlock block;
    // A zero rate, a negative length and a missing stream are each refused with false.
    EXPECT_FALSE (writeCueWav (std::make_unique<juce::MemoryOutputStream> (block, false), 0.0, 10, {}));
    EXPECT_FALSE (writeCueWav (std::make_unique<juce::MemoryOutputStream> (block, false), 48000.0, -1, {}));
    EXPECT_FALSE (writeCueWav (nullptr, 48000.0, 10, {}));
}

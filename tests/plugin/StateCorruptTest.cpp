// Damaged and hostile state blocks: an instance in state X is fed blocks of state Y cut at every
// byte, with a broken header, foreign or non-XML text, non-finite numbers and random mutations. It
// never crashes, never holds a non-finite parameter, and ends in X or Y, never a mix of both.

#include "StateSupport.h"

#include "audio/grains/GrainSettings.h"
#include "plugin/ProcessorPeers.h"

namespace
{
using sv::plugin::HeadlessHost;
using namespace svtest;

struct Corrupt : ::testing::Test
{
    HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    juce::MemoryBlock x, y;

    // Each state as an instance writes it back after a restore, so equal states give equal blocks.
    juce::MemoryBlock settled (const juce::MemoryBlock& raw)
    {
        p.setStateInformation (raw.getData(), (int) raw.getSize());
        return stateOf (p);
    }

    void SetUp() override
    {
        {
            HeadlessHost other;
            auto& q = other.processor();
            {
                const juce::SpinLock::ScopedLockType hold (svtest::skyOf (q).placeLock);
                svtest::skyOf (q).city = "Lima";
                svtest::skyOf (q).country = "Peru";
                svtest::skyOf (q).latitude = -12.05;
                svtest::skyOf (q).longitude = -77.04;
            }
            q.theme = 3;
            svtest::processorOf (q).currentProgram = 4;
            setParameter (q, "gain", -12.0f);
            setParameter (q, "rain", 6.0f);
            setParameter (q, "sound", 5.0f);
            setParameter (q, "thunder", 1.0f);
            y = settled (stateOf (q));
        }
        {
            const juce::SpinLock::ScopedLockType hold (svtest::skyOf (p).placeLock);
            svtest::skyOf (p).city = "Oslo";
            svtest::skyOf (p).latitude = 59.91;
        }
        p.theme = 1;
        setParameter (p, "gain", -3.0f);
        setParameter (p, "sparkle", 0.8f);
        x = settled (stateOf (p));
        ASSERT_NE (x, y);
    }

    void feed (const void* data, int size) { p.setStateInformation (data, size); }
    void feed (const juce::MemoryBlock& block) { feed (block.getData(), (int) block.getSize()); }

    /** The instance holds X or Y; back to X when it took Y. */
    void expectXOrY (const juce::String& what)
    {
        ASSERT_TRUE (parametersFinite (p)) << what;
        const auto now = stateOf (p);
        if (now == y)
            feed (x);
        else
            EXPECT_EQ (xmlOf (now), xmlOf (x)) << what;
    }

    void expectX (const juce::String& what)
    {
        ASSERT_TRUE (parametersFinite (p)) << what;
        EXPECT_EQ (stateOf (p), x) << what;
    }
};
} // namespace

TEST_F (Corrupt, EveryCutGivesXOrYAndNeverAMix)
{
    // Every cut near the ends, where the header and the root's closing tag are, and one in every 97 bytes
    // of the parameters between: the block holds every automation parameter, and a cut at each of its
    // tens of thousands of bytes would take minutes.
    int tookY = 0;
    const int whole = (int) y.getSize();
    for (int size = 0; size < whole; size += (size < 600 || size >= whole - 600) ? 1 : 97)
    {
        feed (y.getData(), size);
        tookY += stateOf (p) == y ? 1 : 0;
        expectXOrY ("cut at " + juce::String (size));
    }
    EXPECT_LE (tookY, 1) << "only the cut that loses the closing zero byte still holds the whole document";
}

TEST_F (Corrupt, BrokenHeadersForeignAndNonXmlTextChangeNothing)
{
    auto withLength = [this] (juce::uint32 length)
    {
        auto block = y;
        static_cast<juce::uint32*> (block.getData())[1] = length;
        return block;
    };
    auto flippedMagic = y;
    static_cast<char*> (flippedMagic.getData())[0] ^= 0x20;
    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } rejected[] = {
        { "flipped magic", flippedMagic },
        { "length 0", withLength (0) },
        { "negative length", withLength (0x80000000u) },
        { "non-XML text", blockOf ("this is not a state at all") },
        { "foreign root", blockOf (xmlOf (y).replace ("Skyvendale", "SomethingElse")) },
        { "XML cut inside", blockOf (xmlOf (y).dropLastCharacters (40)) },
        { "empty XML", blockOf ("") },
        { "the header alone", juce::MemoryBlock (y.getData(), 8) },
    };
    for (const auto& r : rejected)
    {
        feed (r.block);
        expectX (r.name);
    }
    feed (nullptr, 100);
    expectX ("no data");
    feed (y.getData(), -5);
    expectX ("negative size");

    // A length past the end reads the bytes present: here the whole of Y.
    feed (withLength (0x7ffffff0u));
    EXPECT_EQ (stateOf (p), y);
}

TEST_F (Corrupt, DeepOrHugeBlocksAreRefusedUnread)
{
    // Y with elements nested inside its root: the parser recurses once a level, so thousands of levels
    // overflow a host thread's stack before any check on the tree could run.
    auto nested = [this] (int levels)
    {
        auto xml = xmlOf (y);
        const auto close = xml.lastIndexOf ("</Skyvendale>");
        return blockOf (xml.substring (0, close) + juce::String::repeatedString ("<a>", levels) +
                        juce::String::repeatedString ("</a>", levels) + xml.substring (close));
    };
    feed (nested (30000));
    expectX ("30,000 levels");

    // A 1 MB stack, as some hosts give their threads, overflowed at 4,000 levels.
    struct SmallStack : juce::Thread
    {
        std::function<void()> work;
        SmallStack() : juce::Thread ("small stack", 1024 * 1024) {}
        void run() override { work(); }
    } thread;
    const auto deep = nested (4000);
    thread.work = [&] { feed (deep); };
    ASSERT_TRUE (thread.startThread());
    ASSERT_TRUE (thread.waitForThreadToExit (60000));
    expectX ("4,000 levels on a 1 MB stack");

    auto huge = xmlOf (y);
    huge =
        huge.replaceFirstOccurrenceOf ("<Skyvendale ", "<Skyvendale pad=\"" + juce::String::repeatedString ("x", 5 * 1024 * 1024) + "\" ");
    feed (blockOf (huge));
    expectX ("a block over 4 MB");

    // A few foreign levels, a comment and a quoted '>' are no reason to refuse a state.
    auto shallow = xmlOf (nested (4));
    shallow = shallow.replaceFirstOccurrenceOf ("<a>", "<!-- <b><b><b><b><b><b><b><b><b><b> --><a note=\"a > b\">");
    feed (blockOf (shallow));
    EXPECT_EQ (parameter (p, "sound"), 5.0f) << "Y was applied";
    EXPECT_EQ (p.theme.load(), 3);
}

TEST_F (Corrupt, NonFiniteNumbersCountAsMissing)
{
    auto tree = juce::ValueTree::fromXml (xmlOf (y));
    tree.getChildWithProperty ("id", "gain").setProperty ("value", "nan", nullptr);
    tree.getChildWithProperty ("id", "rain").setProperty ("value", "1e999", nullptr);
    tree.setProperty ("theme", "nan", nullptr).setProperty ("preset", "1e999", nullptr);
    tree.setProperty ("lat", "nan", nullptr).setProperty ("lon", "-1e999", nullptr);
    tree.setProperty ("grainSettings", "{\"hpHz\": 1e999, \"lpHz\": 5000, \"knob\": [0.5, 1e999]}", nullptr);
    const auto xml = tree.toXmlString (juce::XmlElement::TextFormat().singleLine());
    const float xGain = parameter (p, "gain"), xRain = parameter (p, "rain");

    feed (blockOf (xml));
    ASSERT_TRUE (parametersFinite (p));
    EXPECT_EQ (parameter (p, "gain"), xGain) << "a parameter keeps its value";
    EXPECT_EQ (parameter (p, "rain"), xRain);
    EXPECT_EQ (parameter (p, "sound"), 5.0f) << "the rest of Y is applied";
    EXPECT_EQ (p.theme.load(), 0);
    EXPECT_EQ (svtest::processorOf (p).currentProgram.load(), 0);
    const auto sky = p.skyStatus();
    EXPECT_EQ (sky.city, "Lima");
    EXPECT_DOUBLE_EQ (sky.latitude, 59.91) << "a missing latitude keeps the current one";
    EXPECT_TRUE (std::isfinite (sky.longitude));
    EXPECT_EQ (p.sounds.grainSettings().hpHz, sv::grains::Settings().hpHz) << "a non-finite setting takes its default";
    EXPECT_EQ (p.sounds.grainSettings().knob, sv::grains::Settings().knob);
    EXPECT_EQ (p.sounds.grainSettings().lpHz, 5000.0f);
    const auto again = juce::ValueTree::fromXml (xmlOf (stateOf (p)));
    EXPECT_TRUE (std::isfinite ((double) again["lat"]) && std::isfinite ((double) again["lon"]));
}

TEST_F (Corrupt, RandomMutationsNeverCrashOrLeaveNonFiniteValues)
{
    juce::Random random (43);
    for (int i = 0; i < 300; ++i)
    {
        auto block = y;
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        const int mutations = 1 + random.nextInt (4);
        for (int m = 0; m < mutations && block.getSize() > 0; ++m)
        {
            const int at = random.nextInt ((int) block.getSize());
            switch (random.nextInt (4))
            {
                case 0:
                    bytes[at] ^= (juce::uint8) (1 << random.nextInt (8));
                    break;
                case 1:
                    bytes[at] = (juce::uint8) random.nextInt (256);
                    break;
                case 2:
                    block.removeSection ((size_t) at, (size_t) random.nextInt (16));
                    break;
                default:
                    bytes[at] = (juce::uint8) "\"<>=&0e9n."[random.nextInt (10)];
                    break;
            }
            bytes = static_cast<juce::uint8*> (block.getData());
        }
        feed (block);
        ASSERT_TRUE (parametersFinite (p)) << "mutation " << i;
        feed (x);
        ASSERT_EQ (stateOf (p), x) << "mutation " << i;
    }
}

// The plug-in state: a full round trip with and without a song, and what a restore does with the
// song folder, the sampler, the place, the feel and the program.

#include "StateSupport.h"

#include "audio/grains/GrainSettingsJson.h"
#include "plugin/ProcessorPeers.h"
#include "song/model/SongFolder.h"
#include "song/work/SongRename.h"
#include "support/AudioFixtures.h"

namespace
{
using sv::plugin::HeadlessHost;
using sv::test::TempFolder;
using namespace svtest;

// The folder sits at a fixed place below the test folder, so each test passes a name of its own to
// keep its song apart from the others. getChildFile just builds a path, which lets a test name a
// folder that holds no song.
juce::File songsFolder (const char* name)
{
    return pluginTestFolder().getChildFile ("state").getChildFile (name);
}

// length counts samples at 48 kHz, so 24000 is half a second. The name matters to callers, because
// the state stores the full path of the file and the tests compare it.
juce::File toneFile (const TempFolder& folder, const juce::String& name, double hz, int length)
{
    const auto file = folder.file (name);
    EXPECT_TRUE (sv::test::writeTestWav (file, sv::test::sine (hz, 48000.0, length, 2, 0.5f), 48000.0));
    return file;
}

// Three bursts: a vocal the chopper cuts into three chops.
juce::File vocalFile (const TempFolder& folder)
{
    juce::AudioBuffer<float> audio (2, 48000);
    // A new AudioBuffer holds undefined samples, so without this the gaps between the bursts would
    // be noise and the number of chops could change.
    audio.clear();
    // Each burst lasts 7200 samples, or 0.15 s. They start at samples 4800, 19200 and 33600, which
    // leaves 7200 samples of silence between one and the next, and the last ends at 40800, inside
    // the 48000 of the buffer.
    for (double start : { 0.1, 0.4, 0.7 })
    {
        auto burst = sv::test::sine (330.0, 48000.0, 7200, 2, 0.5f);
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, (int) (start * 48000.0), burst, ch, 0, 7200);
    }
    const auto file = folder.file ("Hey Ho.wav");
    EXPECT_TRUE (sv::test::writeTestWav (file, audio, 48000.0));
    return file;
}

// Gives an invalid tree when the block holds no readable XML. Properties that come back from XML
// are text, so callers cast them or call toString before they compare.
juce::ValueTree treeOf (const juce::MemoryBlock& block)
{
    return juce::ValueTree::fromXml (xmlOf (block));
}

// Copies the first entry while the lock is held, and gives an empty string when the sampler has no
// file. The entry can carry a "chops:" prefix, so it is not always a plain path.
juce::String samplerFile (SkyvendaleProcessor& p)
{
    const juce::SpinLock::ScopedLockType hold (svtest::soundsOf (p).samplerLock);
    return svtest::soundsOf (p).samplerFiles.isEmpty() ? juce::String() : svtest::soundsOf (p).samplerFiles[0];
}

// Everything an instance keeps, moved away from its defaults.
void dressUp (SkyvendaleProcessor& p, const TempFolder& files)
{
    // The sample has to be loaded before the smp parameters are set, because the load resets them:
    // in the other order the 0.2 below would be lost before the state is saved.
    p.sounds.loadSample (toneFile (files, "Bell A.wav", 440.0, 24000));
    setParameter (p, "smpStart", 0.2f);
    setParameter (p, "smpEnd", 0.7f);
    setParameter (p, "smpTune", 3.0f);
    setParameter (p, "gain", -6.0f);
    setParameter (p, "key", 3.0f);
    setParameter (p, "sparkle", 0.9f);
    setParameter (p, "live", 0.0f);
    EXPECT_EQ (p.sounds.loadVocalChops (vocalFile (files)), 3);
    EXPECT_TRUE (p.sounds.loadGrainSound (toneFile (files, "Grain Pad.wav", 220.0, 48000)));
    // These are plain settings, not parameters. They travel in the state as JSON text in the
    // grainSettings property.
    p.sounds.grainSettings().hpHz = 250.0f;
    p.sounds.grainSettings().chops = 16;
    {
        // The four place fields belong together and are shared, so they change under one hold of
        // placeLock. The inner scope lets go of the lock before the rest is set.
        const juce::SpinLock::ScopedLockType hold (svtest::skyOf (p).placeLock);
        svtest::skyOf (p).city = "Oslo";
        svtest::skyOf (p).country = "Norway";
        svtest::skyOf (p).latitude = 59.91;
        svtest::skyOf (p).longitude = 10.75;
    }
    p.theme = 2;
    // Storing the number directly selects no program, so the parameter values set above stay as
    // they are.
    svtest::processorOf (p).currentProgram = 7;
}

// Use this with a song open: a state saved without one has no studio mix, feel, pump or autoMix,
// and none of these values would reach the block. The tracks get different fields, so a value
// restored to the wrong track shows.
void dressUpMix (SkyvendaleProcessor& p)
{
    p.player.mixes[0].gain = -3.0f;
    p.player.mixes[0].pan = 0.25f;
    p.player.mixes[1].mute = true;
    p.player.mixes[1].chorus = 0.4f;
    p.player.mixes[2].space = 0.5f;
    p.player.mixes[2].fxBypass = true;
    p.mastering.bus().gain = -1.5f;
    p.mastering.bus().pan = 0.1f;
    p.mastering.bypassChain (true);
    // Starting from the default chain keeps the rest of it valid and changes just the two fields
    // that follow.
    auto chain = sv::plugin::Mastering::defaultChain();
    chain.mods[2] = true;
    chain.reverbMix = 0.42f;
    p.mastering.setChain (chain);
    p.player.pump = 0.4f;
    p.player.feelBright = 0.2f;
    p.player.feelSparse = 0.3f;
    p.player.feelPunch = 0.1f;
    p.player.autoMix = false;
}

PluginSong threeTrackSong (const char* name)
{
    return makePluginSong (songsFolder (name), { { "Keys", 1 }, { "Bass", 3 }, { "Drums", 4 } });
}
} // namespace

// Instance A saves, B restores A's block and C restores what B wrote. Comparing whole blocks works
// because equal states are written as equal bytes, so a value that drifts a little on each trip is
// caught as well.
TEST (State, ARoundTripWithASongGivesTheSameBlockInANewInstance)
{
    TempFolder files;
    const auto s = threeTrackSong ("round trip");
    HeadlessHost a;
    a.prepare (48000.0, 512);
    auto& pa = a.processor();
    // The song opens before the mix is set, since the mix belongs to the open song. openSaved also
    // lists the stems in the saved song, without which B could not open the folder later.
    openSaved (pa, s);
    dressUp (pa, files);
    dressUpMix (pa);
    const auto first = stateOf (pa);

    const auto tree = treeOf (first);
    ASSERT_TRUE (tree.hasType ("Skyvendale"));
    // The order is part of what is tested, as the blocks are compared byte for byte. The last six
    // names, from songFolder on, are written just when there is a song.
    const juce::StringArray order{
        "city",      "country",       "lat",        "lon",  "samplePath", "samplerPath", "theme",     "preset",
        "grainPath", "grainSettings", "songFolder", "pump", "feelBright", "feelSparse",  "feelPunch", "autoMix"
    };
    // The loop below looks up the expected names alone, so this count is what catches a property
    // too many. It is an ASSERT because the loop relies on it.
    ASSERT_EQ (tree.getNumProperties(), order.size());
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), order[i]);
    EXPECT_EQ (tree.getChild (tree.getNumChildren() - 1).getType().toString(), "studioMix") << "the studio mix comes last";
    // The prefix tells a vocal cut into chops from a plain key sample, whose path is stored
    // without it.
    EXPECT_EQ (tree["samplerPath"].toString(), "chops:" + files.file ("Hey Ho.wav").getFullPathName());
    EXPECT_FALSE (xmlOf (first).containsAnyOf ("\r\n"));

    HeadlessHost b;
    b.prepare (48000.0, 512);
    auto& pb = b.processor();
    // B has no song open yet, so the helper waits for the song job and then ticks once. Checking
    // straight after setStateInformation would find the mix not yet applied.
    restoreAndSettle (pb, first);
    // The text is compared first so that a failure prints readable XML; the next line also covers
    // the header and the closing zero byte.
    EXPECT_EQ (xmlOf (stateOf (pb)), xmlOf (first));
    EXPECT_EQ (stateOf (pb), first);

    // What the block says is what the new instance holds.
    EXPECT_NEAR (parameter (pb, "smpStart"), 0.2f, 1e-6f) << "the sample load's reset is undone";
    // A parameter is set through its 0 to 1 form, so the value may come back with a small rounding
    // error and is compared with a tolerance.
    EXPECT_NEAR (parameter (pb, "smpTune"), 3.0f, 1e-4f);
    EXPECT_EQ (pb.parameters.getParameter ("sound")->getCurrentValueAsText(), "Your Sample");
    EXPECT_EQ (svtest::soundsOf (pb).samplePath, files.file ("Bell A.wav").getFullPathName());
    EXPECT_EQ (samplerFile (pb), "chops:" + files.file ("Hey Ho.wav").getFullPathName());
    ASSERT_NE (svtest::soundsOf (pb).grainSource, nullptr);
    EXPECT_EQ (pb.sounds.grainSettings().hpHz, 250.0f);
    EXPECT_EQ (pb.skyStatus().city, "Oslo");
    EXPECT_EQ (pb.theme.load(), 2);
    EXPECT_EQ (svtest::processorOf (pb).currentProgram.load(), 7);
    EXPECT_TRUE (pb.housekeeping.stateNamedSong());
    EXPECT_TRUE (sv::song::file::isSameFolder (pb.song.songFolder(), s.folder));
    EXPECT_EQ (pb.player.mixes[0].gain.load(), -3.0f);
    EXPECT_TRUE (pb.player.mixes[1].mute.load());
    EXPECT_TRUE (pb.mastering.chainBypassed());
    EXPECT_FALSE (pb.player.autoMix.load());
    EXPECT_FLOAT_EQ (pb.player.pump.load(), 0.4f);

    HeadlessHost c; // a second trip changes nothing either
    restoreAndSettle (c.processor(), stateOf (pb));
    EXPECT_EQ (stateOf (c.processor()), first);
}

TEST (State, ARoundTripWithoutASongKeepsEverythingElse)
{
    TempFolder files;
    HeadlessHost a;
    auto& pa = a.processor();
    dressUp (pa, files);
    const auto first = stateOf (pa);
    const auto tree = treeOf (first);
    // Without a song these properties must be absent, not present with default values, so that a
    // restore can tell the two apart.
    for (auto* key : { "songFolder", "pump", "feelBright", "feelSparse", "feelPunch", "autoMix" })
        EXPECT_FALSE (tree.hasProperty (key)) << key;
    EXPECT_FALSE (tree.getChildWithName ("studioMix").isValid());

    HeadlessHost b;
    restoreAndSettle (b.processor(), first);
    EXPECT_EQ (stateOf (b.processor()), first);
    EXPECT_FALSE (svtest::housekeepingOf (b.processor()).stateNamedSong.load());
}

TEST (State, WithoutASongCarriedValuesAreWrittenAgainUnchanged)
{
    HeadlessHost a;
    auto tree = treeOf (stateOf (a.processor()));
    // A folder without a song.json cannot be opened, yet its path, pump and mix must survive the
    // next save, for instance when the song's drive is missing for a while.
    tree.setProperty ("songFolder", songsFolder ("never written").getFullPathName(), nullptr);
    tree.setProperty ("pump", 0.7, nullptr);
    juce::ValueTree mix ("studioMix");
    mix.appendChild (juce::ValueTree ("track").setProperty ("gain", -9.0, nullptr), nullptr);
    tree.appendChild (mix, nullptr);
    const auto block = blockOf (tree.toXmlString (juce::XmlElement::TextFormat().singleLine()));

    HeadlessHost b;
    auto& pb = b.processor();
    // Taken before the restore, to show that the 0.7 in the block is carried along without
    // reaching the player.
    const float pump = pb.player.pump.load();
    pb.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FALSE (pb.housekeeping.stateNamedSong()) << "no song.json: no song, no mix, no feel";
    EXPECT_EQ (pb.player.pump.load(), pump);
    const auto again = treeOf (stateOf (pb));
    EXPECT_EQ (again["songFolder"].toString(), tree["songFolder"].toString());
    // The exact comparison shows that the number was kept as stored: passed through a float, 0.7
    // would come back as about 0.69999999.
    EXPECT_EQ ((double) again["pump"], 0.7);
    // isEquivalentTo compares types, properties and children, so a tree parsed anew can match the
    // one built here.
    EXPECT_TRUE (again.getChildWithName ("studioMix").isEquivalentTo (mix));
}

TEST (State, ThreeTracksGiveThreeTrackRowsWhateverTheOtherRowsHold)
{
    const auto s = threeTrackSong ("three");
    HeadlessHost a;
    auto& p = a.processor();
    openSaved (p, s);
    // Rows from the fourth on belong to no track of this song. Their gain of 5 must not add rows
    // to the saved mix.
    for (size_t j = 3; j < p.player.mixes.size(); ++j)
        p.player.mixes[j].gain = 5.0f;
    p.player.mixes[2].solo = true;
    const auto mix = treeOf (stateOf (p)).getChildWithName ("studioMix");
    ASSERT_EQ (mix.getNumChildren(), 3);
    EXPECT_TRUE ((bool) mix.getChild (2)["solo"]);
    EXPECT_EQ ((double) mix.getChild (0)["gain"], 0.0);
    // The chain is stored as JSON text inside one property, so it is parsed separately. Its "on"
    // is true here because nothing has bypassed the chain.
    EXPECT_EQ (juce::JSON::parse (mix["masterChain"].toString()).getProperty ("on", {}), juce::var (true));
}

TEST (State, ARenamedSongFolderOpensWithItsMix)
{
    const auto s = threeTrackSong ("before rename");
    // The block outlives the instance that wrote it. The inner scope destroys that instance before
    // the folder is moved, so it no longer has the song open.
    juce::MemoryBlock block;
    {
        HeadlessHost a;
        openSaved (a.processor(), s);
        a.processor().player.mixes[1].gain = -7.0f;
        a.processor().player.feelPunch = 0.6f;
        block = stateOf (a.processor());
    }
    const auto renamed = songsFolder ("after rename");
    ASSERT_TRUE (s.folder.moveFileTo (renamed));
    // The file maps the old full path, in lower case, to the new path as it is spelled. release()
    // hands the object to the var, which counts references and frees it.
    auto renames = std::make_unique<juce::DynamicObject>();
    renames->setProperty (s.folder.getFullPathName().toLowerCase(), renamed.getFullPathName());
    sv::song::appFolder()
        .getChildFile (sv::song::renamedSongsFileName)
        .replaceWithText (juce::JSON::toString (juce::var (renames.release())));

    HeadlessHost b;
    auto& p = b.processor();
    restoreAndSettle (p, block);
    EXPECT_TRUE (sv::song::file::isSameFolder (p.song.songFolder(), renamed));
    EXPECT_EQ (p.player.mixes[1].gain.load(), -7.0f);
    EXPECT_FLOAT_EQ (p.player.feelPunch.load(), 0.6f);
}

TEST (State, TheOpenSongIsNotAskedForAgainAndAMissingAutoMixIsOn)
{
    const auto s = threeTrackSong ("already open");
    HeadlessHost a;
    auto& p = a.processor();
    openSaved (p, s);
    // Turned off first, so that finding it on after the restore can come only from the missing
    // property and not from the value it had before.
    p.player.autoMix = false;
    auto tree = treeOf (stateOf (p));
    tree.removeProperty ("autoMix", nullptr);
    tree.getChildWithName ("studioMix").getChild (0).setProperty ("gain", -4.0, nullptr);
    const auto block = blockOf (tree.toXmlString (juce::XmlElement::TextFormat().singleLine()));

    // Both numbers are read before the restore; if the song were opened again, at least the count
    // of handled requests would move.
    const int handled = p.song.requestsHandled();
    const int version = p.song.getStatus().songVersion;
    p.setStateInformation (block.getData(), (int) block.getSize());
    // There is no event to wait for when nothing should happen, so a fixed 300 ms gives a mistaken
    // request time to be handled and show up.
    HeadlessHost::pumpMessages (300);
    p.timerCallback();
    EXPECT_EQ (p.song.requestsHandled(), handled) << "no open request for the open song";
    EXPECT_EQ (p.song.getStatus().songVersion, version);
    EXPECT_EQ (p.player.mixes[0].gain.load(), 0.0f) << "the stored mix waits for this song to be opened again";
    EXPECT_TRUE (p.player.autoMix.load());
    // The lock is held to the end of the test, so nothing that takes pendingLock may be added
    // below. Being declared last, it is released before the instance is destroyed.
    const juce::SpinLock::ScopedLockType hold (svtest::housekeepingOf (p).pendingLock);
    EXPECT_TRUE (svtest::housekeepingOf (p).pendingText.equalsIgnoreCase (s.folder.getFullPathName()));
}

TEST (State, SamplerPathsReloadWhatStillExists)
{
    TempFolder files;
    const auto vocal = vocalFile (files);
    const auto key = toneFile (files, "Keys_C4_hard.wav", 261.63, 24000);
    // file is what the sampler must hold after the restore and also what the next save must write.
    // A path that fails to load leaves it empty.
    struct Case
    {
        juce::String samplerPath;
        bool on;
        juce::String file;
    } cases[] = {
        { "chops:" + vocal.getFullPathName(), true, "chops:" + vocal.getFullPathName() },
        { key.getFullPathName(), true, key.getFullPathName() },
        { "chops:" + files.file ("deleted.wav").getFullPathName(), false, {} },
        { files.file ("deleted.wav").getFullPathName(), false, {} },
        { "chops:relative.wav", false, {} },
        { "", false, {} },
    };
    for (const auto& c : cases)
    {
        // A new instance for each case, so that a sampler loaded by one row cannot make the next
        // one pass.
        HeadlessHost h;
        auto& p = h.processor();
        auto tree = treeOf (stateOf (p));
        tree.setProperty ("samplerPath", c.samplerPath, nullptr);
        const auto block = blockOf (tree.toXmlString (juce::XmlElement::TextFormat().singleLine()));
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (p.sounds.samplerIsOn(), c.on) << c.samplerPath;
        EXPECT_EQ (samplerFile (p), c.file) << c.samplerPath;
        // A lost sampler path is dropped from the next save, unlike the song folder, which is
        // carried on.
        EXPECT_EQ (treeOf (stateOf (p))["samplerPath"].toString(), c.file) << c.samplerPath;
    }
}

TEST (State, PlaceThemeAndProgramAreReadForgivingly)
{
    // city, lat, theme and preset are the values expected after the restore. The place is taken
    // whole or not at all: with a bad longitude, even the valid city "Nowhere" is refused. A
    // program is limited to 0 to 29, so 75 gives 29 and -3 gives 0, while a missing theme or
    // program becomes 0 instead of keeping the 1 or 5 set below.
    struct Case
    {
        const char* name;
        std::function<void (juce::ValueTree&)> edit;
        juce::String city;
        double lat;
        int theme, preset;
    } cases[] = {
        { "all there", [] (juce::ValueTree& t) { t.setProperty ("city", "Lima", nullptr).setProperty ("lat", -12.05, nullptr); }, "Lima",
          -12.05, 1, 5 },
        { "no city keeps the place", [] (juce::ValueTree& t) { t.removeProperty ("city", nullptr); }, "Oslo", 59.91, 1, 5 },
        { "latitude out of range keeps the place",
          [] (juce::ValueTree& t) { t.setProperty ("city", "Nowhere", nullptr).setProperty ("lat", 95.0, nullptr); }, "Oslo", 59.91, 1, 5 },
        { "longitude out of range keeps the place",
          [] (juce::ValueTree& t) { t.setProperty ("city", "Nowhere", nullptr).setProperty ("lon", -181.0, nullptr); }, "Oslo", 59.91, 1,
          5 },
        { "program above the last", [] (juce::ValueTree& t) { t.setProperty ("preset", 75, nullptr); }, "Oslo", 59.91, 1, 29 },
        { "program below the first", [] (juce::ValueTree& t) { t.setProperty ("preset", -3, nullptr); }, "Oslo", 59.91, 1, 0 },
        { "missing theme and program",
          [] (juce::ValueTree& t)
          {
              t.removeProperty ("theme", nullptr);
              t.removeProperty ("preset", nullptr);
          },
          "Oslo", 59.91, 0, 0 },
        { "text numbers", [] (juce::ValueTree& t) { t.setProperty ("theme", "3", nullptr).setProperty ("lat", " 10.5", nullptr); }, "Oslo",
          10.5, 3, 5 },
    };
    for (const auto& c : cases)
    {
        HeadlessHost h;
        auto& p = h.processor();
        {
            // These values are set before the state is saved, so a property that a case leaves
            // alone holds the instance's own value in the block too.
            const juce::SpinLock::ScopedLockType hold (svtest::skyOf (p).placeLock);
            svtest::skyOf (p).city = "Oslo";
            svtest::skyOf (p).latitude = 59.91;
        }
        p.theme = 1;
        svtest::processorOf (p).currentProgram = 5;
        const float melody = parameter (p, "drops");
        auto tree = treeOf (stateOf (p));
        c.edit (tree);
        const auto block = blockOf (tree.toXmlString (juce::XmlElement::TextFormat().singleLine()));
        p.setStateInformation (block.getData(), (int) block.getSize());
        const auto sky = p.skyStatus();
        EXPECT_EQ (sky.city, c.city) << c.name;
        EXPECT_DOUBLE_EQ (sky.latitude, c.lat) << c.name;
        // The seed is derived from the city name in lower case, so it has to follow whichever
        // place was kept or taken.
        EXPECT_EQ (p.sky.placeSeed(), SkyvendaleProcessor::placeSeedOf (c.city.toLowerCase())) << c.name;
        EXPECT_EQ (p.theme.load(), c.theme) << c.name;
        EXPECT_EQ (svtest::processorOf (p).currentProgram.load(), c.preset) << c.name;
        EXPECT_EQ (parameter (p, "drops"), melody) << c.name << ": the program is stored, not applied";
    }
}

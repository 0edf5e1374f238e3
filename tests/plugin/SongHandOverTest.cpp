// A new song version reaching the audio side: mix rows, the stored studio mix, the master, tempo,
// stems and length on a processor with its real song job; the thinning map and pump beats alone.

#include "PluginSong.h"

#include "plugin/ProcessorPeers.h"
#include "plugin/SongHandOver.h"
#include "song/render/StudioState.h"

namespace
{
using sv::plugin::HeadlessHost;
using sv::song::PartKind;
using sv::song::Section;
using svtest::makePluginSong;
using svtest::openIn;
using svtest::TrackSpec;
namespace handover = sv::plugin::handover;

// Opens small generated songs on a real processor and checks what the timer callback then passes
// to the player, the mastering and the transport. The fixture tests follow one path:
// makePluginSong builds a song in a folder of its own, openIn or publish makes it the current
// version, and tick runs the hand-over, so the results can be read only after the tick. A stored
// mix is put into the pending tree and folder text under their lock before its song opens. The
// HandOverMaps tests call the functions for length, cues, thinning and kicks directly, without a
// processor.
juce::File songsFolder (const char* name)
{
    return svtest::pluginTestFolder().getChildFile ("handover").getChildFile (name);
}

// Moves five settings away from neutral, so a row that the hand-over resets can be told from one
// it leaves alone.
void scribble (sv::StudioPlayer::Mix& row)
{
    row.gain = 4.0f;
    row.pan = -0.5f;
    row.space = 0.7f;
    row.mute = true;
    row.fxBypass = true;
}

// Builds a stored mix for two tracks, matched to the player's rows by their order. Values are
// partly numbers and partly text, because both forms must be read. Without the master, the tree
// has no masterChain property, which the hand-over treats as no stored master at all.
juce::ValueTree studioMix (bool withMaster)
{
    juce::ValueTree tree ("studioMix");
    juce::ValueTree first ("track");
    first.setProperty ("gain", -6.0, nullptr).setProperty ("pan", 0.25, nullptr).setProperty ("echo", 0.4, nullptr);
    first.setProperty ("solo", true, nullptr).setProperty ("dragDry", "1", nullptr);
    tree.appendChild (first, nullptr);
    juce::ValueTree second ("track");
    second.setProperty ("chorus", "0.5", nullptr); // as a restored XML state holds it
    tree.appendChild (second, nullptr);
    if (withMaster)
    {
        tree.setProperty ("masterGain", -3.0, nullptr).setProperty ("masterPan", 0.1, nullptr);
        tree.setProperty ("masterBypass", true, nullptr);
        auto chain = sv::plugin::Mastering::defaultChain();
        // These two values mark the chain, so a test can recognise it after the trip through JSON
        // text.
        chain.mods[6] = true;
        chain.reverbMix = 0.42f;
        tree.setProperty ("masterChain", juce::JSON::toString (sv::plugin::Mastering::chainToVar (chain), true), nullptr);
    }
    return tree;
}

// GoogleTest makes a new fixture for each test, so no mix, counter or pending state carries over.
// The host must stay declared before p, which is bound from it.
struct HandOver : ::testing::Test
{
    HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();

    // Calls the timer's work directly, so the hand-over has finished when tick returns and no test
    // waits for the message loop.
    void tick() { p.timerCallback(); }
};
} // namespace

TEST_F (HandOver, ANewSongGetsNeutralRowsTheDefaultMasterItsStemsAndLastSongFile)
{
    const auto s = makePluginSong (songsFolder ("first"), { { "Keys", 1 }, { "Lead Vocal", 2 }, { "Drums", 4, false, PartKind::drums } });
    // Scribbles on every row, not just the three in use, so the check on row 3 can show that rows
    // beyond the song keep their values.
    for (auto& row : p.player.mixes)
        scribble (row);
    p.mastering.setPreset (2);
    p.mastering.bus().gain = 5.0f;
    p.mastering.bypassChain (true);
    // Start values are read here because the checks below compare differences: one new song raises
    // each counter by exactly one.
    const int counter = svtest::housekeepingOf (p).newSongCount.load(), chains = svtest::masteringOf (p).masterChainChanges;

    openIn (p, s);
    tick();

    for (int j = 0; j < 3; ++j)
    {
        const auto& row = p.player.mixes[(size_t) j];
        EXPECT_EQ (row.gain.load(), 0.0f) << j;
        EXPECT_EQ (row.pan.load(), 0.0f) << j;
        EXPECT_EQ (row.space.load(), 0.0f) << j;
        EXPECT_FALSE (row.mute.load() || row.fxBypass.load()) << j;
        EXPECT_EQ (row.mixClass.load(), s.infos[(size_t) j].family) << j;
    }
    EXPECT_EQ (p.player.mixes[3].gain.load(), 4.0f); // beyond the tracks: untouched
    EXPECT_FALSE (p.player.mixes[0].isVocal.load());
    // The vocal flag follows the track's name: "Lead Vocal" sets it and "Keys" does not.
    EXPECT_TRUE (p.player.mixes[1].isVocal.load());

    // -1 means that no preset is chosen, so preset 2 from the previous song does not carry over.
    EXPECT_EQ (p.mastering.preset(), -1);
    EXPECT_EQ (svtest::housekeepingOf (p).newSongCount.load(), counter + 1);
    EXPECT_EQ (p.mastering.bus().gain.load(), 0.0f);
    EXPECT_FALSE (p.mastering.chainBypassed());
    EXPECT_EQ (svtest::masteringOf (p).masterChainChanges, chains + 1);
    EXPECT_EQ (svtest::masteringOf (p).masterChain, sv::plugin::Mastering::defaultChain());

    EXPECT_EQ (svtest::transportOf (p).songBpm.load(), 120.0);
    EXPECT_EQ (p.mastering.playbackMakeupDb(), -1.5f);
    EXPECT_EQ (p.player.getNumReaders(), 3);
    EXPECT_EQ (svtest::transportOf (p).songLength.load(), 24000); // half a second of stem frames
    EXPECT_EQ (svtest::lastSongText(), s.folder.getFullPathName());
}

TEST_F (HandOver, AnEditKeepsTheMixAndRefreshesOnlyFlagsAndGroups)
{
    auto s = makePluginSong (songsFolder ("edited"), { { "Keys", 1 }, { "Bass", 3 } });
    openIn (p, s);
    tick();
    // Stands for what a user changed since the song opened. The edit below must leave all three
    // settings alone.
    p.player.mixes[0].gain = -2.0f;
    p.player.mixes[1].solo = true;
    p.mastering.setPreset (4);
    const int counter = svtest::housekeepingOf (p).newSongCount.load();

    s.infos[1].family = 4;
    s.infos[1].fromLibrary = true;
    s.song.bpm = 99.0;
    // Publishes a new version of the song already open, without openIn. The folder stays the same,
    // so the hand-over refreshes group, library flag and tempo but neither resets the rows nor
    // counts a new song.
    p.song.publish (s.song, s.infos);
    tick();

    EXPECT_EQ (p.player.mixes[0].gain.load(), -2.0f);
    EXPECT_TRUE (p.player.mixes[1].solo.load());
    EXPECT_EQ (p.player.mixes[1].mixClass.load(), 4);
    EXPECT_TRUE (p.player.mixes[1].fromLibrary.load());
    EXPECT_EQ (p.mastering.preset(), 4);
    EXPECT_EQ (svtest::housekeepingOf (p).newSongCount.load(), counter);
    EXPECT_EQ (svtest::transportOf (p).songBpm.load(), 99.0);
}

TEST_F (HandOver, AStoredMixWaitsForItsOwnSongAndAppliesOnce)
{
    // Both songs have the same tracks, so the folder alone can decide which of them receives the
    // stored mix.
    const auto a = makePluginSong (songsFolder ("song-a"), { { "Keys", 1 }, { "Pad", 1 } });
    const auto b = makePluginSong (songsFolder ("song-b"), { { "Keys", 1 }, { "Pad", 1 } });
    {
        // Tree and folder text belong together and are written under one lock, so a reader cannot
        // pair a new tree with an old folder.
        const juce::SpinLock::ScopedLockType hold (svtest::housekeepingOf (p).pendingLock);
        svtest::housekeepingOf (p).pendingTree = studioMix (true);
        svtest::housekeepingOf (p).pendingText = a.folder.getFullPathName().toUpperCase(); // folders compare without case
    }

    // The other song opens first: it gets neutral values, and the pending text must survive for
    // the song it names.
    openIn (p, b);
    tick();
    EXPECT_EQ (p.player.mixes[0].gain.load(), 0.0f);
    EXPECT_EQ (p.mastering.bus().gain.load(), 0.0f);
    EXPECT_TRUE (svtest::housekeepingOf (p).pendingText.isNotEmpty());

    openIn (p, a);
    tick();
    const auto& first = p.player.mixes[0];
    EXPECT_EQ (first.gain.load(), -6.0f);
    EXPECT_EQ (first.pan.load(), 0.25f);
    EXPECT_EQ (first.echo.load(), 0.4f);
    EXPECT_TRUE (first.solo.load());
    EXPECT_TRUE (first.dragDry.load());
    EXPECT_FALSE (first.mute.load());
    EXPECT_EQ (first.tone.load(), 0.0f); // missing: 0
    // The text "0.5" arrives as the number 0.5.
    EXPECT_EQ (p.player.mixes[1].chorus.load(), 0.5f);
    EXPECT_EQ (p.mastering.bus().gain.load(), -3.0f);
    EXPECT_EQ (p.mastering.bus().pan.load(), 0.1f);
    EXPECT_TRUE (p.mastering.chainBypassed());
    EXPECT_TRUE (svtest::masteringOf (p).masterChain.mods[6]);
    EXPECT_EQ (svtest::masteringOf (p).masterChain.reverbMix, 0.42f);
    // The emptied text is the mark that the mix has been used.
    EXPECT_TRUE (svtest::housekeepingOf (p).pendingText.isEmpty());

    // Leaving and reopening the song makes it new again. With nothing pending any more, it gets
    // neutral rows and the default chain.
    openIn (p, b);
    tick();
    openIn (p, a);
    tick();
    EXPECT_EQ (p.player.mixes[0].gain.load(), 0.0f); // applied once only
    EXPECT_EQ (svtest::masteringOf (p).masterChain, sv::plugin::Mastering::defaultChain());
}

TEST_F (HandOver, AStoredMixWithoutAMasterChainLeavesTheMasterNeutral)
{
    const auto a = makePluginSong (songsFolder ("no-master"), { { "Keys", 1 } });
    {
        const juce::SpinLock::ScopedLockType hold (svtest::housekeepingOf (p).pendingLock);
        svtest::housekeepingOf (p).pendingTree = studioMix (false);
        // A master gain without a chain beside it. The bus stays at 0 and not -9, while the track
        // rows of the same tree still apply.
        svtest::housekeepingOf (p).pendingTree.setProperty ("masterGain", -9.0, nullptr);
        svtest::housekeepingOf (p).pendingText = a.folder.getFullPathName();
    }
    // Set beforehand, so the false checked below proves a reset rather than an untouched start
    // value.
    p.mastering.bypassChain (true);
    openIn (p, a);
    tick();
    EXPECT_EQ (p.player.mixes[0].gain.load(), -6.0f);
    EXPECT_EQ (p.mastering.bus().gain.load(), 0.0f);
    EXPECT_FALSE (p.mastering.chainBypassed());
    EXPECT_EQ (svtest::masteringOf (p).masterChain, sv::plugin::Mastering::defaultChain());
}

TEST_F (HandOver, LibraryTracksWithoutAStoredMixTurnTheSixSendEffectsDown)
{
    const char* ids[] = { "warmth", "echo", "space", "shimmer", "nostalgia", "atmos" };
    // Values are normalised, 0 to 1. It runs again before the last case, because the library song
    // in between has turned all six down.
    auto raise = [&]
    {
        for (auto* id : ids)
            p.parameters.getParameter (id)->setValueNotifyingHost (0.8f);
    };

    // A song with its own sounds alone leaves the six effects where they were.
    raise();
    openIn (p, makePluginSong (songsFolder ("own-sounds"), { { "Keys", 1 } }));
    tick();
    for (auto* id : ids)
        EXPECT_EQ (p.parameters.getParameter (id)->getValue(), 0.8f) << id;

    // One library track beside an ordinary one is enough to turn the effects down.
    openIn (p, makePluginSong (songsFolder ("library"), { { "Keys", 1 }, { "Loop", 2, true, PartKind::libraryLoop } }));
    tick();
    for (auto* id : ids)
        EXPECT_EQ (p.parameters.getParameter (id)->getValue(), 0.0f) << id;

    // Again a library track, but now with a stored mix for this folder: the effects stay at 0.8,
    // so a stored mix takes precedence over turning them down.
    raise();
    const auto stored = makePluginSong (songsFolder ("library-stored"), { { "Loop", 2, true, PartKind::libraryLoop } });
    {
        const juce::SpinLock::ScopedLockType hold (svtest::housekeepingOf (p).pendingLock);
        svtest::housekeepingOf (p).pendingTree = studioMix (true);
        svtest::housekeepingOf (p).pendingText = stored.folder.getFullPathName();
    }
    openIn (p, stored);
    tick();
    for (auto* id : ids)
        EXPECT_EQ (p.parameters.getParameter (id)->getValue(), 0.8f) << id;
}

TEST_F (HandOver, ThinningAndPumpReachThePlayerFromTheJobsParts)
{
    // Four bars of 4 beats at 120 BPM: a quiet intro in bars 0 and 1, then a loud drop in bars 2
    // and 3.
    auto s = makePluginSong (songsFolder ("quiet"), { { "Keys", 1 }, { "Lead", 2 }, { "Drums", 4, false, PartKind::drums } },
                             { { "intro", 0, 2, 0.5f }, { "drop", 2, 2, 0.9f } });
    // Keys and Lead both sound at beat 1, in bar 0. Keys comes first and is kept, so Lead is the
    // one thinned in the intro.
    for (int t = 0; t < 2; ++t)
        s.song.parts[(size_t) t].notes.push_back ({ 1.0, 1.0, 60, 0.8f });
    // Of the two drum notes, pitch 36 at beat 0 counts as a kick and pitch 38 at beat 2 does not.
    s.song.parts[2].notes.push_back ({ 0.0, 0.5, 36, 1.0f });
    s.song.parts[2].notes.push_back ({ 2.0, 0.5, 38, 1.0f });
    openIn (p, s);
    tick();

    const auto state = p.player.songState();
    ASSERT_EQ (state.barMasks.size(), 3u);
    // One row per track and one entry per bar, where 1 means thinned. The drums stay at 0
    // throughout, even in the quiet intro.
    EXPECT_EQ (state.barMasks[0], (std::vector<std::uint8_t>{ 0, 0, 0, 0 }));
    EXPECT_EQ (state.barMasks[1], (std::vector<std::uint8_t>{ 1, 1, 0, 0 }));
    EXPECT_EQ (state.barMasks[2], (std::vector<std::uint8_t>{ 0, 0, 0, 0 }));
    EXPECT_EQ (state.kickBeats, (std::vector<double>{ 0.0 }));
    EXPECT_EQ (state.kickBpm, 120.0);
    EXPECT_FALSE (state.leadVocal);
    // A bar is 96000 frames. The section starts at bars 0 and 2 come first, then the bars left
    // over, 1 and 3.
    EXPECT_EQ (state.cueStarts, (std::vector<std::int64_t>{ 0, 192000, 96000, 288000 }));

    // A lead vocal appears with an edit; a choir alone is no lead.
    s.infos[1].name = "Choir";
    p.song.publish (s.song, s.infos);
    tick();
    // "Choir" sets the row's vocal flag but not the song's lead flag; "Vox Chops" below sets the
    // lead flag, so the two follow different name rules.
    EXPECT_FALSE (p.player.songState().leadVocal);
    EXPECT_TRUE (p.player.mixes[1].isVocal.load());
    s.infos[1].name = "Vox Chops";
    p.song.publish (s.song, s.infos);
    tick();
    EXPECT_TRUE (p.player.songState().leadVocal);
}

TEST (HandOverMaps, SongLengthIsTheLastSectionsEnd)
{
    // The length is the last section's start plus its bars, but at least 1: no sections give 1,
    // and a section at -4 with 2 bars would end at -2 and also gives 1.
    struct Case
    {
        std::vector<Section> sections;
        int bars;
    } cases[] = {
        { {}, 1 },
        { { { "a", 0, 1, 0.5f } }, 1 },
        { { { "a", 0, 8, 0.5f }, { "b", 8, 8, 0.5f } }, 16 },
        { { { "a", 0, 16, 0.5f }, { "b", 4, 4, 0.5f } }, 8 }, // the last section, not the longest
        { { { "a", -4, 2, 0.5f } }, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (handover::songLengthBars (c.sections), c.bars) << c.sections.size();
}

TEST (HandOverMaps, LocateCuesPutSectionStartsFirstThenBarsByPhrase)
{
    // 120 bpm: a bar is 2 s, 96,000 stem frames
    const std::vector<Section> sections{ { "intro", 0, 3, 0.5f }, { "verse", 3, 5, 0.6f }, { "drop", 8, 2, 0.9f } };
    std::vector<std::int64_t> expected;
    // Section starts 0, 3 and 8 lead. Then come bars divisible by 4 not yet listed, here 4, then
    // the even ones 2 and 6, then 1, 5, 7 and 9. No bar appears twice.
    for (int bar : { 0, 3, 8, 4, 2, 6, 1, 5, 7, 9 })
        expected.push_back (bar * 96000);
    EXPECT_EQ (handover::locateCues (sections, 120.0, 10), expected);

    // A tempo of zero or NaN gives no bar length, so the list is empty.
    EXPECT_TRUE (handover::locateCues (sections, 0.0, 10).empty());
    EXPECT_TRUE (handover::locateCues (sections, std::nan (""), 10).empty());
    // a damaged song's length never makes the list huge
    EXPECT_EQ (handover::locateCues ({ { "long", 0, 2000000000, 0.5f } }, 120.0, 2000000000).size(), 512u);
}

TEST (HandOverMaps, QuietSectionsThinAllButTheFirstSoundingLayer)
{
    using sv::song::Part;
    // Tracks and parts are matched by index, so names, families and parts below must keep the same
    // order.
    std::vector<sv::song::TrackInfo> tracks (6);
    const char* names[] = { "Keys", "Lead", "Perc Loop", "Bass", "Vocal", "Strings" };
    const int families[] = { 1, 2, 4, 3, 2, 1 };
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        tracks[i].name = names[i];
        tracks[i].family = families[i];
    }
    std::vector<Part> parts (6);
    // One entry per bar; -1 means silent there, as the last part shows.
    parts[0].barSrc = { 0, 0, 0, 0, 0, 0 };            // sounds through its bar sources
    parts[1].notes.push_back ({ 4.0, 1.0, 64, 0.8f }); // bar 1
    parts[2].loopStartBars = { 0 };                    // a one-bar loop at bar 0
    parts[3].notes.push_back ({ 0.0, 1.0, 40, 0.8f }); // bass: never thinned
    parts[4].notes.push_back ({ 0.0, 1.0, 60, 0.8f }); // vocal: never thinned
    parts[5].barSrc = { -1, -1, -1, -1, -1, 0 };       // silent but in bar 5

    // Energy 0.5 is thinned and 0.62 is not. Bar 4 lies in no section and stays unmarked. "late"
    // covers bars 5 to 8, of which just bar 5 exists in a song of 6 bars.
    const std::vector<Section> sections{ { "quiet", 0, 2, 0.5f }, { "loud", 2, 2, 0.62f }, { "late", 5, 4, 0.1f } };
    const auto map = handover::thinningMap (tracks, sections, parts, 6);
    ASSERT_EQ (map.size(), 6u);
    EXPECT_EQ (map[0], (std::vector<std::uint8_t> (6, 0))); // the first sounding layer of both quiet sections
    // Lead sounds in bar 1 alone, yet both bars of "quiet" are marked: one sounding bar makes the
    // track a layer of the whole section. In "late" it is silent and gets no mark.
    EXPECT_EQ (map[1], (std::vector<std::uint8_t>{ 1, 1, 0, 0, 0, 0 }));
    EXPECT_EQ (map[2], (std::vector<std::uint8_t>{ 1, 1, 0, 0, 0, 0 })); // "perc" is thinned even before a layer is kept
    EXPECT_EQ (map[5], (std::vector<std::uint8_t>{ 0, 0, 0, 0, 0, 1 })); // "late" runs past the song's end
    for (int t : { 3, 4 })
        EXPECT_EQ (map[(size_t) t], (std::vector<std::uint8_t> (6, 0))) << t;

    // Parts missing for a candidate are skipped; a section past the song's end marks nothing.
    const auto shortMap = handover::thinningMap (tracks, { { "past", 8, 2, 0.2f } }, parts, 6);
    for (const auto& row : shortMap)
        EXPECT_EQ (row, (std::vector<std::uint8_t> (6, 0)));
    // With no parts at all the map still has a row for each track, as long as the bar count and
    // all zero.
    EXPECT_EQ (handover::thinningMap (tracks, sections, {}, 1)[1], (std::vector<std::uint8_t>{ 0 }));
}

TEST (HandOverMaps, ThePumpFollowsKicksElseTheLoudSectionsBeats)
{
    sv::song::Song song;
    // Without kicks, sections from energy 0.35 up give every beat: "a" gives 0 to 3 and "c" 8 to
    // 11. "b" is too quiet, and "d" is loud but has no bars.
    song.sections = { { "a", 0, 1, 0.5f }, { "b", 1, 1, 0.2f }, { "c", 2, 1, 0.35f }, { "d", 3, 0, 0.9f } };
    EXPECT_EQ (sv::song::kickBeatsOf (song), (std::vector<double>{ 0, 1, 2, 3, 8, 9, 10, 11 }));

    sv::song::Part keys;
    keys.notes.push_back ({ 6.0, 1.0, 36, 0.8f }); // pitch 36 outside a drum part: not a kick
    song.parts.push_back (keys);
    sv::song::Part drums;
    drums.kind = PartKind::drums;
    // The kicks are stored out of order on purpose, since the result must be sorted. Once a kick
    // exists, the section beats above are no longer used.
    drums.notes = { { 3.0, 0.5, 36, 1.0f }, { 1.0, 0.5, 36, 1.0f }, { 2.0, 0.5, 38, 1.0f } };
    song.parts.push_back (drums);
    EXPECT_EQ (sv::song::kickBeatsOf (song), (std::vector<double>{ 1.0, 3.0 }));

    sv::song::Song quiet;
    // Just under the limit and without a drum part, so there is nothing for the pump to follow.
    quiet.sections = { { "a", 0, 4, 0.34f } };
    EXPECT_TRUE (sv::song::kickBeatsOf (quiet).empty());
}

// The housekeeping tick on a processor with its real song job: reopening the last song in the
// standalone application, following the host tempo, rows after an undo, renames, track chains,
// the export hook and the weather hand-over.

#include "PluginSong.h"
#include "job/JobWait.h"

#include "plugin/ProcessorPeers.h"
#include "song/model/SongFolder.h"
#include "support/FakeHttpServer.h"

namespace
{
using sv::plugin::HeadlessHost;
using svtest::makePluginSong;
using svtest::openIn;
// The limit, in milliseconds, for each wait on the song job's thread.
constexpr int jobWaitMs = 20000;

// The names are fixed, so each test needs one of its own to stay clear of another's song.
juce::File testFolder (const char* name)
{
    return svtest::pluginTestFolder().getChildFile ("timer").getChildFile (name);
}

// A song saved on disk by a plug-in instance that is gone again.
juce::File savedSong (const char* name)
{
    // The song goes under the app folder's Songs, where the tests of reopening look for it.
    const auto folder = sv::song::appFolder().getChildFile ("Songs").getChildFile (name);
    // Destroyed on return, so the song is on disk only and no processor has it open when the test
    // begins.
    HeadlessHost writer;
    openIn (writer.processor(), makePluginSong (folder, { { "Keys", 1 } }));
    EXPECT_TRUE (folder.getChildFile ("song.json").existsAsFile());
    return folder;
}

// Replaces the whole file with the text as given, so a test can put in padding, a relative path or
// nothing at all.
void writeLastSong (const juce::String& text)
{
    sv::song::appFolder().getChildFile ("last-song.txt").replaceWithText (text);
}

// Compares the folder as well, since an open song alone could be the wrong one.
bool opened (SkyvendaleProcessor& p, const juce::File& folder)
{
    return p.song.getStatus().songOpen && sv::song::file::isSameFolder (p.song.songFolder(), folder);
}
} // namespace

// The ticks are called by hand, which makes the fourth one exact.
TEST (HousekeepingReopen, TheStandaloneOpensTheLastSongOnTheFourthTick)
{
    const auto folder = savedSong ("Reopened");
    // The spaces and the line break around the path have to be trimmed by whoever reads it.
    writeLastSong ("  " + folder.getFullPathName() + "\n");

    HeadlessHost host (juce::AudioProcessor::wrapperType_Standalone);
    auto& p = host.processor();
    for (int i = 0; i < 3; ++i)
        p.timerCallback();
    // Opening happens on the job's thread, so a request sent too early needs this time to show
    // before the check.
    juce::Thread::sleep (100);
    EXPECT_FALSE (p.song.getStatus().songOpen);
    p.timerCallback();
    EXPECT_TRUE (svtest::waitUntil ([&] { return opened (p, folder); }, jobWaitMs));
}

// First a path that only the table of renames can resolve, then five set-ups in which the tick
// must ask for nothing.
TEST (HousekeepingReopen, ARenamedSongIsFollowedAndBlockersOpenNothing)
{
    const auto folder = savedSong ("Moved Here");
    const auto old = folder.getSiblingFile ("Was Here");
    juce::DynamicObject::Ptr renames = new juce::DynamicObject();
    // The key is the old full path in lower case and the value the new path as it is. The old
    // folder never exists on disk, so only this entry can lead to the song.
    renames->setProperty (old.getFullPathName().toLowerCase(), folder.getFullPathName());
    sv::song::appFolder().getChildFile ("renamed-songs.json").replaceWithText (juce::JSON::toString (juce::var (renames.get())));
    writeLastSong (old.getFullPathName());
    {
        HeadlessHost host (juce::AudioProcessor::wrapperType_Standalone);
        auto& p = host.processor();
        for (int i = 0; i < 4; ++i)
            p.timerCallback();
        EXPECT_TRUE (svtest::waitUntil ([&] { return opened (p, folder); }, jobWaitMs));
    }

    // Each row has a single blocker. The "no song.json" row names the Songs folder itself, which
    // exists but isn't a song.
    struct Case
    {
        const char* what;
        juce::AudioProcessor::WrapperType kind;
        juce::String text;
        bool stateNamedSong;
    } cases[] = {
        { "plug-in", juce::AudioProcessor::wrapperType_VST3, folder.getFullPathName(), false },
        { "state named a song", juce::AudioProcessor::wrapperType_Standalone, folder.getFullPathName(), true },
        { "relative", juce::AudioProcessor::wrapperType_Standalone, "Songs/Moved Here", false },
        { "no song.json", juce::AudioProcessor::wrapperType_Standalone, folder.getParentDirectory().getFullPathName(), false },
        { "empty", juce::AudioProcessor::wrapperType_Standalone, "", false },
    };
    for (const auto& c : cases)
    {
        writeLastSong (c.text);
        HeadlessHost host (c.kind);
        auto& p = host.processor();
        // Set by hand, as if the host's saved state had already chosen a song; last-song.txt must
        // not override that.
        svtest::housekeepingOf (p).stateNamedSong = c.stateNamedSong;
        // Counting requests catches an attempt that was made and failed, which songOpen alone
        // would not show.
        const int handled = p.song.requestsHandled();
        // Twice the four ticks a reopening takes, so one that is merely late is caught too.
        for (int i = 0; i < 8; ++i)
            p.timerCallback();
        juce::Thread::sleep (150);
        EXPECT_EQ (p.song.requestsHandled(), handled) << c.what;
        EXPECT_FALSE (p.song.getStatus().songOpen) << c.what;
    }
    // The build kind is set by a static call and not on one host, so it is put back to VST3 for
    // the tests that follow.
    HeadlessHost::setBuildKind (juce::AudioProcessor::wrapperType_VST3);
}

// Follows the tempo in single ticks, clearing the queued value before each one so that a result
// belongs to that tick alone.
TEST (Housekeeping, TheHostTempoIsFollowedAfterFourTicksAndQueuedOnce)
{
    HeadlessHost host;
    auto& p = host.processor();
    openIn (p, makePluginSong (testFolder ("tempo"), { { "Keys", 1 } }, { { "a", 0, 1, 0.8f } }, 120.0));
    // Lets the opened song reach the processor before following is switched on.
    p.timerCallback();
    p.parameters.getParameter ("dawtempo")->setValueNotifyingHost (1.0f);

    // The tempo each tick queued (0: none); the job may take the edit at any moment.
    auto tickAt = [&] (double host)
    {
        p.song.withLock ([] (SkyvendaleProcessor::SongJob::EditArgs& a, SkyvendaleProcessor::SongJob::Status&) { a.newBpm = 0.0; });
        svtest::transportOf (p).hostBpm = host;
        p.timerCallback();
        return p.song.editArgs().newBpm;
    };

    // Five ticks each, one more than a valid tempo needs: the first two are too near the song's
    // 120 to count, 300 and 30 are refused, and 0 is no tempo at all.
    for (double host : { 120.004, 120.05, 300.0, 30.0, 0.0 })
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (tickAt (host), 0.0) << host;

    // Three ticks, a break at exactly 300, three more: the run starts again.
    for (double host : { 126.456, 126.456, 126.456, 300.0, 126.456, 126.456, 126.456 })
        EXPECT_EQ (tickAt (host), 0.0) << host;
    // The fourth tick in a row with the same tempo queues it, rounded to two decimals: 126.456
    // becomes 126.46.
    EXPECT_EQ (tickAt (126.456), 126.46);
    // The host still reports the same tempo, but it has been queued once and must not be sent with
    // every further tick.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (tickAt (126.456), 0.0);

    // Switched off: nothing.
    p.parameters.getParameter ("dawtempo")->setValueNotifyingHost (0.0f);
    // 90 would be followed if the switch were on, and five ticks are enough for it, so only the
    // switch holds it back.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (tickAt (90.0), 0.0);
}

// When an undo puts a track back, the mixer rows from its index on move one place up, so each mix
// stays with its track.
TEST (Housekeeping, APutBackTrackMovesTheRowsAfterItUp)
{
    HeadlessHost host;
    auto& p = host.processor();
    auto mark = [&]
    {
        // Every gain equals its row number, so a moved row shows where it came from; the chain
        // switch is on in odd rows.
        for (int j = 0; j < 16; ++j)
        {
            p.player.mixes[(size_t) j].gain = (float) j;
            p.player.mixes[(size_t) j].chainOn = j % 2 == 1;
        }
    };
    auto restore = [&] (int index)
    {
        p.song.withLock (
            [&] (SkyvendaleProcessor::SongJob::EditArgs&, SkyvendaleProcessor::SongJob::Status& s)
            {
                // The index and the counter change under one lock, so a tick can't see the new
                // count with the old index. The tick acts on the counter, which lets the same
                // index come twice.
                s.restoredTrack = index;
                ++s.restoreCount;
            });
        p.timerCallback();
    };

    // No song open: the rows move all the same.
    mark();
    // Row 3 gets a fresh gain of 0, rows 4 to 15 take the gains of 3 to 14, and the old gain of
    // row 15 drops off the end.
    restore (3);
    EXPECT_EQ (p.player.mixes[2].gain.load(), 2.0f);
    EXPECT_EQ (p.player.mixes[3].gain.load(), 0.0f);
    EXPECT_EQ (p.player.mixes[4].gain.load(), 3.0f);
    EXPECT_EQ (p.player.mixes[15].gain.load(), 14.0f);
    EXPECT_TRUE (p.player.mixes[3].chainOn.load()); // the chain switch stays with its row

    p.timerCallback(); // the same counter: nothing moves again
    EXPECT_EQ (p.player.mixes[4].gain.load(), 3.0f);

    // The nearest indices outside the 16 rows, one on either side: the counter goes up, but no row
    // may move.
    for (int index : { 16, -1 })
    {
        mark();
        restore (index);
        for (int j = 0; j < 16; ++j)
            EXPECT_EQ (p.player.mixes[(size_t) j].gain.load(), (float) j) << index;
    }
}

// With no song the tick must not count a new song, rebuild the master chain or open a reader.
TEST (Housekeeping, WithoutAnOpenSongTheSongStepsIdle)
{
    HeadlessHost host;
    auto& p = host.processor();
    // Taken after construction, so whatever building the processor counted doesn't matter.
    const int chains = svtest::masteringOf (p).masterChainChanges, counter = svtest::housekeepingOf (p).newSongCount.load();
    for (int i = 0; i < 3; ++i)
        p.timerCallback();
    EXPECT_EQ (svtest::masteringOf (p).masterChainChanges, chains);
    EXPECT_EQ (svtest::housekeepingOf (p).newSongCount.load(), counter);
    EXPECT_EQ (p.player.getNumReaders(), 0);
    EXPECT_EQ (svtest::transportOf (p).songLength.load(), 0);
}

// A rename moves the song's folder and raises its version, yet it must not be treated as a newly
// opened song, which would reset the mix.
TEST (Housekeeping, ARenameRewritesLastSongAndKeepsTheMix)
{
    HeadlessHost host;
    auto& p = host.processor();
    const auto folder = sv::song::appFolder().getChildFile ("Songs").getChildFile ("Before");
    openIn (p, makePluginSong (folder, { { "Keys", 1 }, { "Bass", 3 } }));
    p.timerCallback();
    EXPECT_EQ (svtest::lastSongText(), folder.getFullPathName());

    // Set after the tick that took the song in, so a second loading would overwrite these values
    // and be noticed.
    p.player.mixes[1].gain = -7.0f;
    p.mastering.setPreset (3);
    p.mastering.bus().gain = -2.0f;
    const int counter = svtest::housekeepingOf (p).newSongCount.load(), chains = svtest::masteringOf (p).masterChainChanges;
    // Read before the rename is submitted; read afterwards, it could already be the new version
    // and the wait would never end in success.
    const int version = p.song.getStatus().songVersion;

    p.song.submitRename ("After");
    ASSERT_TRUE (svtest::waitUntil ([&] { return p.song.getStatus().songVersion != version; }, jobWaitMs));
    const auto moved = p.song.songFolder();
    ASSERT_NE (moved, folder);
    p.timerCallback();

    EXPECT_EQ (svtest::lastSongText(), moved.getFullPathName());
    EXPECT_EQ (p.player.mixes[1].gain.load(), -7.0f);
    EXPECT_EQ (p.mastering.preset(), 3);
    EXPECT_EQ (p.mastering.bus().gain.load(), -2.0f);
    // An unchanged count is the direct proof that the tick took the rename for the same song.
    EXPECT_EQ (svtest::housekeepingOf (p).newSongCount.load(), counter);
    EXPECT_EQ (svtest::masteringOf (p).masterChainChanges, chains);
}

// The tick copies each track's saved chain switch into its mixer row, both when a song is opened
// and when just a chain changes.
TEST (Housekeeping, ACommittedChainRefreshesEveryChainSlot)
{
    HeadlessHost host;
    auto& p = host.processor();
    auto s = makePluginSong (testFolder ("chains"), { { "Vocal", 2 }, { "Keys", 1 } });
    s.song.parts[1].vocal.on = true;
    // Every switch starts on, so a row that reads off below was really written by the tick and not
    // just left alone.
    for (auto& row : p.player.mixes)
        row.chainOn = true;
    openIn (p, s);
    p.timerCallback();
    EXPECT_FALSE (p.player.mixes[0].chainOn.load());
    EXPECT_TRUE (p.player.mixes[1].chainOn.load());
    EXPECT_FALSE (p.player.mixes[2].chainOn.load()); // no track: a default chain

    sv::song::VocalChain chain;
    chain.on = true;
    ASSERT_TRUE (p.song.setVocalChain (0, chain)); // no new song version, only the chain counter
    p.timerCallback();
    EXPECT_TRUE (p.player.mixes[0].chainOn.load());
}

// A chain held by the mastering side is handed to the song in a tick; one for a track the song
// lacks keeps waiting.
TEST (Housekeeping, TheTickHandsAWaitingChainToTheSongOnlyForATrackItHas)
{
    HeadlessHost host;
    auto& p = host.processor();
    openIn (p, makePluginSong (testFolder ("settle"), { { "Vocal", 2 }, { "Keys", 1 } }));
    p.timerCallback(); // the song's hand-over, which drops any slot a last song left

    sv::song::VocalChain chain;
    chain.on = true;
    chain.mods.fill (false);
    // With a single module on, the chain differs from one that merely has its switch on, so the
    // comparison below covers its contents too.
    chain.mods[4] = true; // width
    p.mastering.holdTrackChain (1, chain);
    p.mastering.holdTrackChain (5, chain);
    p.timerCallback();

    // The slot is emptied and the song has the chain after the same tick, so it is never lost in
    // between.
    EXPECT_FALSE (p.mastering.heldTrackChain (1).has_value());
    EXPECT_EQ (p.song.vocalChainOf (1), chain);
    EXPECT_TRUE (p.mastering.heldTrackChain (5).has_value()) << "the song has no track 5 to save it in";
    // The hand-over changed the song's chain, and this next tick brings that change to the mixer
    // row.
    p.timerCallback();
    EXPECT_TRUE (p.player.mixes[1].chainOn.load()) << "the saved chain is the one heard";
}

// The variable is set before the processor is built, and the ticks count only while there are
// recent notes.
TEST (Housekeeping, TheExportHookPrintsOnceOnTheTwentyFirstTickWithNotes)
{
    svtest::ScopedEnv exportTest ("SV_EXPORT_TEST", "1");
    HeadlessHost host;
    auto& p = host.processor();
    for (int i = 0; i < 30; ++i)
        p.timerCallback(); // no notes yet: not counted
    svtest::handOffOf (p).recentCount = 5;
    testing::internal::CaptureStdout();
    // Twenty silent ticks show both the delay and that the thirty before the notes were not
    // counted.
    for (int i = 0; i < 20; ++i)
        p.timerCallback();
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    // Ten ticks, of which the first is the twenty-first with notes; an exact match on one line
    // shows that the other nine print nothing.
    for (int i = 0; i < 10; ++i)
        p.timerCallback();
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "SV_EXPORT_TEST  0\n"); // nothing exported yet: no file
}

// The look-up answers in the background, and its outcome reaches the status through the tick, so
// every wait here has to keep ticking.
TEST (Housekeeping, TheWeatherOutcomeMovesIntoThePlace)
{
    svtest::FakeHttpServer server;
    server.on ("/v1/forecast", svtest::FakeReply::text (R"({ "current": { "temperature_2m": -3.5, "relative_humidity_2m": 40,
        "is_day": 1, "precipitation": 0, "rain": 0, "showers": 0, "snowfall": 1.5, "weather_code": 73, "cloud_cover": 90,
        "pressure_msl": 1001, "wind_speed_10m": 14, "wind_direction_10m": 90 } })"));
    // Points the weather requests at the local server, and has to stand before the processor is
    // built, since its first look-up needs no call from the test.
    svtest::ScopedEnv base ("SV_WEATHER_BASE", server.base().toRawUTF8());
    HeadlessHost host;
    auto& p = host.processor();

    SkyvendaleProcessor::SkyStatus sky;
    ASSERT_TRUE (svtest::waitUntil (
        [&]
        {
            p.timerCallback();
            sky = p.skyStatus();
            return sky.hasLiveWeather;
        },
        jobWaitMs));
    EXPECT_EQ (sky.city, "Tokyo");
    EXPECT_EQ (sky.country, "Japan"); // the outcome names none: kept
    EXPECT_TRUE (sky.placeLabel.isEmpty());
    EXPECT_NEAR (sky.latitude, 35.6895, 1e-9);
    EXPECT_GT (sky.timeMs, 0);
    // Having weather and following it are two things: this flag mirrors the "live" parameter.
    EXPECT_EQ (sky.live, p.parameters.getRawParameterValue ("live")->load() > 0.5f);
    EXPECT_FLOAT_EQ (svtest::skyOf (p).weatherSlot.weather.temperature, -3.5f);
    // The seed comes from the city's name in lower case, so "Tokyo" in the status matches "tokyo"
    // here.
    EXPECT_EQ (p.sky.placeSeed(), SkyvendaleProcessor::placeSeedOf ("tokyo"));

    // A failed look-up only changes the sentence.
    server.on ("/v1/forecast", svtest::FakeReply::text ("{}", 500));
    // The forecast path now answers with status 500, so Oslo's look-up fails. The sentence in
    // placeLabel is the sign that the failure has arrived.
    p.sky.client().requestCoordinates ("Oslo", 59.9, 10.7);
    ASSERT_TRUE (svtest::waitUntil (
        [&]
        {
            p.timerCallback();
            sky = p.skyStatus();
            return sky.placeLabel.isNotEmpty();
        },
        jobWaitMs));
    // The place, its weather and its seed stay those of the last success; had Oslo been taken over
    // before its answer came, the city and the seed would differ.
    EXPECT_EQ (sky.city, "Tokyo");
    EXPECT_TRUE (sky.hasLiveWeather);
    EXPECT_EQ (p.sky.placeSeed(), SkyvendaleProcessor::placeSeedOf ("tokyo"));
}

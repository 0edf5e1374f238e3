// Edits driven through the edit table and the dispatcher with a fake edit context: no song job, no
// thread, only the calls an edit makes on the context and the song it publishes.

#include "song/edits/EditTable.h"
#include "song/job/SessionFile.h"
#include "song/library/KitCuts.h"
#include "song/library/SampleFeatures.h"
#include "song/library/Taste.h"

#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

using namespace sv::song;

namespace
{
/** Holds the open song, the lock's state and the session in plain members; records what is published. */
class FakeContext : public EditContext
{
public:
    // withOpenSong() hands this member out by reference and publish() overwrites it, while
    // openSongCopy() returns a copy. An edit's changes therefore reach this member only through
    // one of the first two calls.
    Song song;
    juce::File folder;
    EditArgs args;
    Status status;
    Session state;
    Library library;
    // The result renderPart() reports. Set to false, it makes the render fail, although the call
    // is still counted and the buffer is still filled.
    bool renders = true;
    std::function<void()> duringRender; // a direct setter that changes the open song while a track renders

    int renderCalls = 0;
    std::vector<std::pair<Song, std::vector<model::TrackInfo>>> published;
    // Mutable because writeMidi() is const in the interface yet has to record its call. Only the
    // file is kept, and nothing is written to disk.
    mutable std::vector<juce::File> midiWrites;

    Song openSongCopy() const override { return song; }
    juce::File songFolder() const override { return folder; }
    // No lock is taken: the function runs at once on the caller's thread, with references to the
    // real members, so its changes are visible as soon as the call returns.
    void withLock (const std::function<void (EditArgs&, Status&)>& fn) override { fn (args, status); }
    void withOpenSong (const std::function<void (Song&, Status&)>& fn) override { fn (song, status); }
    void publish (Song s, std::vector<model::TrackInfo> infos) override
    {
        // Song and infos are copied into the open state before the last line moves them into the
        // record. With the order reversed, the open song would be assigned from moved-from values.
        song = s;
        status.trackInfos = infos;
        published.emplace_back (std::move (s), std::move (infos));
    }
    // Records a failure without stopping the test, so the checks that follow still run and report.
    void openSong (Song, std::vector<model::TrackInfo>, const juce::File&) override { ADD_FAILURE() << "an edit opened a song"; }
    void saveSession() override {}
    void noteChainChange() override {}
    void noteDrumSwap (const juce::String&) override {}
    void setStage (Stage, float, const juce::String&) override {}
    void dropTrackEdits (int) override {}
    bool shouldExit() const override { return false; }
    Session session() const override { return state; }
    void setSession (Session s) override { state = std::move (s); }
    // Increments first and returns the new value: a counter of 6 gives 7 and stays at 7.
    int nextEditNumber() override { return ++state.editCounter; }
    bool renderPart (const Song&, const Part&, const RenderSettings&, juce::AudioBuffer<float>& out) override
    {
        // Counted before the callback and the result, so a failed render counts as one call as
        // well.
        ++renderCalls;
        // An empty std::function throws when called, so rigs that set no callback need this check.
        if (duringRender)
            duringRender();
        // Two channels of 480 samples, cleared because setSize() alone doesn't promise silence.
        // The single sample of 0.5 keeps the result from being entirely silent.
        out.setSize (2, 480);
        out.clear();
        out.setSample (0, 10, 0.5f);
        return renders;
    }
    // Copies just the name, the stem path and the reversed flag, which is enough for a test to
    // tell which part and which file a published description was made from.
    model::TrackInfo describeTrack (const Part& part, const juce::File& stem, const Song&) const override
    {
        model::TrackInfo info;
        info.name = juce::String (part.name);
        info.file = stem.getFullPathName();
        info.reversed = part.reversed;
        return info;
    }
    void writeMidi (const Song&, const juce::File& file) const override { midiWrites.push_back (file); }
    void refreshUsable() override {}
    // Builds a new snapshot on each call, so a later change to the library member doesn't show in
    // a pointer handed out earlier.
    std::shared_ptr<const Library> usable() const override { return std::make_shared<const Library> (library); }
    const Library& jobLibrary() const override { return library; }
    library::SampleFeatures& sampleFeatures() override { return features; }
    library::Taste& taste() override { return tasteRecord; }
    library::KitCuts& kitCuts() override { return kits; }
    void rate (int, int) override { ADD_FAILURE() << "an edit rated a track"; }
    juce::File appFolder() const override { return folder; }

private:
    library::SampleFeatures features;
    library::Taste tasteRecord;
    library::KitCuts kits;
};

Part part (const char* name)
{
    Part p;
    p.name = name;
    p.kind = PartKind::lead;
    return p;
}

/** A two-track song open in a temporary folder, its stems listed, and the real edit table. */
struct Rig
{
    // Declared first and so destroyed last: the context and the dispatcher are gone before the
    // folder object is.
    sv::test::TempFolder temp;
    FakeContext context;
    EditDispatcher dispatcher;

    Rig()
    {
        context.folder = temp.dir;
        context.song.parts = { part ("keys"), part ("bass") };
        // One default description per part. Their file paths are empty, which lets a test see that
        // an edit left the other track's description alone.
        context.status.trackInfos.resize (2);
        context.status.rendered.stems = { temp.file ("keys.wav"), temp.file ("bass.wav") };
        // Starts above zero so that the first edit has to take number 7, which then shows in the
        // stem's file name.
        context.state.editCounter = 6;
        installEdits (dispatcher);
    }

    // Builds the path an edit's stem is expected at from the same folder constant and naming
    // function the job code declares, so the tests don't spell the name out themselves.
    juce::File stem (int track, const char* name, int number) const
    {
        return temp.dir.getChildFile (job::stemsFolderName).getChildFile (job::stemFileName (track, name, "edit", number));
    }
};
} // namespace

TEST (EditContext, AReverseRendersItsTrackIntoANewStemAndPublishesTheChangedCopy)
{
    Rig rig;
    rig.dispatcher.apply (rig.context, { 1, EditOp::reverse, nullptr });

    EXPECT_EQ (rig.context.renderCalls, 1);
    ASSERT_EQ (rig.context.published.size(), 1u);
    const auto& [song, infos] = rig.context.published[0];
    EXPECT_FALSE (song.parts[0].reversed);
    EXPECT_TRUE (song.parts[1].reversed);

    // The stem takes the next edit number, is written, and becomes the track's stem and description.
    const auto stem = rig.stem (1, "bass", 7);
    EXPECT_EQ (rig.context.state.editCounter, 7);
    EXPECT_TRUE (stem.existsAsFile());
    ASSERT_EQ (infos.size(), 2u);
    EXPECT_EQ (infos[1].file, stem.getFullPathName());
    EXPECT_TRUE (infos[1].reversed);
    EXPECT_EQ (infos[0].file, juce::String());
    // publish() here stores only the song and the descriptions, so this entry can only have
    // changed through the Status that the edit received from the context.
    EXPECT_EQ (rig.context.status.rendered.stems[1], stem);
    EXPECT_TRUE (rig.context.midiWrites.empty()); // only a notes edit writes the MIDI file
}

TEST (EditContext, WhatTheDirectSettersChangeWhileATrackRendersStaysInThePublishedSong)
{
    Rig rig;
    rig.context.song.parts[1].splits = { 1024 };
    // Runs inside renderPart(), after the edit has begun its work. A copy of the song taken before
    // the render lacks these changes, and publishing that copy as it stands would undo them.
    rig.context.duringRender = [&rig]
    {
        auto& parts = rig.context.song.parts;
        parts[0].name = "lead keys";
        parts[1].group = "Group 1";
        parts[1].colour = 0xff5aa9ffu;
        parts[0].locked = true;
        // Replaces the earlier split instead of adding one, so a stale copy would show 1024 and a
        // merge of both sets would show two entries.
        parts[1].splits = { 2048 };
    };
    rig.dispatcher.apply (rig.context, { 1, EditOp::reverse, nullptr });

    ASSERT_EQ (rig.context.published.size(), 1u);
    const auto& song = rig.context.published[0].first;
    EXPECT_TRUE (song.parts[1].reversed) << "the edit's own change";
    EXPECT_EQ (song.parts[0].name, "lead keys");
    EXPECT_TRUE (song.parts[0].locked);
    EXPECT_EQ (song.parts[1].group, "Group 1");
    EXPECT_EQ (song.parts[1].colour, 0xff5aa9ffu);
    EXPECT_EQ (song.parts[1].splits, (std::set<int>{ 2048 }));
}

TEST (EditContext, ASilenceTakesTheFirstRecordOfItsTrackOutOfTheStores)
{
    Rig rig;
    // Two records for track 1 with one for track 0 between them. The edit must pick by track, not
    // by position, and must take just the first match.
    rig.context.args.silences = { { 1, { { 0, 1024 } }, true }, { 0, { { 512, 2048 } }, true }, { 1, { { 4096, 5120 } }, true } };
    rig.dispatcher.apply (rig.context, { 1, EditOp::silence, nullptr });

    ASSERT_EQ (rig.context.published.size(), 1u);
    const auto& song = rig.context.published[0].first;
    EXPECT_EQ (song.parts[1].silent.ranges, (std::map<int, int>{ { 0, 1024 } }));
    EXPECT_TRUE (song.parts[0].silent.ranges.empty());
    // The order of the remaining records is kept: track 0's record moves to the front and track
    // 1's second range waits behind it for another silence edit.
    ASSERT_EQ (rig.context.args.silences.size(), 2u);
    EXPECT_EQ (rig.context.args.silences[0].track, 0);
    EXPECT_EQ (rig.context.args.silences[1].ranges, (std::vector<std::pair<int, int>>{ { 4096, 5120 } }));
}

TEST (EditContext, NothingIsPublishedWithoutARenderOrForATrackOutsideTheSong)
{
    struct Case
    {
        const char* name;
        int track;
        bool renders;
        int renderCalls;
    };
    // The failed render gets as far as one render call. Tracks 2 and -1 lie outside the two-part
    // song and must be turned away before rendering, hence zero calls.
    for (const auto& c : { Case{ "failed render", 0, false, 1 }, Case{ "past the end", 2, true, 0 }, Case{ "negative", -1, true, 0 } })
    {
        Rig rig;
        rig.context.renders = c.renders;
        const auto before = rig.context.song;
        rig.dispatcher.apply (rig.context, { c.track, EditOp::reverse, nullptr });

        EXPECT_EQ (rig.context.renderCalls, c.renderCalls) << c.name;
        EXPECT_TRUE (rig.context.published.empty()) << c.name;
        EXPECT_EQ (rig.context.song, before) << c.name;
        // A failed render uses up no edit number, so the counter is still the 6 set by the rig.
        EXPECT_EQ (rig.context.state.editCounter, 6) << c.name;
    }
}

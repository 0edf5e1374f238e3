/*
 * Checks the state that studioStateFor derives from a Song, and that publishStudioState copies it
 * into a player's slots. The state has a song-wide part, with kick beats, bar masks and the lead
 * vocal flag, and one entry per track in track order. Most inputs start from the same two-section
 * song, whose quiet intro and loud chorus decide what gets thinned and where kicks are assumed.
 */
#include "song/render/StudioState.h"

#include <gtest/gtest.h>

namespace
{
using namespace sv::song;

Part part (const std::string& name, PartKind kind)
{
    Part p;
    p.name = name;
    p.kind = kind;
    return p;
}

// Bars 0 and 1 (beats 0 to 7) are quiet and bars 2 and 3 (beats 8 to 15) are loud. The expected
// beats and masks below rest on this split.
Song twoSectionSong()
{
    Song song;
    song.bpm = 100.0;
    song.sections = { { "intro", 0, 2, 0.3f }, { "chorus", 2, 2, 0.9f } };
    return song;
}

TEST (StudioState, KicksComeFromDrumNotesOrFromEnergeticSections)
{
    auto song = twoSectionSong();
    song.parts = { part ("keys", PartKind::chords) };
    auto state = studioStateFor (song);
    // With no drum track, a kick is assumed on each beat of the loud section and none in the quiet
    // one.
    EXPECT_EQ (state.songWide.kickBeats, (std::vector<double>{ 8, 9, 10, 11, 12, 13, 14, 15 }));
    EXPECT_EQ (state.songWide.kickBpm, 100.0);

    auto drums = part ("drums", PartKind::drums);
    // The notes are out of order on purpose: the kicks must come back sorted. Pitch 38 isn't a
    // kick, and once real kicks exist the assumed ones on beats 8 to 15 are gone.
    drums.notes = { { 4.0, 0.25, 36, 1.0f }, { 1.0, 0.25, 38, 1.0f }, { 0.0, 0.25, 36, 1.0f } };
    song.parts.push_back (drums);
    state = studioStateFor (song);
    EXPECT_EQ (state.songWide.kickBeats, (std::vector<double>{ 0.0, 4.0 }));
    EXPECT_EQ (state.tracks[1].mixClass, 4);
}

TEST (StudioState, QuietSectionsThinAllButTheirFirstLayer)
{
    auto song = twoSectionSong();
    // One note in each section, so the track counts as playing in both.
    auto withNotes = [] (Part p)
    {
        p.notes = { { 0.0, 4.0, 60, 1.0f }, { 8.0, 4.0, 60, 1.0f } };
        return p;
    };
    song.parts = { withNotes (part ("perc loop", PartKind::libraryLoop)),
                   withNotes (part ("chords", PartKind::chords)),
                   withNotes (part ("melody", PartKind::lead)),
                   withNotes (part ("lead vocal", PartKind::lead)),
                   part ("pad", PartKind::pad),
                   withNotes (part ("bass", PartKind::bass)) };
    const auto state = studioStateFor (song);
    const auto& masks = state.songWide.barMasks;
    ASSERT_EQ (masks.size(), 6u);
    using Mask = std::vector<std::uint8_t>;
    // A mask has one entry per bar, and 1 marks a thinned bar. This track comes before the chords
    // and is thinned all the same, so it doesn't take the place of the first layer.
    EXPECT_EQ (masks[0], (Mask{ 1, 1, 0, 0 })) << "perc layers are thinned";
    EXPECT_EQ (masks[1], (Mask{ 0, 0, 0, 0 })) << "the first layer stays";
    EXPECT_EQ (masks[2], (Mask{ 1, 1, 0, 0 }));
    EXPECT_EQ (masks[3], (Mask{ 0, 0, 0, 0 })) << "vocals are never thinned";
    EXPECT_EQ (masks[4], (Mask{ 0, 0, 0, 0 })) << "a track that doesn't play there";
    EXPECT_EQ (masks[5], (Mask{ 0, 0, 0, 0 })) << "bass is no layer";
    EXPECT_TRUE (state.songWide.leadVocal);
    EXPECT_TRUE (state.tracks[3].isVocal);
}

TEST (StudioState, VocalNamesAndChoirs)
{
    // Case doesn't matter, and the word may stand anywhere in the name.
    for (const auto* name : { "Lead Vocal", "VOX chop", "voice 2", "Chops", "choir pad" })
        EXPECT_TRUE (isVocalTrackName (name)) << name;
    for (const auto* name : { "keys", "vo cal", "" })
        EXPECT_FALSE (isVocalTrackName (name)) << name;

    auto song = twoSectionSong();
    song.parts = { part ("choir", PartKind::pad) };
    // A choir passes the name test above but doesn't make the song one with a lead vocal.
    EXPECT_FALSE (studioStateFor (song).songWide.leadVocal);
}

TEST (StudioState, PublishingFillsTheSlotsAndChains)
{
    auto song = twoSectionSong();
    auto vox = part ("vox", PartKind::lead);
    vox.vocal.on = true;
    song.parts = { part ("drums", PartKind::drums), vox };
    sv::StudioPlayer player;
    // Set before publishing, so that an overwrite would show in the last check.
    player.mixes[1].gain = -4.0f;
    publishStudioState (player, studioStateFor (song));
    EXPECT_EQ (player.mixes[0].mixClass.load(), 4);
    EXPECT_TRUE (player.mixes[1].isVocal.load());
    EXPECT_TRUE (player.mixes[1].chainOn.load());
    EXPECT_FALSE (player.mixes[0].chainOn.load());
    EXPECT_EQ (player.mixes[1].gain.load(), -4.0f) << "the user's mix is left alone";
}
} // namespace

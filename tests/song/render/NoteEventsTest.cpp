/*
 * Checks how notes become a sorted list of start and end events in samples, and how playback
 * alternates between rendering audio and applying those events.
 */
#include "song/render/NoteEvents.h"

#include <gtest/gtest.h>

using namespace sv::song;

TEST (NoteEvents, SortedWithEndsBeforeStartsAtOnePosition)
{
    Part part;
    part.notes = { { 1.0, 1.0, 40, 0.5f }, { 0.0, 1.0, 40, 0.9f }, { 0.5, 0.25, 52, 0.7f } };
    const auto events = eventsFor (part, 1000.0);
    ASSERT_EQ (events.size(), 6u);
    // At 1000 samples a beat, the note at beat 0.5 lasting 0.25 runs from 500 to 750. At 1000
    // pitch 40 ends and starts again; the end must come first, or it would cut off the new note.
    const juce::int64 positions[] = { 0, 500, 750, 1000, 1000, 2000 };
    const bool starts[] = { true, true, false, false, true, false };
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ (events[i].position, positions[i]) << i;
        EXPECT_EQ (events[i].start, starts[i]) << i;
        if (!events[i].start)
            EXPECT_EQ (events[i].velocity, 0.0f);
    }
    EXPECT_EQ (events[4].velocity, 0.5f);
    EXPECT_TRUE (eventsFor (Part{}, 1000.0).empty());

    // positions are truncated, not rounded
    part.notes = { { 0.0009, 0.0009, 60, 1.0f } };
    // The end falls at 0.0018 * 1000 = 1.8, which truncates to 1; rounding would give 2.
    EXPECT_EQ (eventsFor (part, 1000.0)[1].position, 1);
}

TEST (NoteEvents, PlayEventsRendersUpToEachEventInBlocks)
{
    std::vector<Event> events{
        { 0, 1, 1.0f, true }, { 300, 2, 1.0f, true }, { 300, 2, 0.0f, false }, { 511, 3, 1.0f, true }, { 900, 4, 1.0f, true }
    };
    std::vector<std::pair<int, int>> renders;
    std::vector<int> applied;
    playEvents (
        events, 600, 256,
        [&] (int from, int count) {
            renders.push_back ({ from, count });
        },
        [&] (const Event& e) { applied.push_back (e.pitch); });
    // Renders stop at each event and at multiples of 256, so the stretch after 511 is one sample
    // long, up to 512. The two events at 300 cause no empty render between them.
    const std::vector<std::pair<int, int>> expected{ { 0, 256 }, { 256, 44 }, { 300, 211 }, { 511, 1 }, { 512, 88 } };
    EXPECT_EQ (renders, expected);
    EXPECT_EQ (applied, (std::vector<int>{ 1, 2, 2, 3 })); // the event past the end is never taken
}

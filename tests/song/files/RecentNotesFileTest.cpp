// The recent-notes MIDI file: its window of whole bars, the events inside it, the name and the write.

#include "song/files/RecentNotesFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using sv::song::RecentNote;

// The random name keeps runs apart, and the destructor clears up even when a failed ASSERT leaves
// the test early.
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-recent-" + juce::Uuid().toString());
};

// Builds a note-on with the beat first, as the tests read best that way. The RecentNote itself
// takes beat, channel, note, velocity and the on flag in that order.
RecentNote on (double beat, int note, float velocity = 0.8f, int channel = 1)
{
    return { beat, channel, note, velocity, true };
}

RecentNote off (double beat, int note, int channel = 1)
{
    return { beat, channel, note, 0.0f, false };
}

struct Event
{
    double tick;
    bool on;
    int note, velocity, channel;
};

// Flattens a sequence to its note events and skips everything else, such as the track name, so
// that tests can count and index notes directly.
std::vector<Event> eventsOf (const juce::MidiMessageSequence& sequence)
{
    std::vector<Event> events;
    for (const auto* holder : sequence)
    {
        const auto& m = holder->message;
        if (m.isNoteOnOrOff())
            events.push_back ({ m.getTimeStamp(), m.isNoteOn(), m.getNoteNumber(), (int) m.getVelocity(), m.getChannel() });
    }
    return events;
}

TEST (RecentNotes, TheWindowIsTheLastEightBarsFromABarLine)
{
    struct Case
    {
        const char* what;
        std::vector<RecentNote> notes;
        double start, end;
    };
    // Bars are 4 beats, so eight bars are 32. The end is the first bar line after the last event:
    // 49.9 gives 52. The start is the bar line at or before the first event, but at most 32 beats
    // before the end: 0.5 would give 0, so 52 - 32 = 20 is used. An event at 8.0 lies in the bar
    // from 8 to 12, hence the end at 12.
    const Case cases[] = {
        { "3.5 to 9.2 gives three bars", { on (3.5, 60), off (9.2, 60) }, 0.0, 12.0 },
        { "0.5 to 49.9 keeps 20 to 52", { on (0.5, 60), off (1.0, 60), on (20.5, 62), off (49.9, 62) }, 20.0, 52.0 },
        { "a last event on a bar line opens the next bar", { on (4.0, 60), off (8.0, 60) }, 4.0, 12.0 },
        { "times below 0 still end at the first bar line", { on (-2.0, 60), off (-1.0, 60) }, -4.0, 4.0 },
    };
    for (const auto& c : cases)
    {
        const auto take = sv::song::recentNotesTake (c.notes);
        EXPECT_DOUBLE_EQ (take.start, c.start) << c.what;
        EXPECT_DOUBLE_EQ (take.end, c.end) << c.what;
    }
}

TEST (RecentNotes, EventsAreTicksFromTheWindowStartWithEveryNoteOnPartnered)
{
    // The window starts at beat 0, so ticks here are simply beats times 960: 3.5 gives 3360. Three
    // notes start, one is ended by its own note-off and two are ended by the window, which makes
    // the six events expected.
    const auto take = sv::song::recentNotesTake ({
        off (1.0, 50),                   // its note-on came before the list: dropped
        on (3.5, 60, 0.02f, 0),          // channel below 1 gives channel 1, velocity 0.02 gives 6
        on (4.0, 64, 1.3f, 20),          // channel above 16 gives 16, velocity 1.3 gives 127
        off (5.0, 60, 0), off (6.0, 71), // never on: dropped
        on (9.2, 67, 0.5f, 3),           // still held: ended at the window's end
    });
    const auto events = eventsOf (take.events);
    ASSERT_EQ (events.size(), 6u);

    EXPECT_DOUBLE_EQ (events[0].tick, 3360.0);
    EXPECT_TRUE (events[0].on);
    // Plain scaling by 127 would give only 2.54 for a velocity of 0.02.
    EXPECT_EQ (events[0].velocity, 6);
    EXPECT_EQ (events[0].channel, 1);

    EXPECT_DOUBLE_EQ (events[1].tick, 3840.0);
    EXPECT_EQ (events[1].velocity, 127);
    EXPECT_EQ (events[1].channel, 16);

    EXPECT_DOUBLE_EQ (events[2].tick, 4800.0);
    EXPECT_FALSE (events[2].on);
    // Both the note-on and the note-off for 60 were given channel 0. They pair up because both are
    // brought to channel 1.
    EXPECT_EQ (events[2].note, 60);

    EXPECT_DOUBLE_EQ (events[3].tick, 9.2 * 960.0);
    EXPECT_EQ (events[3].note, 67);
    EXPECT_EQ (events[3].velocity, 64);

    // The two notes left on end at 12 beats.
    for (size_t i = 4; i < 6; ++i)
    {
        EXPECT_FALSE (events[i].on);
        EXPECT_DOUBLE_EQ (events[i].tick, 12.0 * 960.0);
    }
    // Both note-offs share one tick and their order does not matter, so only the sum of the notes
    // is compared.
    EXPECT_EQ (events[4].note + events[5].note, 64 + 67);
}

TEST (RecentNotes, NamesSpellTheKeyAndScaleAndCleanTheCity)
{
    struct Case
    {
        const char* city;
        int key, scale;
        const char* name;
    };
    // Keys count semitones from C and wrap at 12, so 13 names C# just as 1 does. Between them the
    // cases use each scale number from 0 to 4.
    const Case cases[] = {
        { "Tokyo", 9, 4, "Brakkensol - Tokyo - A Minor.mid" },   { "Tokyo", 1, 4, "Brakkensol - Tokyo - C# Minor.mid" },
        { "Tokyo", 13, 0, "Brakkensol - Tokyo - C# Major.mid" }, { "Reykjavík", 7, 2, "Brakkensol - Reykjavík - G Mixolydian.mid" },
        { "Lyon", 0, 1, "Brakkensol - Lyon - C Lydian.mid" },    { "Lima", 2, 3, "Brakkensol - Lima - D Dorian.mid" },
    };
    // The names hold UTF-8 such as the í in Reykjavík. A plain char pointer would be taken by
    // juce::String as ASCII, so the encoding is stated.
    for (const auto& c : cases)
        EXPECT_EQ (sv::song::recentNotesFileName (juce::CharPointer_UTF8 (c.city), c.key, c.scale), juce::CharPointer_UTF8 (c.name));

    // The city becomes part of a file name, so separators in it must not lead to another folder.
    // The exact cleaned spelling is left open, but prefix, key and scale must survive.
    const auto odd = sv::song::recentNotesFileName ("../Ba/d\\Ci:ty", 9, 4);
    EXPECT_TRUE (odd.startsWith ("Brakkensol - ")) << odd;
    EXPECT_FALSE (odd.containsAnyOf ("/\\:")) << odd;
    EXPECT_TRUE (odd.endsWith (" - A Minor.mid")) << odd;
}

TEST (RecentNotes, TheFileIsTypeOneAt960TicksWithOneNamedTrack)
{
    TempFolder temp;
    // The list is deliberately out of time order and leaves note 62 held. The file must have the
    // events sorted and note 62 ended at the window's end, 12 beats or 11520 ticks.
    const auto file = sv::song::writeRecentNotes ({ on (3.5, 60), off (9.2, 60), on (5.0, 62) }, "Tokyo", 9, 4, temp.folder);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "Brakkensol - Tokyo - A Minor.mid");

    juce::FileInputStream in (file);
    juce::MidiFile midi;
    int type = -1;
    ASSERT_TRUE (midi.readFrom (in, true, &type));
    EXPECT_EQ (type, 1);
    EXPECT_EQ (midi.getTimeFormat(), 960);
    ASSERT_EQ (midi.getNumTracks(), 1);

    const auto& track = *midi.getTrack (0);
    ASSERT_GT (track.getNumEvents(), 0);
    const auto& name = track.getEventPointer (0)->message;
    EXPECT_TRUE (name.isTrackNameEvent());
    // The track name has to be the first event, at tick 0, ahead of the notes.
    EXPECT_EQ (name.getTextFromTextMetaEvent(), "Brakkensol");
    EXPECT_EQ (name.getTimeStamp(), 0.0);

    const auto events = eventsOf (track);
    ASSERT_EQ (events.size(), 4u);
    EXPECT_EQ (events[0].tick, 3360.0);
    EXPECT_EQ (events[1].tick, 4800.0);
    EXPECT_EQ (events[2].tick, 8832.0); // 9.2 beats: 8832 ticks exactly
    EXPECT_EQ (events[3].tick, 11520.0);
}

TEST (RecentNotes, NothingLeftWritesNothing)
{
    TempFolder temp;
    EXPECT_EQ (sv::song::writeRecentNotes ({}, "Tokyo", 9, 4, temp.folder), juce::File());
    // Note-offs without a note-on are dropped, so this list ends up as empty as the one above.
    // Both return a default File and leave the folder untouched.
    EXPECT_EQ (sv::song::writeRecentNotes ({ off (2.0, 60), off (3.0, 61) }, "Tokyo", 9, 4, temp.folder), juce::File());
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (RecentNotes, ALinkAtTheNameIsReplacedNotFollowed)
{
    TempFolder temp;
    const auto victim = temp.folder.getChildFile ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));
    const auto name = temp.folder.getChildFile (sv::song::recentNotesFileName ("Tokyo", 9, 4));
    // Places a link under the very name the write will use. Writing through it would overwrite
    // victim.txt.
    ASSERT_EQ (::symlink (victim.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()), 0);

    const auto file = sv::song::writeRecentNotes ({ on (1.0, 60), off (2.0, 60) }, "Tokyo", 9, 4, temp.folder);
    EXPECT_EQ (file, name);
    // The link itself must be gone, with an ordinary file in its place.
    EXPECT_FALSE (name.isSymbolicLink());
    EXPECT_EQ (victim.loadFileAsString(), "keep me");
}

TEST (RecentNotes, TheFolderFollowsTmpdir)
{
    TempFolder temp;
    const auto* old = std::getenv ("TMPDIR");
    // Copied before the first setenv, because the pointer from getenv may no longer be valid once
    // the variable changes.
    const std::string previous = old != nullptr ? old : "";
    ::setenv ("TMPDIR", temp.folder.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (sv::song::recentNotesFolder(), temp.folder.getChildFile ("Brakkensol"));
    ::setenv ("TMPDIR", "relative/path", 1);
    // A relative TMPDIR is ignored and /tmp is used instead.
    EXPECT_EQ (sv::song::recentNotesFolder(), juce::File ("/tmp/Brakkensol"));
    // The variable belongs to the whole process, so later tests need it back. The checks above are
    // EXPECTs, which do not return early, so this is reached even when one fails.
    if (old != nullptr)
        ::setenv ("TMPDIR", previous.c_str(), 1);
    else
        ::unsetenv ("TMPDIR");
}
} // namespace

// Re-sounding a track through the song job: the request stored and queued as the layer popup does
// it, the edit run on the job thread over a saved song whose stems hold known chords and notes.

#include "song/edits/Resound.h"
#include "song/job/SessionFile.h"
#include "song/model/SongFile.h"
#include "song/work/SongJobWork.h"

#include "JobWait.h"
#include "OpenedSong.h"
#include "support/AudioFixtures.h"
#include "support/TestLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>

using sv::song::SongJob;
using sv::song::SongJobWork;
using EditOp = SongJob::EditOp;
using namespace sv::song;

namespace
{
/** Every part plays its notes as tones with four harmonics, through the song's length; drums and
    parts without notes are silent. */
bool notesRender (const Song& song, const Part& part, const RenderSettings& settings, juce::AudioBuffer<float>& out,
                  const std::function<bool()>& cancelled)
{
    // The tempo is checked before it divides: a bpm of zero would make the beat infinite. A false
    // return means no audio was made.
    if (cancelled() || song.bpm <= 0.0)
        return false;
    const double rate = settings.sampleRate, beat = 60.0 / song.bpm;
    // Bars are taken as four beats: four bars at 120 are 16 beats of 0.5 s, so 8 seconds of audio.
    out.setSize (2, (int) (rate * beat * 4.0 * songBars (song.sections)));
    out.clear();
    // True with a cleared buffer, not false: silence is a good render here, and gives the drum
    // tests a readable stem with nothing to hear in it.
    if (part.kind == PartKind::drums)
        return true;
    auto* left = out.getWritePointer (0);
    for (const auto& note : part.notes)
    {
        const int from = (int) (note.start * beat * rate);
        // The end is cut to the buffer, so a note running past the last bar can't write beyond it.
        // One that starts after the end leaves the loop below empty.
        const int to = std::min (out.getNumSamples(), (int) ((note.start + note.length) * beat * rate));
        // Radians per sample, from pitch 69 at 440 Hz: pitch 60 is nine semitones lower, 440 *
        // 2^(-9/12), about 261.6 Hz.
        const double w = juce::MathConstants<double>::twoPi * 440.0 * std::exp2 ((note.pitch - 69) / 12.0) / rate;
        // Samples are added, not set, so the notes of a chord sound together. The harmonics fall
        // off as 1/h and sum to at most 2.09 times the first: at velocity 0.8 a note stays near
        // 0.1, and a triad with the high C below full scale.
        for (int i = from; i < to; ++i)
            for (int h = 1; h <= 4; ++h)
                left[i] += (float) (0.06 * note.velocity * std::sin (w * h * (i - from)) / h);
    }
    out.copyFrom (1, 0, out, 0, 0, out.getNumSamples());
    return true;
}

// Appends to the notes already there, so calls in time order build up a progression.
void triad (Part& part, double start, double length, std::initializer_list<int> pitches)
{
    for (int p : pitches)
        part.notes.push_back ({ start, length, p, 0.8f });
}

/** Four sections of a bar at 120: a keys part (C, Am, F, G, a section each), a silent drum
    loop and an "808" loop holding the chords' roots. */
Song testSong()
{
    Song song;
    song.title = "Resound";
    song.bpm = 120.0;
    song.key = 0;
    // Name, first bar, bars, energy. With one bar each, section i covers beats 4i to 4i + 4, which
    // is how the tests turn a span into beats.
    song.sections = { { "intro", 0, 1, 0.4f }, { "verse", 1, 1, 0.6f }, { "chorus", 2, 1, 0.9f }, { "outro", 3, 1, 0.5f } };

    Part keys;
    keys.name = "keys";
    keys.kind = PartKind::chords;
    triad (keys, 0.0, 4.0, { 60, 64, 67 });
    triad (keys, 4.0, 4.0, { 57, 60, 64 });
    triad (keys, 8.0, 4.0, { 53, 57, 60 });
    triad (keys, 12.0, 4.0, { 55, 59, 62 });
    // Beats 10 to 14, across the section border at 12. It is added last, so a copy of the notes
    // made in order has it at the back.
    keys.notes.push_back ({ 10.0, 4.0, 72, 0.8f }); // runs from the chorus into the outro
    // Settings away from plain values, so the first test can tell that a new track takes them over
    // from its source.
    keys.mixDb = -4.5f;
    keys.splits = { 1920 };
    keys.silent.add (0, 480);

    Part drums;
    drums.name = "drums";
    drums.kind = PartKind::drums;

    Part bass;
    bass.name = "808";
    // The kind decides where the notes come from: for a loop the edit listens to the stem, and
    // these notes just give the render something to play.
    bass.kind = PartKind::libraryLoop;
    for (int section = 0; section < 4; ++section)
        bass.notes.push_back ({ section * 4.0, 4.0, std::array<int, 4>{ 36, 33, 29, 31 }[(size_t) section], 0.9f });

    // The order fixes the track numbers used below: 0 keys, 1 drums, 2 the 808. A track added to
    // this song lands at index 3.
    song.parts = { keys, drums, bass };
    return song;
}

// A job with its own temporary app and song folders. A test opens a song, queues a request with
// resound() and reads the result after settle(), since the edit runs on the job's thread.
struct Rig
{
    Rig() : work ({ app.dir, notesRender, {} }) {}

    // The session starts with seed 7 and an edit counter equal to the number of parts, 3 for the
    // plain test song. A failed assertion in the helper returns from the helper alone, so the test
    // goes on.
    void open (const Song& song)
    {
        folder = songs.dir.getChildFile (song.title);
        svtest::openAsWritten (work, job, folder, song, notesRender, 7);
    }

    /** Stores the request and queues the edit in one holding of the lock, as the layer popup does. */
    void resound (int track, const juce::String& words, std::pair<int, int> span = { -1, 0 })
    {
        // The span is the first section, counted from zero, and how many: { 1, 2 } is beats 4 to
        // 12 here. { -1, 0 } takes the whole song. Track -1 asks for a new part instead of
        // re-sounding one.
        job.editWith (track, EditOp::resound,
                      [&] (SongJob::EditArgs& a)
                      {
                          a.resoundText[track] = { words, false };
                          a.resoundSpan[track] = span;
                      });
    }

    // Waits up to a minute for the edit queue to empty, then hands back a copy, so the checks
    // don't read a song the job thread may change. On a timeout the test is marked failed but
    // still runs on.
    Song settle()
    {
        EXPECT_TRUE (svtest::waitUntil ([&] { return !job.getStatus().editsPending; }, 60000));
        return job.openSongCopy();
    }

    int stemCount() const { return folder.getChildFile ("stems").getNumberOfChildFiles (juce::File::findFiles); }

    // The order matters: work is built from app.dir and job from work's hooks. Destruction runs
    // the other way, so the job goes before the work and folders it uses.
    sv::test::TempFolder app, songs;
    juce::File folder;
    SongJobWork work;
    SongJob job{ work.hooks() };
};

// Counts the notes starting on a beat, with a tiny tolerance because starts are doubles.
int notesAt (const std::vector<Note>& notes, double beat)
{
    return (int) std::count_if (notes.begin(), notes.end(), [&] (const Note& n) { return std::abs (n.start - beat) < 1e-9; });
}
} // namespace

TEST (ResoundJob, AKeysPartPlaysItsOwnNotesInTheRangeOnTheNamedSound)
{
    Rig rig;
    rig.open (testSong());
    // Taken before the edit, as the new stem's name carries the next number: the counter is 3
    // here, so the file is "04 warm electric piano (sound 4).wav", 04 being the track's place
    // counted from one.
    const int counter = rig.work.session (rig.job).editCounter;
    const int version = rig.job.getStatus().songVersion;

    // Sections 2 and 3: the C chord of section 1 is dropped, the high C running into section 4 ends with 3.
    rig.resound (0, "warm electric piano", { 1, 2 });
    const auto song = rig.settle();

    ASSERT_EQ (song.parts.size(), 4u);
    const auto& added = song.parts[3];
    EXPECT_EQ (added.name, "warm electric piano");
    EXPECT_EQ (added.kind, PartKind::lead);
    EXPECT_EQ (added.sound, 7);
    EXPECT_FALSE (added.resound);
    EXPECT_EQ (added.source, "brakkensol: Rhodes");
    EXPECT_EQ (added.remix, "the notes of keys, played on this sound");
    EXPECT_EQ (added.mixDb, -4.5f);
    EXPECT_EQ (added.splits, song.parts[0].splits);
    EXPECT_EQ (added.silent, song.parts[0].silent);

    std::vector<Note> want;
    // A note belongs to the range by its start: three of the Am chord, three of the F chord and
    // the high C make 7. The G chord starts on beat 12, just outside.
    for (const auto& n : song.parts[0].notes)
        if (n.start >= 4.0 && n.start < 12.0)
            want.push_back (n);
    ASSERT_EQ (want.size(), 7u);
    want.back().length = 2.0; // the high C, shortened to the chorus's end
    EXPECT_EQ (added.notes, want);

    const auto status = rig.job.getStatus();
    EXPECT_EQ (status.message, "keys now plays on Rhodes (7 notes)");
    EXPECT_EQ (status.note, status.message);
    EXPECT_EQ (status.songVersion, version + 1);
    EXPECT_EQ (status.undoLabel, "sound of keys");
    ASSERT_EQ (status.trackInfos.size(), 4u);
    EXPECT_EQ (juce::File (status.trackInfos[3].file).getFileName(),
               "04 warm electric piano (sound " + juce::String (counter + 1) + ").wav");
    EXPECT_TRUE (juce::File (status.trackInfos[3].file).existsAsFile());

    Song saved;
    rig.job.flushSaves(); // the save is written just after the job's lock
    ASSERT_TRUE (file::songFromVar (juce::JSON::parse (rig.folder.getChildFile ("song.json")).getProperty ("song", {}), saved));
    EXPECT_EQ (saved.parts.size(), 4u);

    // The request stays for the next edit of the track; undo takes the new track away.
    rig.job.editTrack (-1, EditOp::undo);
    EXPECT_TRUE (svtest::waitUntil ([&] { return rig.job.openSongCopy().parts.size() == 3; }, 10000));
}

TEST (ResoundJob, An808LoopIsReadFromItsAudioOneNoteAtATimeInTheBassRange)
{
    Rig rig;
    rig.open (testSong());
    rig.resound (2, "deep cello");
    const auto song = rig.settle();

    ASSERT_EQ (song.parts.size(), 4u);
    const auto& added = song.parts[3];
    EXPECT_EQ (added.sound, 16);
    EXPECT_EQ (added.remix, "the notes of 808 (read from its audio), played on this sound");
    ASSERT_FALSE (added.notes.empty());
    std::set<int> pitches;
    for (size_t i = 0; i < added.notes.size(); ++i)
    {
        const auto& n = added.notes[i];
        EXPECT_GE (n.pitch, 24);
        EXPECT_LE (n.pitch, 64);
        pitches.insert (n.pitch);
        // Each note may start no earlier than the one before it ends, which also proves that the
        // notes are in time order.
        if (i > 0) // one at a time
            EXPECT_GE (n.start, added.notes[i - 1].start + added.notes[i - 1].length - 1e-9);
    }
    // The held roots come back, each for most of its section.
    std::map<int, double> beats;
    // Lengths are summed per pitch because a held root may be heard as several notes: 1.5 and 1.2
    // beats of pitch 36 count as 2.7 and pass. A root never heard reads as 0 and fails.
    for (const auto& n : added.notes)
        beats[n.pitch] += n.length;
    for (int root : { 36, 33, 29, 31 })
        EXPECT_GT (beats[root], 2.5) << root;
    EXPECT_EQ (rig.job.getStatus().message, "808 now plays on Cello (" + juce::String ((int) added.notes.size()) + " notes)");
}

TEST (ResoundJob, AKeysLoopReadFromAudioOverARangeStartsItsNotesThere)
{
    Rig rig;
    auto song = testSong();
    song.parts[0].kind = PartKind::libraryLoop; // its notes are heard, not taken
    song.parts[0].name = "keys 2";
    rig.open (song);
    rig.resound (0, "music box", { 2, 1 });
    const auto after = rig.settle();

    ASSERT_EQ (after.parts.size(), 4u);
    const auto& added = after.parts[3];
    EXPECT_EQ (added.sound, 11);
    EXPECT_EQ (added.remix, "the notes of keys 2 (read from its audio), played on this sound");
    // The F chord of section 3 (beats 8 to 12), heard several notes at a time, and the high C.
    std::set<int> atStart;
    // Nothing may start before the range or ring past it. The chord is looked for in the first
    // half beat alone, so the high C on beat 10 stays out, and further pitches are allowed since
    // the tones have harmonics.
    for (const auto& n : added.notes)
    {
        EXPECT_GE (n.start, 8.0 - 1e-9);
        EXPECT_LE (n.start + n.length, 12.0 + 1e-9);
        if (n.start < 8.5)
            atStart.insert (n.pitch);
    }
    EXPECT_TRUE (atStart.count (53) && atStart.count (57) && atStart.count (60)) << added.notes.size();
}

TEST (ResoundJob, NoNotesHeardSaysSoAndChangesNothing)
{
    struct Case
    {
        std::pair<int, int> span;
        const char* message;
    };
    // The same silent track over the whole song and over one section; the message gains "there"
    // when a range was asked for.
    const Case cases[] = {
        { { -1, 0 }, "couldn't hear any notes in drums (drums and noise have none)" },
        { { 1, 1 }, "couldn't hear any notes in drums there (drums and noise have none)" },
    };
    Rig rig;
    rig.open (testSong());
    // Read once, ahead of both cases, so a version step or a stray stem left by either one shows
    // up.
    const int version = rig.job.getStatus().songVersion;
    const int stems = rig.stemCount();
    for (const auto& c : cases)
    {
        rig.resound (1, "glass bells", c.span);
        EXPECT_EQ (rig.settle().parts.size(), 3u);
        const auto status = rig.job.getStatus();
        EXPECT_EQ (status.message, c.message);
        EXPECT_EQ (status.note, c.message);
        EXPECT_EQ (status.songVersion, version);
    }
    EXPECT_EQ (rig.stemCount(), stems);
}

TEST (ResoundJob, AStemThatCantBeReadSaysSo)
{
    Rig rig;
    rig.open (testSong());
    // The stem goes after the song is open, so the edit is what finds it missing. The 808 serves
    // because its notes are read from that file.
    ASSERT_TRUE (juce::File (rig.job.getStatus().trackInfos[2].file).deleteFile());
    rig.resound (2, "harp");
    EXPECT_EQ (rig.settle().parts.size(), 3u);
    EXPECT_EQ (rig.job.getStatus().message, "couldn't read 808");
}

TEST (ResoundJob, ANewPartOnTheSongsChords)
{
    Rig rig;
    rig.open (testSong());

    // A bass line: one note per beat on the chord's root, two octaves below middle C.
    rig.resound (-1, "deep sub bass");
    auto song = rig.settle();
    ASSERT_EQ (song.parts.size(), 4u);
    const auto bass = song.parts[3].notes;
    EXPECT_EQ (song.parts[3].name, "deep sub bass");
    EXPECT_EQ (song.parts[3].remix, "a new part on the song's chords, played on this sound");
    // At most one note on each of the 16 beats. Up to four may be missing, which leaves room for
    // beats where no chord is found.
    ASSERT_GE (bass.size(), 12u);
    EXPECT_LE (bass.size(), 16u);
    for (const auto& n : bass)
    {
        EXPECT_EQ (n.start, std::floor (n.start));
        EXPECT_EQ (n.length, 0.9);
        // The first beat of a bar is louder: beat 4 leaves no remainder and has 0.95, beat 5 has
        // 0.75.
        EXPECT_EQ (n.velocity, std::fmod (n.start, 4.0) == 0.0 ? 0.95f : 0.75f);
        EXPECT_GE (n.pitch, 36);
        EXPECT_LT (n.pitch, 48);
    }
    // The third beat of each bar, well away from the chord changes. The roots C, A, F and G are
    // folded into the octave from 36 to 47, so A is 45 here and not the 808's 33.
    const std::map<double, int> roots{ { 2.0, 36 }, { 6.0, 45 }, { 10.0, 41 }, { 14.0, 43 } };
    for (const auto& [beat, pitch] : roots)
    {
        // The beat is copied into a named capture because a structured binding can't be captured
        // directly before C++20.
        auto found = std::find_if (bass.begin(), bass.end(), [b = beat] (const Note& n) { return n.start == b; });
        ASSERT_NE (found, bass.end()) << beat;
        EXPECT_EQ (found->pitch, pitch) << beat;
    }
    EXPECT_EQ (rig.job.getStatus().message,
               "a new part on your chords now plays on Vapor Synth (" + juce::String ((int) bass.size()) + " notes)");
    // A new part has no source track, so the label ends without a name.
    EXPECT_EQ (rig.job.getStatus().undoLabel, "sound of");

    // Block chords over the chorus only: the F chord held through its bar.
    rig.resound (-1, "dreamy pad", { 2, 1 });
    song = rig.settle();
    ASSERT_EQ (song.parts.size(), 5u);
    const auto& pad = song.parts[4].notes;
    ASSERT_EQ (pad.size(), 3u);
    for (const auto& n : pad)
        EXPECT_EQ (n.start, 8.0);
    // Compared as a set, so the order of the chord's notes doesn't matter.
    std::set<int> pitches;
    for (const auto& n : pad)
        pitches.insert (n.pitch);
    EXPECT_EQ (pitches, (std::set<int>{ 53, 57, 60 }));
    EXPECT_EQ (pad[0].length, 3.95);

    // An arpeggio in half beats.
    rig.resound (-1, "bright pluck", { 0, 1 });
    song = rig.settle();
    ASSERT_EQ (song.parts.size(), 6u);
    EXPECT_EQ (song.parts[5].sound, 0);
    const auto& arp = song.parts[5].notes;
    // One bar in half beats gives eight notes, at 0, 0.5 and so on up to 3.5, climbing the C chord
    // from 60 to 64 at first.
    ASSERT_EQ (arp.size(), 8u);
    EXPECT_EQ (arp[0].pitch, 60);
    EXPECT_EQ (arp[1].pitch, 64);
    EXPECT_EQ (arp[1].start, 0.5);
    EXPECT_EQ (notesAt (arp, 3.5), 1);
}

TEST (ResoundJob, AFullSongSaysSoWithoutAStemOrANumber)
{
    Rig rig;
    auto song = testSong();
    while (song.parts.size() < (size_t) maxTracks)
        song.parts.push_back (song.parts[1]); // silent drums: quick to render
    rig.open (song);
    // The refusal must come before a number is used or a stem written, so both counts are compared
    // afterwards.
    const int counter = rig.work.session (rig.job).editCounter;
    const int stems = rig.stemCount();
    rig.resound (0, "organ");
    EXPECT_EQ (rig.settle().parts.size(), (size_t) maxTracks);
    EXPECT_EQ (rig.job.getStatus().message, "the song is full: remove a track first");
    EXPECT_EQ (rig.stemCount(), stems);
    EXPECT_EQ (rig.work.session (rig.job).editCounter, counter);
}

TEST (ResoundJob, ATrackOutsideTheSongDoesNothing)
{
    Rig rig;
    rig.open (testSong());
    const auto before = rig.job.getStatus();
    // The tracks are 0 to 2, so 3 is the first index past the end. The request is dropped without
    // a message or a new version.
    rig.resound (3, "organ");
    EXPECT_EQ (rig.settle().parts.size(), 3u);
    EXPECT_EQ (rig.job.getStatus().message, before.message);
    EXPECT_EQ (rig.job.getStatus().songVersion, before.songVersion);
}

TEST (ResoundJob, ALibraryOneShotThatFitsTheWordsPlaysThePart)
{
    const auto library = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/instruments/piano01.wav");
    Rig rig;
    rig.open (testSong());
    Library shots;
    LibraryEntry entry;
    entry.path = library.getChildFile ("lmms/instruments/piano01.wav").getFullPathName();
    entry.pack = "lmms";
    entry.kind = SampleKind::melodicShot;
    // A library of one entry, so the choice is certain and the candidate list holds just this
    // path.
    shots.entries.push_back (entry);
    rig.work.setLibrary (rig.job, shots);

    rig.resound (0, "soft piano");
    const auto song = rig.settle();
    ASSERT_EQ (song.parts.size(), 4u);
    const auto& added = song.parts[3];
    // Set here because a sample plays the part; it is false in the first test, where a numbered
    // sound does.
    EXPECT_TRUE (added.resound);
    EXPECT_EQ (added.samplePath, entry.path);
    EXPECT_EQ (added.candidates, juce::StringArray (entry.path));
    EXPECT_TRUE (added.source.endsWith ("piano01")) << added.source;
    EXPECT_EQ (rig.job.getStatus().message, "keys now plays on piano01 (" + juce::String ((int) added.notes.size()) + " notes)");
}

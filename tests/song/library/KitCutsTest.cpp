#include "song/library/KitCuts.h"
#include "song/analysis/DrumHits.h"
#include "support/AudioFixtures.h"
#include "support/PitchFixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using sv::song::KitCuts;
using sv::song::KitLoop;
using sv::song::Note;
using sv::song::Part;
using sv::song::PartKind;
using sv::song::Section;
using sv::song::Song;

namespace
{
constexpr double rate = 44100.0;

std::vector<float> decaying (std::vector<float> s, double perSecond, double sampleRate = rate)
{
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= (float) std::exp (-perSecond * (double) i / sampleRate);
    return s;
}

std::vector<float> kick (double sampleRate = rate)
{
    return decaying (fixtures::steady (31.0, 0.3, sampleRate, 1, 0.9f), 12.0, sampleRate);
}

std::vector<float> closedHat (double sampleRate = rate)
{
    auto n = fixtures::noise (0.05, sampleRate, 0.3f, 11);
    for (size_t i = n.size() - 1; i > 0; --i)
        n[i] -= n[i - 1]; // lows out, as cymbals sound
    return decaying (n, 80.0, sampleRate);
}

std::vector<float> snare (double sampleRate = rate)
{
    auto body = fixtures::steady (71.0, 0.2, sampleRate, 3, 0.5f);
    const auto rattle = fixtures::noise (0.2, sampleRate, 0.35f, 14);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] += rattle[i];
    return decaying (body, 25.0, sampleRate);
}

struct Hit
{
    double beat; // from the loop start
    int drum;    // 36, 38 or 42
    float gain = 1.0f;
};

/** A loop of drum sounds at bpm, `seconds` long. */
std::vector<float> drumLoop (const std::vector<Hit>& hits, double bpm, double seconds, double sampleRate = rate)
{
    auto x = fixtures::silence (seconds, sampleRate);
    for (const auto& h : hits)
    {
        const auto sound = h.drum == 36 ? kick (sampleRate) : h.drum == 38 ? snare (sampleRate) : closedHat (sampleRate);
        const auto from = (size_t) std::lround (h.beat * 60.0 / bpm * sampleRate);
        for (size_t i = 0; i < sound.size() && from + i < x.size(); ++i)
            x[from + i] += sound[i] * h.gain;
    }
    return x;
}

/** Two bars at 90 bpm: kicks on 1 and 3, snares on 2 and 4, closed hats on the off-beats. The
    kick of bar 2, beat 1 is the loudest. */
std::vector<Hit> twoBarPattern()
{
    std::vector<Hit> hits;
    for (int beat = 0; beat < 8; ++beat)
    {
        hits.push_back ({ (double) beat, beat % 2 == 0 ? 36 : 38, beat == 4 ? 1.0f : 0.6f });
        hits.push_back ({ beat + 0.5, 42, 0.8f });
    }
    return hits;
}

juce::File writeLoop (const juce::File& file, const std::vector<float>& mono, double sampleRate = rate, int channels = 2)
{
    EXPECT_TRUE (sv::test::writeTestWav (file, fixtures::buffer (mono, channels), sampleRate));
    return file;
}

juce::AudioBuffer<float> readWav (const juce::File& file, double& sampleRate, int& bits)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    sampleRate = reader->sampleRate;
    bits = (int) reader->bitsPerSample;
    return b;
}

/** A quiet loop-free kit: drum samples that are plain hits. */
KitCuts kitsIn (const sv::test::TempFolder& folder)
{
    return KitCuts (folder.file ("kit cuts"), {});
}
} // namespace

TEST (KitCuts, ANamedTwoBarLoopGivesCutsAndItsRhythmInSixteenths)
{
    sv::test::TempFolder folder;
    const auto loopFile = writeLoop (folder.file ("Drum Loop 90 BPM.wav"), drumLoop (twoBarPattern(), 90.0, 2 * 240.0 / 90.0));
    auto kits = kitsIn (folder);

    const auto& loop = kits.kitLoopOf (loopFile.getFullPathName());
    ASSERT_TRUE (loop.ok);
    EXPECT_EQ (loop.beats, 8.0);
    EXPECT_EQ (loop.mainNote, 42);
    EXPECT_FLOAT_EQ (loop.mainShare, 0.5f);

    // One cut per drum sound, each a stereo 24-bit file at the loop's rate, named after the loop.
    ASSERT_EQ (loop.cuts.size(), 3u);
    for (const auto& [kind, path] : loop.cuts)
    {
        const juce::File cut (path);
        EXPECT_EQ (cut.getParentDirectory(), folder.file ("kit cuts"));
        EXPECT_EQ (cut.getFileName(), KitCuts::cutFileName (loopFile.getFullPathName(), 235200, kind));
        EXPECT_EQ (kits.loopBehind (path), loopFile.getFullPathName());
        double cutRate = 0;
        int bits = 0;
        const auto audio = readWav (cut, cutRate, bits);
        EXPECT_EQ (audio.getNumChannels(), 2) << kind;
        EXPECT_EQ (cutRate, rate);
        EXPECT_EQ (bits, 24);
        // Every hit here is followed by another half a beat (0.33 s) later: the cut ends there.
        EXPECT_NEAR (audio.getNumSamples() / rate, 1.0 / 3.0, 0.011) << kind;
        // Faded out: the last frame is at most 1/n of the level it had.
        EXPECT_LT (std::abs (audio.getSample (0, audio.getNumSamples() - 1)), 0.01f) << kind;
    }
    EXPECT_TRUE (loop.cuts.count (36) && loop.cuts.count (38) && loop.cuts.count (42));

    // The kick cut is the loudest kick's (bar 2, beat 1), not the first one.
    double cutRate = 0;
    int bits = 0;
    const auto kickCut = readWav (juce::File (loop.cuts.at (36)), cutRate, bits);
    EXPECT_GT (kickCut.getMagnitude (0, 0, kickCut.getNumSamples()), 0.7f); // the quiet kicks peak at 0.54

    // The rhythm: one note per hit, snapped onto its sixteenth; the loudest hit of each kind has
    // velocity 1 (hit strengths are block peaks, so the quieter ones only stay in range).
    const auto pattern = twoBarPattern();
    ASSERT_EQ (loop.notes.size(), pattern.size());
    std::vector<Hit> sorted = pattern;
    std::sort (sorted.begin(), sorted.end(), [] (const Hit& a, const Hit& b) { return a.beat < b.beat; });
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        EXPECT_EQ (loop.notes[i].start, sorted[i].beat) << i;
        EXPECT_EQ (loop.notes[i].pitch, sorted[i].drum) << i;
        EXPECT_EQ (loop.notes[i].length, 0.25);
        EXPECT_EQ (loop.notes[i].slice, -1);
        EXPECT_GE (loop.notes[i].velocity, 0.2f) << i;
        EXPECT_LE (loop.notes[i].velocity, 1.0f) << i;
    }
    for (int kind : { 36, 38, 42 })
    {
        float loudest = 0.0f;
        for (const auto& n : loop.notes)
            if (n.pitch == kind)
                loudest = std::max (loudest, n.velocity);
        EXPECT_EQ (loudest, 1.0f) << kind;
    }
    EXPECT_EQ (loop.notes[8].velocity, 1.0f); // the loud kick
}

TEST (KitCuts, CutsAreReusedByTheNextRunAndRecordsAreNeverReadTwice)
{
    sv::test::TempFolder folder;
    const auto loopFile = writeLoop (folder.file ("Drum Loop 90 BPM.wav"), drumLoop (twoBarPattern(), 90.0, 2 * 240.0 / 90.0));
    const auto path = loopFile.getFullPathName();

    std::map<int, juce::String> firstCuts;
    {
        auto kits = kitsIn (folder);
        firstCuts = kits.kitLoopOf (path).cuts;
        ASSERT_FALSE (firstCuts.empty());
    }

    // Mark the kick cut: a run that cut again would overwrite the mark.
    const juce::File kickCut (firstCuts.at (36));
    juce::AudioBuffer<float> silent (2, 100);
    silent.clear();
    ASSERT_TRUE (sv::test::writeTestWav (kickCut, silent, rate));
    const auto markedSize = kickCut.getSize();

    auto nextRun = kitsIn (folder);
    const auto& again = nextRun.kitLoopOf (path);
    ASSERT_TRUE (again.ok);
    EXPECT_EQ (again.cuts, firstCuts);
    EXPECT_EQ (kickCut.getSize(), markedSize);
    EXPECT_EQ (nextRun.loopBehind (firstCuts.at (36)), path); // found cuts are known cuts too

    // Within a run the first reading stays, even when the file goes away.
    ASSERT_TRUE (loopFile.deleteFile());
    EXPECT_EQ (&nextRun.kitLoopOf (path), &again);
    EXPECT_TRUE (nextRun.kitLoopOf (path).ok);

    // A loop that failed stays failed, even once the file is there.
    const auto late = folder.file ("Late Loop 90 BPM.wav").getFullPathName();
    EXPECT_FALSE (nextRun.kitLoopOf (late).ok);
    writeLoop (juce::File (late), drumLoop (twoBarPattern(), 90.0, 2 * 240.0 / 90.0));
    EXPECT_FALSE (nextRun.kitLoopOf (late).ok);
}

TEST (KitCuts, FilesThatAreNoDrumLoopAreRefusedAndLeaveTheKitAlone)
{
    sv::test::TempFolder folder;
    const auto pattern = twoBarPattern();
    // At 60 bpm a beat is a second: four hits spread over 0.7 s.
    const std::vector<Hit> sparse = { { 0.0, 36 }, { 0.25, 42 }, { 0.5, 38 }, { 0.7, 42 } };
    std::vector<Hit> early; // six hats, all in the first half second
    for (int i = 0; i < 6; ++i)
        early.push_back ({ i * 0.125, 42 });
    ASSERT_EQ (sv::song::slice::findHits (fixtures::buffer (drumLoop (early, 90.0, 2.0)), rate).size(), 6u);
    auto halfSecondKick = kick();
    fixtures::append (halfSecondKick, fixtures::silence (0.2, rate));

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        bool ok;
    };
    const Case cases[] = {
        { "missing", [] (const juce::File&) {}, false },
        { "not audio", [] (const juce::File& f) { f.replaceWithText ("RIFF but not really a wave file"); }, false },
        { "half-second kick", [&] (const juce::File& f) { writeLoop (f, halfSecondKick, rate); }, false },
        { "rate under 8000", [&] (const juce::File& f) { writeLoop (f, drumLoop (pattern, 90.0, 5.3, 7999.0), 7999.0); }, false },
        { "rate of 8000", [&] (const juce::File& f) { writeLoop (f, drumLoop (pattern, 90.0, 5.3, 8000.0), 8000.0); }, true },
        { "0.89 s", [&] (const juce::File& f) { writeLoop (f, drumLoop (sparse, 60.0, 0.89)); }, false },
        { "0.9 s", [&] (const juce::File& f) { writeLoop (f, drumLoop (sparse, 60.0, 0.9)); }, true },
        { "40 s", [&] (const juce::File& f) { writeLoop (f, drumLoop (pattern, 12.0, 40.0, 8000.0), 8000.0); }, true },
        { "40.01 s", [&] (const juce::File& f) { writeLoop (f, drumLoop (pattern, 12.0, 40.01, 8000.0), 8000.0); }, false },
        { "hits only in the first half second", [&] (const juce::File& f) { writeLoop (f, drumLoop (early, 90.0, 2.0)); }, false },
        { "three hits",
          [&] (const juce::File& f) {
              writeLoop (f, drumLoop ({ { 0, 36 }, { 1, 38 }, { 2, 36 } }, 90.0, 2.0));
          },
          false },
        { "mono loop", [&] (const juce::File& f) { writeLoop (f, drumLoop (pattern, 90.0, 5.3), rate, 1); }, true },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.file (juce::String (c.name) + " loop.wav");
        c.make (file);
        auto kits = kitsIn (folder);

        Song song;
        song.drumSamples = { { 36, file.getFullPathName() }, { 38, "/no/such/snare.wav" }, { 49, file.getFullPathName() } };
        const auto before = song;
        EXPECT_EQ (kits.cutKitLoops (song), c.ok) << c.name;
        const auto& loop = kits.kitLoopOf (file.getFullPathName());
        EXPECT_EQ (loop.ok, c.ok) << c.name;
        if (c.ok)
        {
            EXPECT_FALSE (loop.cuts.empty()) << c.name;
            EXPECT_NE (song.drumSamples[36], before.drumSamples.at (36)) << c.name;
            EXPECT_EQ (song.drumSamples[49], before.drumSamples.at (49)) << c.name; // the crash is never cut
            continue;
        }
        EXPECT_EQ (song, before) << c.name;
        EXPECT_TRUE (loop.cuts.empty()) << c.name;
        EXPECT_TRUE (loop.notes.empty()) << c.name;
        EXPECT_EQ (loop.beats, 0.0) << c.name;
    }
    // Relative paths name no file of ours.
    auto kits = kitsIn (folder);
    EXPECT_FALSE (kits.kitLoopOf ("Drum Loop 90 BPM.wav").ok);
}

TEST (KitCuts, EachNoteFindsTheCutThatStandsInForIt)
{
    auto loopWith = [] (std::vector<int> kinds, int mainNote)
    {
        KitLoop loop;
        loop.ok = true;
        loop.mainNote = mainNote;
        for (int k : kinds)
            loop.cuts[k] = "/cuts/" + juce::String (k) + ".wav";
        return loop;
    };
    struct Case
    {
        KitLoop loop;
        int note;
        int kind;
    };
    const Case cases[] = {
        { loopWith ({ 36, 38, 42, 46, 70 }, 42), 36, 36 },
        { loopWith ({ 36, 38, 42, 46, 70 }, 42), 39, 38 }, // a clap plays the snare
        { loopWith ({ 36, 38, 42, 46, 70 }, 42), 49, 70 }, // anything else plays the other percussion
        { loopWith ({ 36, 38, 42 }, 36), 46, 42 },         // the hats stand in for each other
        { loopWith ({ 36, 38, 46 }, 36), 42, 46 },
        { loopWith ({ 36, 38 }, 38), 42, 38 }, // then the main kind
        { loopWith ({ 38, 70 }, 36), 36, 38 }, // then the lowest
        { loopWith ({}, 42), 36, -1 },
    };
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (KitCuts::cutKindFor (cases[i].loop, cases[i].note), cases[i].kind) << "case " << i;
}

TEST (KitCuts, CutNamesFollowThePathTheLengthAndTheKind)
{
    const juce::String path = "/music/drums/A very long drum loop name that goes on and on_90bpm.wav";
    const auto name = KitCuts::cutFileName (path, 235200, 42);
    const auto hash = juce::String::toHexString (path.hashCode64());
    EXPECT_EQ (name, "A very long drum loop name that goes on  " + hash + "-235200 42.wav"); // 40 characters, then a blank
    EXPECT_EQ (KitCuts::cutFileName ("/x/b.wav", 10, 36),
               "b " + juce::String::toHexString (juce::String ("/x/b.wav").hashCode64()) + "-10 36.wav");
    // Another length is another cut; the name never leaves the folder.
    EXPECT_NE (KitCuts::cutFileName (path, 235201, 42), name);
    EXPECT_FALSE (KitCuts::cutFileName ("/x/a\\..\\b:c.wav", 10, 36).containsAnyOf ("/\\:"));
}

namespace
{
/** A 4-bar loop at 120 bpm whose kick falls on beat b of bar b, with a closed hat on the last
    sixteenth of every beat (clear of the kick's tail). */
std::vector<Hit> walkingKick()
{
    std::vector<Hit> hits;
    for (int bar = 0; bar < 4; ++bar)
        hits.push_back ({ bar * 4.0 + bar, 36, 1.0f });
    for (int beat = 0; beat < 16; ++beat)
        hits.push_back ({ beat + 0.75, 42, 0.8f });
    return hits;
}

Note note (double start, int pitch)
{
    return { start, 0.25, pitch, 0.7f, false, -1 };
}

std::vector<double> startsOf (const Part& part, int pitch)
{
    std::vector<double> starts;
    for (const auto& n : part.notes)
        if (n.pitch == pitch)
            starts.push_back (n.start);
    return starts;
}
} // namespace

TEST (KitCuts, DrumPartsPlayTheLoopsPatternRestartingAtEverySection)
{
    sv::test::TempFolder folder;
    const auto loop = writeLoop (folder.file ("Drum Loop 120 BPM.wav"), drumLoop (walkingKick(), 120.0, 8.0)).getFullPathName();
    auto kits = kitsIn (folder);

    Song song;
    song.sections = { Section{ "verse", 0, 10, 0.5f }, Section{ "chorus", 10, 8, 1.0f } };
    song.drumSamples = { { 36, loop }, { 38, "/plain/snare.wav" }, { 42, loop }, { 46, loop }, { 49, loop } };
    Part drums;
    drums.kind = PartKind::drums;
    for (int bar = 0; bar < 18; ++bar)
    {
        if (bar != 12) // a bar without a kick stays without one
            drums.notes.push_back (note (bar * 4.0, 36));
        drums.notes.push_back (note (bar * 4.0 + 1.0, 38));
        if (bar < 2)
            drums.notes.push_back (note (bar * 4.0 + 2.0, 42));
        drums.notes.push_back (note (bar * 4.0 + 3.0, 46));
    }
    Part ownKit = drums;
    ownKit.kit = { { 36, "/kits/kick.wav" } };
    Part keys = drums;
    keys.kind = PartKind::lead;
    song.parts = { drums, ownKit, keys };
    const auto before = song;

    ASSERT_TRUE (kits.cutKitLoops (song));
    const auto& record = kits.kitLoopOf (loop);
    ASSERT_TRUE (record.ok);
    ASSERT_EQ (record.beats, 16.0);
    ASSERT_TRUE (record.cuts.count (36) && record.cuts.count (42));
    ASSERT_EQ (record.cuts.count (46), 0u);

    EXPECT_EQ (song.drumSamples.at (36), record.cuts.at (36));
    EXPECT_EQ (song.drumSamples.at (38), "/plain/snare.wav");
    EXPECT_EQ (song.drumSamples.at (42), record.cuts.at (42));
    EXPECT_EQ (song.drumSamples.at (46), record.cuts.at (42)); // the closed hat stands in, directly
    EXPECT_EQ (song.drumSamples.at (49), loop);                // the crash is never cut

    // Kicks: bar N of a section plays loop bar (N - section start) mod 4, whose kick is on its beat of that number.
    std::vector<double> kicks;
    for (int bar = 0; bar < 18; ++bar)
        if (bar != 12)
            kicks.push_back (bar * 4.0 + (bar < 10 ? bar % 4 : (bar - 10) % 4));
    const auto& rewritten = song.parts[0];
    EXPECT_EQ (startsOf (rewritten, 36), kicks);
    EXPECT_EQ (startsOf (rewritten, 36)[10], 40.0); // chorus bar 10 plays the loop's first bar
    EXPECT_EQ (startsOf (rewritten, 36)[12], 55.0); // bar 13 its fourth (bar 12 had no kick)
    EXPECT_EQ (startsOf (rewritten, 36)[13], 56.0); // bar 14 its first again

    // Closed hats only in the two bars that had them, four each; open hats and snares as they were.
    EXPECT_EQ (startsOf (rewritten, 42), (std::vector<double>{ 0.75, 1.75, 2.75, 3.75, 4.75, 5.75, 6.75, 7.75 }));
    EXPECT_EQ (startsOf (rewritten, 46), startsOf (before.parts[0], 46));
    EXPECT_EQ (startsOf (rewritten, 38), startsOf (before.parts[0], 38));
    EXPECT_TRUE (
        std::is_sorted (rewritten.notes.begin(), rewritten.notes.end(), [] (const Note& a, const Note& b) { return a.start < b.start; }));
    // Each kick keeps the velocity of the loop bar's kick it plays.
    std::vector<float> loopKick;
    for (const auto& n : record.notes)
        if (n.pitch == 36)
            loopKick.push_back (n.velocity);
    ASSERT_EQ (loopKick.size(), 4u);
    for (const auto& n : rewritten.notes)
        if (n.pitch == 36)
            EXPECT_EQ (n.velocity, loopKick[(size_t) (n.start - 4.0 * std::floor (n.start / 4.0))]) << n.start;

    // Parts with their own kit and parts that are no drums keep their notes.
    EXPECT_EQ (song.parts[1], before.parts[1]);
    EXPECT_EQ (song.parts[2], before.parts[2]);
}

TEST (KitCuts, ANoteWithoutItsOwnCutTakesTheMainPatternOnlyWhenItRules)
{
    sv::test::TempFolder folder;
    struct Case
    {
        const char* name;
        std::vector<Hit> hits;
        bool rewritten;
    };
    // Two bars at 120 bpm without hats: the hat note plays the kick cut.
    std::vector<Hit> mostlyKicks, even;
    for (int beat = 0; beat < 8; ++beat)
    {
        mostlyKicks.push_back ({ (double) beat, beat == 3 || beat == 7 ? 38 : 36 }); // 6 of 8: share 0.75
        even.push_back ({ (double) beat, beat % 2 == 0 ? 36 : 38 });                 // share 0.5
    }
    const Case cases[] = { { "Kick Loop 120 BPM.wav", mostlyKicks, true }, { "Even Loop 120 BPM.wav", even, false } };

    for (const auto& c : cases)
    {
        const auto loop = writeLoop (folder.file (c.name), drumLoop (c.hits, 120.0, 4.0)).getFullPathName();
        auto kits = kitsIn (folder);
        Song song;
        song.drumSamples = { { 42, loop } };
        Part drums;
        drums.kind = PartKind::drums;
        drums.notes = { note (0.5, 42), note (4.5, 42) };
        song.parts = { drums };

        ASSERT_TRUE (kits.cutKitLoops (song)) << c.name;
        const auto& record = kits.kitLoopOf (loop);
        ASSERT_EQ (record.mainNote, 36) << c.name;
        EXPECT_EQ (song.drumSamples.at (42), record.cuts.at (36)) << c.name;
        if (c.rewritten)
            EXPECT_EQ (startsOf (song.parts[0], 42), (std::vector<double>{ 0, 1, 2, 4, 5, 6 })) << c.name;
        else
            EXPECT_EQ (song.parts[0], drums) << c.name;
    }
}

TEST (KitCuts, ALoopWithoutATempoIsCutButLeavesTheNotesAlone)
{
    sv::test::TempFolder folder;
    // One second: no bar count of a tempo between 65 and 185 fits it, and the name gives none.
    const auto loop =
        writeLoop (folder.file ("Mystery Kit.wav"), drumLoop ({ { 0.0, 36 }, { 0.25, 42 }, { 0.5, 38 }, { 0.75, 42 } }, 60.0, 1.0))
            .getFullPathName();
    auto kits = kitsIn (folder);
    Song song;
    song.drumSamples = { { 36, loop }, { 38, loop } };
    Part drums;
    drums.kind = PartKind::drums;
    drums.notes = { note (0, 36), note (1, 38), note (4, 36) };
    song.parts = { drums };

    ASSERT_TRUE (kits.cutKitLoops (song));
    const auto& record = kits.kitLoopOf (loop);
    EXPECT_EQ (record.beats, 0.0);
    EXPECT_TRUE (record.notes.empty());
    EXPECT_EQ (song.drumSamples.at (36), record.cuts.at (36));
    EXPECT_EQ (song.drumSamples.at (38), record.cuts.at (38));
    EXPECT_EQ (song.parts[0], drums);
}

TEST (KitCuts, RealLibraryBeatsAreCutOnceAndShortHitsRefused)
{
    const auto library = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/beats", "lmms/drums/bassdrum01.wav");
    const auto beats = library.getChildFile ("lmms/beats");
    const auto kickShot = library.getChildFile ("lmms/drums/bassdrum01.wav");

    sv::test::TempFolder folder;
    auto kits = kitsIn (folder);
    EXPECT_FALSE (kits.kitLoopOf (kickShot.getFullPathName()).ok); // under a second: a one-shot

    int usable = 0;
    std::map<juce::String, juce::Time> written;
    for (const auto& file : beats.findChildFiles (juce::File::findFiles, false, "*.wav"))
    {
        const auto& loop = kits.kitLoopOf (file.getFullPathName());
        if (!loop.ok)
            continue;
        ++usable;
        EXPECT_FALSE (loop.cuts.empty()) << file.getFileName();
        EXPECT_TRUE (loop.cuts.count (loop.mainNote)) << file.getFileName();
        EXPECT_GT (loop.mainShare, 0.0f);
        EXPECT_LE (loop.mainShare, 1.0f);
        for (const auto& [kind, path] : loop.cuts)
        {
            double cutRate = 0;
            int bits = 0;
            const auto audio = readWav (juce::File (path), cutRate, bits);
            EXPECT_EQ (audio.getNumChannels(), 2);
            EXPECT_GE (audio.getNumSamples(), 64);
            EXPECT_LE (audio.getNumSamples() / cutRate, kind == 46 ? 0.9 : 0.6);
            EXPECT_TRUE (sv::test::allFinite (audio));
            written[path] = juce::File (path).getLastModificationTime();
        }
        for (const auto& n : loop.notes)
        {
            EXPECT_GE (n.start, 0.0);
            EXPECT_LT (n.start, loop.beats);
            EXPECT_GE (n.velocity, 0.2f);
            EXPECT_LE (n.velocity, 1.0f);
        }
    }
    EXPECT_GE (usable, 8);

    // The next run finds every cut and writes none.
    auto nextRun = kitsIn (folder);
    for (const auto& file : beats.findChildFiles (juce::File::findFiles, false, "*.wav"))
        for (const auto& [kind, path] : nextRun.kitLoopOf (file.getFullPathName()).cuts)
            EXPECT_EQ (juce::File (path).getLastModificationTime(), written.at (path)) << path;
    EXPECT_EQ (nextRun.cutSources(), kits.cutSources());

    // A song whose kick and crash are a real beat: the kick plays its cut in the beat's pattern.
    const auto beat = beats.getChildFile ("909beat01.wav").getFullPathName();
    const auto& record = nextRun.kitLoopOf (beat);
    if (!record.ok || record.beats <= 0.0 || !record.cuts.count (36))
        return;
    Song song;
    song.drumSamples = { { 36, beat }, { 49, beat } };
    Part drums;
    drums.kind = PartKind::drums;
    for (int bar = 0; bar < 8; ++bar)
        drums.notes.push_back (note (bar * 4.0, 36));
    song.parts = { drums };
    ASSERT_TRUE (nextRun.cutKitLoops (song));
    EXPECT_EQ (song.drumSamples.at (36), record.cuts.at (36));
    EXPECT_EQ (song.drumSamples.at (49), beat);
    const int loopBars = std::max (1, (int) (record.beats / 4.0));
    size_t expected = 0;
    for (int bar = 0; bar < 8; ++bar)
        for (const auto& n : record.notes)
            expected += n.pitch == 36 && n.start >= (bar % loopBars) * 4.0 && n.start < (bar % loopBars) * 4.0 + 4.0 ? 1 : 0;
    EXPECT_GT (expected, 0u);
    EXPECT_EQ (startsOf (song.parts[0], 36).size(), expected);
}

TEST (KitCuts, WhenNoCutCanBeWrittenTheLoopStaysTheSampleAndNothingClaimsACut)
{
    sv::test::TempFolder folder;
    const auto loop =
        writeLoop (folder.file ("Drum Loop 90 BPM.wav"), drumLoop (twoBarPattern(), 90.0, 2 * 240.0 / 90.0)).getFullPathName();
    const auto blocked = folder.file ("kit cuts");
    ASSERT_TRUE (blocked.replaceWithText ("a file where the folder should be"));
    KitCuts kits (blocked, {});

    Song song;
    song.drumSamples = { { 36, loop }, { 42, loop } };
    Part drums;
    drums.kind = PartKind::drums;
    drums.notes = { note (0, 36), note (0.5, 42) };
    song.parts = { drums };
    const auto before = song;

    EXPECT_FALSE (kits.cutKitLoops (song));
    EXPECT_EQ (song, before);
    const auto& record = kits.kitLoopOf (loop);
    EXPECT_TRUE (record.ok);
    EXPECT_TRUE (record.cuts.empty());
    EXPECT_EQ (KitCuts::cutKindFor (record, 36), -1);
    EXPECT_TRUE (kits.cutSources().empty());
}

// A long one-shot's decay once gave a row of clicky slices: such files stay whole, named as hits or
// not, and their kit rows keep playing the whole sound.
TEST (KitCuts, RealLongOneShotsAreNeverCut)
{
    const auto library = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/drums");
    sv::test::TempFolder folder;
    auto kits = kitsIn (folder);
    for (const char* name :
         { "bassdrum_acoustic02.wav", "kick02.wav", "kick_soft01.wav", "crash02.wav", "tom03.wav", "snare_electro01.wav" })
    {
        const auto original = library.getChildFile ("lmms/drums").getChildFile (name);
        const auto unnamed = folder.file (juce::String ("sound ") + juce::String (original.hashCode()) + ".wav");
        ASSERT_TRUE (original.copyFileTo (unnamed));
        for (const auto& file : { original, unnamed })
        {
            Song song;
            song.drumSamples = { { 36, file.getFullPathName() } };
            EXPECT_FALSE (kits.cutKitLoops (song)) << file.getFullPathName();
            EXPECT_EQ (song.drumSamples.at (36), file.getFullPathName());
            EXPECT_FALSE (kits.kitLoopOf (file.getFullPathName()).ok) << file.getFullPathName();
            EXPECT_TRUE (kits.kitLoopOf (file.getFullPathName()).cuts.empty());
        }
    }
}

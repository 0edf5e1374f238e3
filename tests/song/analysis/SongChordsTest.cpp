/*
 * Checks how chords are read, first from hand-made chroma and then from audio files. The chroma
 * tests pass one harmony vector per half bar, with optional bass vectors beside them, and compare
 * the resulting chord records, whose start and length are in beats. The last test writes stems to
 * a temporary folder, describes them in a song with matching track infos, and expects only the
 * harmonic stems to shape the result.
 */
#include "song/analysis/SongChords.h"
#include "song/files/StemFile.h"

#include <gtest/gtest.h>

#include <cmath>

using sv::song::chordsFromChroma;
using sv::song::Chroma;
using sv::song::chords::Chord;

namespace
{
/** A chroma with the given pitch classes sounding at the given weights. */
Chroma tones (std::initializer_list<std::pair<int, float>> classes)
{
    // Starts at zero so pitch classes that are not listed stay silent; a class listed twice adds
    // up.
    Chroma c{};
    for (auto& [pc, w] : classes)
        c[(size_t) pc] += w;
    return c;
}

const Chroma cMajor = tones ({ { 0, 1.0f }, { 4, 0.8f }, { 7, 0.7f } });
const Chroma silence{};

// Owns a folder on disk for one test. The destructor removes it also when a failed assertion
// leaves the test early.
struct Temp
{
    Temp() { folder.createDirectory(); }
    ~Temp() { folder.deleteRecursively(); }
    // The random part of the name keeps parallel runs apart. This initialiser runs before the
    // constructor body, so the path is set when the folder is created.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-chords-" + juce::Uuid().toString());
};
} // namespace

TEST (SongChords, ChordQualitySeventhAndBassFollowTheKey)
{
    struct Case
    {
        const char* what;
        Chroma harmony;
        Chroma bass;
        int key;
        bool minor;
        Chord expected; // valid, root, minor, diminished, seventh, seventhSemis, bass
    };
    // The expected seventhSemis is filled in for plain triads too: it is the distance from the
    // root up to the seventh that the key offers. On G in C major it is 10, since 7 + 10 = 17 is
    // pitch class 5 (F); on C it is 11 (B). In the last case the strongest bass note holds only
    // 0.34 of the total, so the root is expected as the bass.
    const Case cases[] = {
        { "C major in C", cMajor, {}, 0, false, { true, 0, false, false, false, 11, 0 } },
        { "G7 in C: the fifth's seventh is flat",
          tones ({ { 7, 1.0f }, { 11, 0.8f }, { 2, 0.7f }, { 5, 0.5f } }),
          {},
          0,
          false,
          { true, 7, false, false, true, 10, 7 } },
        { "Cmaj7 in C",
          tones ({ { 0, 1.0f }, { 4, 0.8f }, { 7, 0.7f }, { 11, 0.5f } }),
          {},
          0,
          false,
          { true, 0, false, false, true, 11, 0 } },
        { "E major in A minor", tones ({ { 4, 1.0f }, { 8, 0.9f }, { 11, 0.7f } }), {}, 9, true, { true, 4, false, false, false, 10, 4 } },
        { "G major in A minor", tones ({ { 7, 1.0f }, { 11, 0.8f }, { 2, 0.7f } }), {}, 9, true, { true, 7, false, false, false, 10, 7 } },
        { "A minor with its fifth in the bass",
          tones ({ { 9, 1.0f }, { 0, 0.8f }, { 4, 0.7f } }),
          tones ({ { 4, 1.0f } }),
          9,
          true,
          { true, 9, true, false, false, 10, 4 } },
        { "the bass note tips A C E towards C major",
          tones ({ { 9, 1.0f }, { 0, 0.8f }, { 4, 0.7f } }),
          tones ({ { 0, 1.0f } }),
          9,
          true,
          { true, 0, false, false, false, 11, 0 } },
        { "a bass note outside the chord is ignored", cMajor, tones ({ { 2, 1.0f } }), 0, false, { true, 0, false, false, false, 11, 0 } },
        { "a weak bass note is ignored",
          cMajor,
          tones ({ { 4, 0.34f }, { 0, 0.33f }, { 7, 0.33f } }),
          0,
          false,
          { true, 0, false, false, false, 11, 0 } },
    };
    for (auto& c : cases)
    {
        // A case without bass passes an empty list rather than a silent vector, so the bass may
        // have fewer entries than the harmony.
        std::vector<Chroma> bass;
        if (c.bass != Chroma{})
            bass.push_back (c.bass);
        const auto out = chordsFromChroma ({ c.harmony }, bass, c.key, c.minor);
        ASSERT_EQ (out.size(), 1u) << c.what;
        auto expected = c.expected;
        // The table leaves the timing out because it is the same for every case: one half bar, 2
        // beats from the start.
        expected.start = 0.0;
        expected.length = 2.0;
        EXPECT_EQ (out[0], expected) << c.what << ": root " << out[0].root << " minor " << out[0].minor << " seventh " << out[0].seventh
                                     << "/" << out[0].seventhSemis << " bass " << out[0].bass;
    }
}

TEST (SongChords, EqualHalfBarsMergeAndSilenceBreaksTheChain)
{
    const auto aMinor = tones ({ { 9, 1.0f }, { 0, 0.8f }, { 4, 0.7f } });
    // C C | silence silence | C (bass G) | Am
    const std::vector<Chroma> harmony{ cMajor, cMajor, silence, silence, cMajor, aMinor };
    // Entries pair up with the harmony by index, so the empty ones fall on the silent half bars.
    const std::vector<Chroma> bass{ tones ({ { 0, 1.0f } }), tones ({ { 0, 1.0f } }), {}, {},
                                    tones ({ { 7, 1.0f } }), tones ({ { 9, 1.0f } }) };
    const auto out = chordsFromChroma (harmony, bass, 0, false);
    // Six half bars become four records: C at beats 0 to 4, silence at 4 to 8, C over G at 8 to 10
    // and A minor at 10 to 12.
    ASSERT_EQ (out.size(), 4u);
    EXPECT_TRUE (out[0].valid);
    EXPECT_EQ (out[0].start, 0.0);
    EXPECT_EQ (out[0].length, 4.0);
    // Silence is kept as an invalid record with its own start and length, so the records cover the
    // time line without holes.
    EXPECT_FALSE (out[1].valid);
    EXPECT_EQ (out[1].start, 4.0);
    EXPECT_EQ (out[1].length, 4.0);
    EXPECT_EQ (out[1].seventhSemis, 10);
    EXPECT_EQ (out[2].root, 0);
    EXPECT_EQ (out[2].bass, 7); // a change of bass splits the chord
    EXPECT_EQ (out[3].root, 9);
    EXPECT_TRUE (out[3].minor);
    EXPECT_EQ (out[3].start, 10.0);
}

TEST (SongChords, ReadsTheHarmonicStemsAndLeavesOutDrumsHooksAndMissingFiles)
{
    Temp temp;
    constexpr double rate = 48000.0;
    sv::song::Song song;
    song.bpm = 120.0; // a bar is 2 s
    song.key = 0;
    song.sections = { { "verse", 0, 3, 0.5f } };
    // Three bars of 2 s at 48 kHz are 288000 samples.
    const int length = (int) (3 * 2.0 * rate);

    // Writes a stereo stem of the full song length that sounds only between the sample positions
    // from and to, and returns its path. The lambda returns a value, so it can use EXPECT but not
    // ASSERT, which needs a void function.
    auto writeTone = [&] (const juce::String& name, std::initializer_list<double> freqs, int from, int to)
    {
        juce::AudioBuffer<float> audio (2, length);
        audio.clear();
        for (int i = from; i < to; ++i)
        {
            float v = 0.0f;
            // At 0.2 per sine, three notes together stay within 0.6 and do not clip.
            for (double f : freqs)
                v += 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * f * i / rate);
            audio.setSample (0, i, v);
            audio.setSample (1, i, v);
        }
        auto file = temp.folder.getChildFile (name);
        EXPECT_TRUE (sv::song::writeStem (file, audio, rate));
        return file.getFullPathName();
    };

    // Keys play C major in bar 1 and are silent after it; a loud "drums" stem and a "hook" play a
    // D minor cluster that must not be heard; one stem is missing.
    const auto keys = writeTone ("keys.wav", { 261.63, 329.63, 392.0 }, 0, length / 3);
    // The notes are D, F and A, so if this stem were heard the chords would move away from a plain
    // C major.
    const auto noise = writeTone ("drums.wav", { 293.66, 349.23, 440.0 }, 0, length);
    std::vector<sv::song::TrackInfo> infos (5);
    const char* names[] = { "keys", "Drum Loop", "hook", "perc", "pad" };
    using enum sv::song::PartKind;
    // The three stems to be left out are leads, not drums, by kind, so it is their names that have
    // to exclude them. The missing stem is a pad, which leaves the absent file as the only reason
    // to skip it.
    const sv::song::PartKind kinds[] = { pad, lead, lead, lead, pad };
    const juce::String files[] = { keys, noise, noise, noise, temp.folder.getChildFile ("gone.wav").getFullPathName() };
    for (int i = 0; i < 5; ++i)
    {
        sv::song::Part p;
        p.name = names[i];
        p.kind = kinds[i];
        song.parts.push_back (p);
        // Track infos belong to the parts by index, so both lists must be filled in the same
        // order.
        infos[(size_t) i].file = files[i];
    }

    const auto out = sv::song::songChords (song, infos);
    ASSERT_GE (out.size(), 2u);
    EXPECT_TRUE (out.front().valid);
    EXPECT_EQ (out.front().start, 0.0);
    // The C major of bar 1 must last at least that bar, 4 beats.
    EXPECT_GE (out.front().length, 4.0);
    for (auto& c : out)
        if (c.valid)
            EXPECT_TRUE (c.root == 0 && !c.minor) << "a chord at beat " << c.start << " on " << c.root;
    // The silent third bar is one record without harmony (the end of bar 2 may still ring).
    EXPECT_FALSE (out.back().valid);
    // Bar 3 starts at beat 8, so the closing silence begins there or earlier and runs to the end
    // of the song, 3 * 4 = 12 beats.
    EXPECT_LE (out.back().start, 8.0);
    EXPECT_EQ (out.back().start + out.back().length, 12.0);

    // A song without sections has no chords; fewer track infos than parts read only those.
    auto noSections = song;
    noSections.sections.clear();
    EXPECT_TRUE (sv::song::songChords (noSections, infos).empty());
    // Only the keys are read here. Getting the same chords as before proves that the other four
    // stems added nothing.
    const auto firstOnly = sv::song::songChords (song, { infos[0] });
    EXPECT_EQ (firstOnly, out);
}

// A mutation fuzzer for the readers of outside files: `sv_fuzz TARGET INPUTS [SEED_FILE...]` mutates a
// corpus of good and hostile files (seeded, so a run repeats) and feeds each input to the target's
// readers. A crash or a sanitizer report ends the run (the input is kept as fuzz-TARGET-crash.bin);
// an input that takes over 10 s is a hang and fails the run. Allocations are bounded by the
// sanitizer options the test registration sets.

#include "base/AudioIn.h"
#include "base/JsonText.h"
#include "services/WeatherFile.h"
#include "song/library/Library.h"
#include "song/library/PackSources.h"
#include "song/library/SampleFeatures.h"
#include "song/library/Taste.h"
#include "song/model/SongFile.h"
#include "song/model/SongFolder.h"
#include "support/HostileFiles.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <map>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace
{
using Bytes = juce::MemoryBlock;
namespace hostile = sv::test::hostile;

Bytes current;           // the input being run, kept for the crash report
juce::String targetName; // for the crash file's name

char crashPath[4096] = {};

/** Writes the input being run to the crash file; only calls that are safe in a signal handler. */
void keepCurrentInput()
{
    const int fd = ::open (crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    [[maybe_unused]] const auto written = ::write (fd, current.getData(), current.getSize());
    ::close (fd);
}

/** The undefined-behaviour checker aborts (abort_on_error) without calling sanitizer callbacks. */
void keepOnAbort (int)
{
    keepCurrentInput();
    std::signal (SIGABRT, SIG_DFL);
    std::raise (SIGABRT);
}

Bytes text (const std::string& s)
{
    return Bytes (s.data(), s.size());
}

//==============================================================================
/** One mutation of a corpus entry: flips, overwrites with edge values, inserts, deletes, cuts,
    copies of a stretch of the input or another entry, and for text, JSON tokens. */
class Mutator
{
public:
    Mutator (std::vector<Bytes> corpusIn, bool textual, juce::int64 seed) : corpus (std::move (corpusIn)), isText (textual), random (seed)
    {
    }

    Bytes next()
    {
        auto b = corpus[(size_t) random.nextInt ((int) corpus.size())];
        const int rounds = 1 + random.nextInt (random.nextInt (8) + 1);
        for (int i = 0; i < rounds; ++i)
            mutate (b);
        return b;
    }

private:
    std::vector<Bytes> corpus;
    bool isText;
    juce::Random random;

    int at (const Bytes& b) { return b.getSize() == 0 ? 0 : random.nextInt ((int) b.getSize()); }

    void insert (Bytes& b, int where, const void* data, size_t size)
    {
        b.insert (data, size, (size_t) where);
        if (b.getSize() > (1u << 22)) // keep inputs small
            b.setSize (1u << 22);
    }

    void mutate (Bytes& b)
    {
        auto* bytes = static_cast<unsigned char*> (b.getData());
        switch (random.nextInt (isText ? 9 : 8))
        {
            case 0: // flip a bit
                if (b.getSize() > 0)
                    bytes[at (b)] ^= (unsigned char) (1 << random.nextInt (8));
                break;
            case 1: // a random byte
                if (b.getSize() > 0)
                    bytes[at (b)] = (unsigned char) random.nextInt (256);
                break;
            case 2: // an edge value over 1, 2 or 4 bytes, either byte order
            {
                static const std::uint32_t edges[] = { 0,          1,          2,          0x7f,  0x80, 0xff, 0x7fff, 0x8000, 0xffff,
                                                       0x7fffffff, 0x80000000, 0xffffffff, 44100, 16,   24,   32,     64,     65 };
                const auto v = edges[random.nextInt ((int) std::size (edges))];
                const int width = 1 << random.nextInt (3);
                if ((int) b.getSize() < width)
                    break;
                const int p = random.nextInt ((int) b.getSize() - width + 1);
                const bool big = random.nextBool();
                for (int i = 0; i < width; ++i)
                    bytes[p + i] = (unsigned char) (v >> (8 * (big ? width - 1 - i : i)));
                break;
            }
            case 3: // delete a stretch
                if (b.getSize() > 1)
                {
                    const int p = at (b);
                    b.removeSection ((size_t) p, (size_t) random.nextInt (std::min (64, (int) b.getSize() - p)) + 1);
                }
                break;
            case 4: // cut the end off
                if (b.getSize() > 1)
                    b.setSize ((size_t) at (b));
                break;
            case 5: // copy a stretch of itself elsewhere
                if (b.getSize() > 1)
                {
                    const int p = at (b);
                    const int n = random.nextInt (std::min (256, (int) b.getSize() - p)) + 1;
                    Bytes piece (bytes + p, (size_t) n);
                    insert (b, at (b), piece.getData(), piece.getSize());
                }
                break;
            case 6: // a stretch of another entry
            {
                const auto& other = corpus[(size_t) random.nextInt ((int) corpus.size())];
                if (other.getSize() == 0)
                    break;
                const int p = random.nextInt ((int) other.getSize());
                const int n = random.nextInt (std::min (256, (int) other.getSize() - p)) + 1;
                insert (b, at (b), static_cast<const char*> (other.getData()) + p, (size_t) n);
                break;
            }
            case 7: // an ASCII digit or sign
            {
                const char c = "0123456789-+.eE"[random.nextInt (15)];
                insert (b, at (b), &c, 1);
                break;
            }
            default: // a JSON token
            {
                static const char* tokens[] = { "[",
                                                "]",
                                                "{",
                                                "}",
                                                "\"",
                                                ",",
                                                ":",
                                                "-",
                                                "\\",
                                                "\\u",
                                                "\\ud83c",
                                                "\\udfb5",
                                                "null",
                                                "true",
                                                "1e999",
                                                "-1e-999",
                                                "99999999999999999999",
                                                "2147483647",
                                                "-2147483648",
                                                "0.5",
                                                "[[[[[[[[",
                                                "]]]]]]]]",
                                                "{\"a\":",
                                                "\"\\u0000\"",
                                                "'" };
                const auto* t = tokens[random.nextInt ((int) std::size (tokens))];
                insert (b, at (b), t, std::strlen (t));
                break;
            }
        }
    }
};

//==============================================================================
struct Target
{
    bool textual;
    size_t goodSeeds; // the first seeds are good files; the framework-only run starts from those alone
    std::function<std::vector<Bytes>()> seeds;
    std::function<void (const Bytes&)> run;
};

juce::File scratch()
{
    static const juce::File dir = []
    {
        auto d = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-fuzz-" + juce::Uuid().toString());
        d.createDirectory();
        return d;
    }();
    return dir;
}

// SV_FUZZ_FRAMEWORK=1 feeds the framework's own readers and parser instead, as the program read
// files before its opener and parser: the findings of that run are the "before" figures.
const bool frameworkOnly = juce::SystemStats::getEnvironmentVariable ("SV_FUZZ_FRAMEWORK", {}).isNotEmpty();

std::unique_ptr<juce::AudioFormatReader> openFrameworkOnly (const Bytes& b)
{
    static juce::AudioFormatManager formats;
    if (formats.getNumKnownFormats() == 0)
        formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (b, false)));
}

juce::Result parse (const juce::String& text, juce::var& out)
{
    return frameworkOnly ? juce::JSON::parse (text, out) : sv::parseJson (text, out);
}

void readAudio (const Bytes& b)
{
    auto reader = frameworkOnly ? openFrameworkOnly (b) : sv::audioin::open (std::make_unique<juce::MemoryInputStream> (b, false));
    if (reader == nullptr)
        return;
    // everything it claims, as the readers of library audio would ask for it
    const double longest = std::min ({ (double) reader->lengthInSamples, 1800.0 * reader->sampleRate, 2147483647.0 });
    juce::AudioBuffer<float> into;
    if (!frameworkOnly)
    {
        sv::audioin::read (*reader, (int) longest, sv::audioin::Layout::stereo, into);
        return;
    }
    into.setSize (2, std::max (0, (int) longest));
    reader->read (&into, 0, into.getNumSamples(), 0, true, true);
}

std::vector<Bytes> audioSeeds()
{
    std::vector<Bytes> seeds;
    for (auto& c : hostile::goodAudio())
        seeds.push_back (c.bytes);
    for (auto& c : hostile::audioCases())
        seeds.push_back (c.bytes);
    return seeds;
}

std::vector<Bytes> songSeeds()
{
    std::vector<Bytes> seeds;
    const auto example = juce::File (SV_SOURCE_DIR).getChildFile ("examples/song.json").loadFileAsString();
    seeds.push_back (text (example.toStdString()));
    auto* wrapped = new juce::DynamicObject();
    wrapped->setProperty ("song", sv::parseJson (example));
    wrapped->setProperty ("editCounter", 2147483647);
    seeds.push_back (text (juce::JSON::toString (juce::var (wrapped)).toStdString()));
    seeds.push_back (text (hostile::repeated ("[-],", 2000)));
    seeds.push_back (text ("{\"title\": \"\\ud83c\\udfb5\", \"sections\": [[\"a\", 2147483647, 8, 0.5]], \"parts\": []}"));
    return seeds;
}

void readSongText (const Bytes& b)
{
    juce::var parsed;
    if (parse (b.toString(), parsed).failed())
        return;
    bool wrapped = false;
    const auto value = sv::song::file::songValueOf (parsed, wrapped);
    sv::song::Song song;
    if (sv::song::file::readSong (value, song).wasOk())
    {
        sv::song::Song again;
        sv::song::file::readSong (sv::song::file::songToVar (song), again);
        (void) sv::song::songBars (song.sections);
    }
}

std::vector<Bytes> appSeeds()
{
    std::vector<Bytes> seeds;
    seeds.push_back (text ("{\"tracks\": {\"/s/loop.wav\": 3}, \"votes\": {\"/s/a.wav\": [1, -1, 0.5]}}"));
    seeds.push_back (text ("{\"on\": [\"pack a\"], \"off\": [\"pack b\"]}"));
    seeds.push_back (text ("{\"/s/a.wav\": [1, 2, 3, 0.5, 0.25, 7, [0.1, 0.2], [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]]}"));
    seeds.push_back (text ("{\"temperature\": 21.5, \"condition\": \"rain\", \"wind\": 3, \"humidity\": 80}"));
    seeds.push_back (text (hostile::repeated ("[-],", 2000)));
    return seeds;
}

void readAppFiles (const Bytes& b)
{
    if (frameworkOnly)
    {
        juce::var parsed;
        juce::JSON::parse (b.toString(), parsed);
        return;
    }
    const auto file = scratch().getChildFile ("app.json");
    file.replaceWithData (b.getData(), b.getSize());
    sv::song::Taste taste;
    taste.load (file);
    (void) sv::song::SampleFeatures::load (file);
    sv::song::PackSources packs (file);
    packs.load();
    sv::Weather weather;
    (void) sv::readWeatherFile (file, weather);
}

std::vector<Bytes> librarySeeds()
{
    std::vector<Bytes> seeds;
    seeds.push_back (
        text ("[[\"/s/drums/kick.wav\", 1, 2, 0.5, 120.0, 4, \"C\", 0], [\"/s/loops/a.wav\", 2, 0, 1.5, 90.5, 8, \"Am\", 3]]"));
    seeds.push_back (text ("[" + hostile::repeated ("[", 300) + "]"));
    return seeds;
}

void readLibrary (const Bytes& b)
{
    if (frameworkOnly)
    {
        juce::var parsed;
        juce::JSON::parse (b.toString(), parsed);
        return;
    }
    const auto file = scratch().getChildFile ("library-v6.json");
    file.replaceWithData (b.getData(), b.getSize());
    int skipped = 0;
    (void) sv::song::Library::load (file, &skipped);
}

std::map<juce::String, Target> targets()
{
    return {
        { "audio", { false, 6, audioSeeds, readAudio } },
        { "song", { true, 2, songSeeds, readSongText } },
        { "appjson", { true, 4, appSeeds, readAppFiles } },
        { "library", { true, 1, librarySeeds, readLibrary } },
    };
}
} // namespace

int main (int argc, char** argv)
{
    const auto all = targets();
    if (argc < 3 || all.count (argv[1]) == 0)
    {
        std::cerr << "usage: sv_fuzz audio|song|appjson|library INPUTS [SEED_FILE...]\n";
        return 2;
    }
    targetName = argv[1];
    const auto inputs = std::atol (argv[2]);
    const auto& target = all.at (targetName);
    const auto crashFile = juce::File::getCurrentWorkingDirectory().getChildFile ("fuzz-" + targetName + "-crash.bin").getFullPathName();
    std::strncpy (crashPath, crashFile.toRawUTF8(), sizeof (crashPath) - 1);
    std::signal (SIGABRT, keepOnAbort);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback (keepCurrentInput);
#endif

    auto corpus = target.seeds();
    if (frameworkOnly)
        corpus.resize (target.goodSeeds);
    for (int i = 3; i < argc; ++i)
    {
        Bytes seed;
        if (juce::File (juce::String (argv[i])).loadFileAsData (seed) && seed.getSize() > 0)
            corpus.push_back (seed);
    }

    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    double slowest = 0.0;
    // every seed as it is, then the mutations
    for (const auto& seed : corpus)
    {
        current = seed;
        target.run (current);
    }
    Mutator mutator (corpus, target.textual, 20261217);
    for (long i = 0; i < inputs; ++i)
    {
        current = mutator.next();
        const auto start = Clock::now();
        target.run (current);
        const double seconds = std::chrono::duration<double> (Clock::now() - start).count();
        slowest = std::max (slowest, seconds);
        if (seconds > 10.0)
        {
            keepCurrentInput();
            std::cout << targetName << ": input " << i << " took " << seconds << " s (a hang): kept as fuzz-" << targetName
                      << "-crash.bin\n";
            scratch().deleteRecursively();
            return 1;
        }
    }
    scratch().deleteRecursively();
    const double total = std::chrono::duration<double> (Clock::now() - started).count();
    std::cout << targetName << ": " << inputs << " inputs over " << corpus.size() << " seeds in " << total << " s, slowest " << slowest
              << " s\n";
    return 0;
}

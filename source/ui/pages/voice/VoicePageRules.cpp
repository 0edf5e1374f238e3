/*
 * Works out, from plain values, what the "Create with AI" page shows, stores and fetches. Each
 * function takes its input as arguments and the code keeps no state between calls. Song sections
 * become the stretches on offer, and job tags of the form "seconds|text" become entries of a job
 * map that is written to and read back from JSON. That map and the snapshot meet at the job id,
 * which also names the folder of the finished versions. The layout is computed once per size, and
 * the rows below it are then placed from its result.
 */
#include "ui/pages/voice/VoicePageRules.h"

#include "base/JsonText.h"
#include "base/NoteNames.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::voicepage
{
namespace
{
    // Trims each item but keeps the empty ones, so "pop, ,warm" gives three items.
    juce::StringArray styleItems (const juce::String& style)
    {
        juce::StringArray items;
        items.addTokens (style, ",", "");
        items.trim();
        return items;
    }

    // Rounding to the nearest integer, halves to even.
    int roundEven (double v)
    {
        // std::nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2
        // and 3.5 gives 4.
        return (int) std::nearbyint (v);
    }

    // The characters are checked first because getDoubleValue gives 0 for text it can't read,
    // which would pass for a start at zero. The finite test turns away overflow such as "1e999".
    bool isPlainNumber (const juce::String& text)
    {
        const auto t = text.trim();
        return t.isNotEmpty() && t.containsOnly ("0123456789.+-eE") && t.containsAnyOf ("0123456789") && std::isfinite (t.getDoubleValue());
    }
} // namespace

juce::String appendTag (const juce::String& words, const juce::String& tag)
{
    const bool fresh = words.isEmpty() || words.endsWithChar ('\n') || words.endsWithChar ('\r');
    return words + (fresh ? "" : "\n\n") + tag + "\n";
}

// Matching is exact, case included. Removal takes out each copy of the chip, and the list comes
// back tidied: "pop,, warm" with "warm" toggled gives "pop".
juce::String toggleStyle (const juce::String& style, const juce::String& chip)
{
    auto items = styleItems (style);
    items.removeEmptyStrings();
    if (items.contains (chip))
        items.removeString (chip);
    else
        items.add (chip);
    return items.joinIntoString (", ");
}

bool styleHas (const juce::String& style, const juce::String& chip)
{
    return styleItems (style).contains (chip);
}

// Offers runs of one, two and three neighbouring sections, all the single ones first. items and
// choices grow together, so an index is good for both. An unusable tempo, NaN included, gives an
// empty list.
SectionList sectionList (const std::vector<sv::song::Section>& sections, double bpm)
{
    SectionList list;
    if (!(bpm > 0.0) || !std::isfinite (bpm))
        return list;
    bool chorusChosen = false;
    const int total = (int) sections.size();
    for (int n = 1; n <= 3; ++n)
        for (int i = 0; i + n <= total; ++i)
        {
            const auto& first = sections[(size_t) i];
            const auto& last = sections[(size_t) (i + n - 1)];
            // Measured from the first section's start to the last one's end, so bars lying between
            // sections count too.
            const int bars = last.startBar + last.bars - first.startBar;
            // 240 / bpm is the seconds in a bar of four beats: 8 bars at 120 make 16 s. Both
            // limits below are inclusive, so at 120 a run of 2 to 30 bars stays.
            const double seconds = bars * 240.0 / bpm;
            if (seconds < 4.0 || seconds > 60.0)
                continue;
            juce::StringArray names;
            for (int k = i; k < i + n; ++k)
                names.add (juce::String (sections[(size_t) k].name).toUpperCase());
            const auto name = names.joinIntoString (" + ");
            if (n == 1 && !chorusChosen && name.startsWithIgnoreCase ("chorus"))
            {
                // Taken before the item is added, so the size is the index it is about to get. A
                // chorus outside the length limits never reaches this line, which lets a later one
                // be chosen.
                list.chorus = list.items.size();
                chorusChosen = true;
            }
            // Bars count from 0 inside and from 1 on screen: startBar 8 with 8 bars reads "bars 9
            // to 16".
            list.items.add (name + "   (bars " + juce::String (first.startBar + 1) + " to " + juce::String (first.startBar + bars) + ", " +
                            juce::String (juce::roundToInt (seconds)) + " s)");
            list.choices.push_back ({ i, n, first.startBar * 240.0 / bpm, seconds, name });
        }
    return list;
}

// A major key is named by its relative minor, nine semitones above: key 0 asks for note 9. The sum
// is passed on unwrapped.
juce::String keyName (int key, bool minor)
{
    return sv::noteNameOf (minor ? key : key + 9);
}

juce::String keyLine (bool songOpen, int key, bool minor)
{
    if (!songOpen)
        return "WRITE A SONG FIRST";
    auto line = keyName (key, minor) + " MINOR";
    if (!minor)
        line << " (SAME NOTES AS " << sv::noteNameOf (key) << " MAJOR)";
    return line;
}

juce::String tempoLine (double bpm)
{
    return juce::String (juce::roundToInt (bpm)) + " BPM";
}

bool isJobId (const juce::String& id)
{
    return id.length() == 12 && id.containsOnly ("0123456789abcdef");
}

// Splits at the first bar only, so further bars stay in the text: "12.5|a|b" gives 12.5 and "a|b".
std::pair<double, juce::String> readTag (const juce::String& tag)
{
    const int bar = tag.indexOfChar ('|');
    if (bar < 0)
        return { tag.getDoubleValue(), {} };
    return { tag.substring (0, bar).getDoubleValue(), tag.substring (bar + 1) };
}

// A tag whose first part isn't a number yields nothing; otherwise the start is held in range, so
// "-3|x" becomes 0 and "x".
std::optional<std::pair<double, juce::String>> pageJob (const juce::String& tag)
{
    const int bar = tag.indexOfChar ('|');
    if (!isPlainNumber (bar < 0 ? tag : tag.substring (0, bar)))
        return std::nullopt;
    auto job = readTag (tag);
    job.first = std::clamp (job.first, 0.0, longestStart);
    return job;
}

// Expects an object such as {"0123456789ab": [12.5, "x"]}. An entry that doesn't fit is skipped on
// its own and the rest are kept.
Jobs readJobs (const juce::String& text)
{
    Jobs jobs;
    const auto root = sv::parseJson (text);
    auto* object = root.getDynamicObject();
    if (object == nullptr || root.isArray())
        return jobs;
    for (const auto& entry : object->getProperties())
    {
        const auto id = entry.name.toString();
        const auto* value = entry.value.getArray();
        if (!isJobId (id) || value == nullptr || value->size() < 2)
            continue;
        const double start = (double) (*value)[0];
        // Tested before the clamp because std::clamp doesn't bound a NaN.
        if (!std::isfinite (start))
            continue;
        jobs[id] = { std::clamp (start, 0.0, longestStart), (*value)[1].toString() };
    }
    return jobs;
}

juce::var jobsJson (const Jobs& jobs)
{
    // The returned var holds a reference to the object, which is freed with the last var that
    // does.
    auto* object = new juce::DynamicObject();
    for (const auto& [id, job] : jobs)
        object->setProperty (id, juce::Array<juce::var>{ job.first, job.second });
    return juce::var (object);
}

// Known ids keep their entry even when the tag differs. The result is true only if the map grew.
bool addTaggedJobs (Jobs& jobs, const std::map<juce::String, juce::String>& tags)
{
    bool added = false;
    for (const auto& [id, tag] : tags)
        if (jobs.count (id) == 0)
            if (const auto job = pageJob (tag))
            {
                jobs[id] = *job;
                added = true;
            }
    return added;
}

// Looks at the first job only and skips keys found in either set. It marks nothing itself: until
// the caller records the key, the next call lists the version again.
std::vector<Fetch> versionsToFetch (const sv::voice::Snapshot& snapshot, const std::set<juce::String>& fetched)
{
    std::vector<Fetch> out;
    if (snapshot.jobs.empty())
        return out;
    const auto& job = snapshot.jobs.front();
    for (const auto& result : job.results)
    {
        const auto key = job.id + "/" + juce::String (result.n);
        if (fetched.count (key) == 0 && snapshot.fetched.count (key) == 0)
            out.push_back ({ job.id, result.n, key });
    }
    return out;
}

juce::File versionFile (const juce::File& songFolder, const juce::String& job, int version)
{
    return songFolder.getChildFile ("voice").getChildFile (job).getChildFile ("vocal_" + juce::String (version) + ".wav");
}

Layout layout (int width, int height, int tagCount, const std::vector<int>& styleTextWidths, bool stopShown)
{
    using R = juce::Rectangle<int>;
    Layout l;
    const double W = width, H = height;
    // A width of 1000 gives a left column of 434 from x 18, and a right one of 480 from x 502. An
    // odd pixel goes to rest, so half and rest always add up to rightWidth.
    l.left = roundEven (std::max (0.47 * W - 36.0, 0.0));
    l.rightX = roundEven (0.47 * W + 32.0);
    l.rightWidth = roundEven (std::max (W - (0.47 * W + 14.0) - 36.0, 0.0));
    l.half = l.rightWidth / 2;
    l.rest = l.rightWidth - l.half;
    const int L = l.left, xR = l.rightX, wR = l.rightWidth, half = l.half, rest = l.rest;

    // Left column: the words over their tag row, the style at the bottom with its chips under it.
    l.who = R (L - 282, 12, 300, 26);
    // As the page gets lower the words box shrinks first, then the gap, the tag chips and the
    // header. Height 700 gives A 472 and a words box of 388; height 300 gives A 72, no words box
    // and a gap of 18.
    const int A = roundEven (std::max (H - 228.0, 0.0));
    const int header = std::min (A, 24);
    const int A1 = A - header;
    const int chipHeight = std::min (A1, 30);
    const int A2 = A1 - chipHeight;
    const int gap = std::min (A2, 30);
    l.words = R (18, 16 + header, L, A2 - gap);
    for (int i = 0, x = 18, left = L; i < tagCount; ++i)
    {
        // Chips that run out of room are narrowed, then get zero width, but keep their entry so
        // indexes still match. With L 434 the fifth is 74 wide and the sixth 0.
        const int w = std::max (0, std::min (84, left));
        l.tagChips.push_back (R (x, 16 + header + A2, w, chipHeight));
        x += w + 6;
        left -= w + 6;
    }
    l.style = R (18, height - 144, L, 40);
    const int styleBottom = height - 16; // the 88 px under the style box
    for (int i = 0, x = 18, y = height - 94; i < (int) styleTextWidths.size(); ++i)
    {
        const int want = styleTextWidths[(size_t) i] + 28;
        // The x > 18 test keeps a chip wider than the column on its row, cut to L, instead of
        // leaving an empty row above it. Three rows get heights 28, 28 and 10; later ones get 0.
        if (want > L - (x - 18) && x > 18)
        {
            x = 18;
            y += 28 + 6;
        }
        const int w = std::max (0, std::min (want, L - (x - 18)));
        l.styleChips.push_back (R (x, y, w, std::clamp (styleBottom - y, 0, 28)));
        x += w + 6;
    }

    // Right column: section, voice and add; the mode's rows with the knobs; the toggles; create.
    const int w1 = std::max (0, std::min (wR, half - 5));
    l.section = R (xR, 40, w1, 36);
    const int left = std::max (0, wR - w1 - 10);
    // The add button takes its 64 px first and the voice box gets what remains: of 235 px, 165
    // after the gap of 6.
    const int addWidth = std::min (left, 64);
    l.addVoice = R (xR + wR - addWidth, 40, addWidth, 36);
    l.voice = R (xR + w1 + 10, 40, std::max (0, left - addWidth - 6), 36);
    const auto both = l.voice.isEmpty() ? l.addVoice : (l.addVoice.isEmpty() ? l.voice : l.voice.getUnion (l.addVoice));
    l.voiceChip = R (both.getX(), both.getY() - 4, both.getWidth(), 44);

    // The recording buttons and the takes and versions choices overlap on the rows at 106 and 148,
    // so only one set can be visible at a time.
    const int r = std::max (0, std::min (half, half / 2 - 3));
    const int recordGap = std::min (half - r, 6);
    l.record = R (xR, 106, r, 30);
    l.useRecording = R (xR + r + recordGap, 106, half - r - recordGap, 30);
    const int hearWidth = std::min (half, 70);
    l.hear = R (xR + half - hearWidth, 148, hearWidth, 30);
    const int beforeHear = half - hearWidth;
    const int editRoom = beforeHear - std::min (beforeHear, 6);
    const int editWidth = std::min (150, editRoom);
    l.editTake = R (xR + editRoom - editWidth, 148, editWidth, 30);
    l.takes = R (xR + 70, 106, std::max (half - 70, 0), 30);
    l.versions = R (xR + 70, 148, std::max (half - 70, 0), 30);
    const int knobGap = std::min (rest, 10);
    const int knobs = rest - knobGap;
    l.tuning = R (xR + half + knobGap, 106, knobs / 2, 92);
    l.runs = R (xR + half + knobGap + knobs / 2, 106, knobs - knobs / 2, 92);
    l.noise = R (xR, 200, wR, 26);
    l.consent = R (xR, 226, wR, 26);
    const int stopWidth = std::min (wR, 90);
    l.stop = R (xR + wR - stopWidth, 260, stopWidth, 40);
    // Stop's width stays reserved while it is hidden; only the 8 px gap comes and goes, so at 480
    // wide Create is 390 or 382.
    int createWidth = wR - stopWidth;
    if (stopShown)
        createWidth -= std::min (createWidth, 8);
    l.create = R (xR, 260, createWidth, 40);

    // The space above the rows grows with the height up to 508: height 400 gives 384, and from 508
    // on it stays 492.
    const int R0 = std::max (height - 368, 0);
    l.rowsTop = 352 + std::min (R0, 24) + std::min (R0 - std::min (R0, 24), 116);
    return l;
}

juce::Rectangle<int> rowBounds (const Layout& l, int row)
{
    return { l.rightX, roundEven (l.rowsTop + 52.0 * row), l.rightWidth, 47 };
}

// The start in seconds becomes leading silence at 48 kHz: 12.5 s is 600000 samples.
std::shared_ptr<juce::AudioBuffer<float>> hearingBuffer (const juce::AudioBuffer<float>& take, double rate, double start)
{
    return onSongTime (take, rate, (int) std::floor (std::clamp (start, 0.0, longestStart) * 48000.0));
}

// Returns a stereo 48 kHz buffer with the take after the given silence, or null for a bad rate, no
// channels or negative silence, so callers must check.
std::shared_ptr<juce::AudioBuffer<float>> onSongTime (const juce::AudioBuffer<float>& take, double rate, int silence)
{
    if (!(rate > 0.0) || !std::isfinite (rate) || take.getNumChannels() < 1 || silence < 0)
        return nullptr;
    // Input samples used per output sample: 0.91875 for 44.1 kHz, where 44100 samples become
    // 48000.
    const double ratio = rate / 48000.0;
    const int samples = take.getNumSamples();
    const int out = (int) std::floor (samples * 48000.0 / rate); // samples / (rate / 48000), kept exact
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, silence + out);
    buffer->clear();
    for (int ch = 0; ch < 2; ++ch)
    {
        // The interpolator lags its input by two samples and reads a few past the last it needs: it
        // starts two samples in, on a padded copy, so the take lands on its section's first sample.
        std::vector<float> source ((size_t) samples + 8, 0.0f);
        // A mono take is copied to both sides; channels past the second are dropped.
        std::copy_n (take.getReadPointer (std::min (ch, take.getNumChannels() - 1)), samples, source.begin());
        // Made anew for each channel because it remembers earlier samples, which would otherwise
        // leak from left into right.
        juce::LagrangeInterpolator resampler;
        resampler.process (ratio, source.data() + 2, buffer->getWritePointer (ch, silence), out);
    }
    return buffer;
}
} // namespace sv::ui::voicepage

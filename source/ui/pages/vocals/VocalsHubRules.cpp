/*
 * Works out the hub's texts, geometry and waveform data as plain values, which the component then
 * draws or applies as bounds. For a waveform, readEnvelope reduces a file to a fixed number of
 * peaks, laneOf finds the room in a row and laneBars fits the peaks to that width. The site
 * functions build on one another, from host to origin to the helper's page. No state is kept
 * between calls.
 */
#include "ui/pages/vocals/VocalsHubRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::hub
{
namespace
{
    const char* const builtInSite = "https://brakkensol.com"; // when the build names no site
    const char* const everythingElse = "Everything else in Brakkensol works without it.";
    const char* const needsAppleSilicon = "The voice helper needs a Mac with Apple Silicon (M1 or later).";
    const char* const notWindows = "The voice helper is for Macs with Apple Silicon only (not Windows).";
} // namespace

HelperBox helperBox (Platform platform, bool installed, const juce::String& host)
{
    HelperBox box{ "This needs Brakkensol Voice", {}, {} };
    switch (platform)
    {
        case Platform::appleSiliconMac:
            if (installed)
            {
                box.message =
                    "Draw & sing and Create with AI sing with Brakkensol Voice, which is on this Mac but isn't open. Open it, and "
                    "this page connects to it by itself.";
                box.buttons = { "Open Brakkensol Voice", "Cancel" };
            }
            else
            {
                box.message = "Draw & sing and Create with AI sing your words with Brakkensol Voice: a separate app that runs the singing "
                              "on your own Mac (Apple Silicon, M1 or later). Get it at " +
                              host + ", open it once, and this page finds it by itself.";
                box.buttons = { "Get Brakkensol Voice", "Cancel" };
            }
            break;
        case Platform::windows:
            box.message = juce::String (notWindows) + "\n\n" + everythingElse;
            box.buttons = { "OK" };
            break;
        case Platform::intelMac:
        case Platform::linuxMachine:
            box.message = juce::String (needsAppleSilicon) + "\n\n" + everythingElse;
            box.buttons = { "OK" };
            break;
    }
    return box;
}

juce::String helperCardText (Platform platform, bool installed)
{
    switch (platform)
    {
        case Platform::appleSiliconMac:
            return installed ? "Brakkensol Voice is on this Mac but isn't open. Open it to sing with Draw & sing and Create with AI."
                             : "Draw & sing and Create with AI need Brakkensol Voice, a separate app that sings on your Mac.";
        case Platform::windows:
            return juce::String (notWindows) + " Everything else works without it.";
        case Platform::intelMac:
        case Platform::linuxMachine:
            break;
    }
    return juce::String (needsAppleSilicon) + " Everything else works without it.";
}

juce::String siteAddress (const juce::String& configured)
{
    return configured.trim().isEmpty() ? juce::String (builtInSite) : configured.trim();
}

juce::String siteHost (const juce::String& address)
{
    // Without "://" the whole text is taken as host and path. A port stays: "host:8080/a?b" gives
    // "host:8080".
    auto rest = address.contains ("://") ? address.fromFirstOccurrenceOf ("://", false, false) : address;
    return rest.upToFirstOccurrenceOf ("/", false, false)
        .upToFirstOccurrenceOf ("?", false, false)
        .upToFirstOccurrenceOf ("#", false, false);
}

juce::String siteOrigin (const juce::String& address)
{
    // An address without a scheme gets https.
    const auto scheme = address.contains ("://") ? address.upToFirstOccurrenceOf ("://", false, false) : juce::String ("https");
    return scheme + "://" + siteHost (address);
}

juce::String helperPageOf (const juce::String& address)
{
    return siteOrigin (address) + "/voices#helper";
}

juce::String pillText (int rows)
{
    return (juce::String (rows) + (rows == 1 ? " vocal" : " vocals")).toUpperCase();
}

Layout layout (int w, int h, const std::vector<RowShape>& shapes, int tileCount)
{
    Layout out;
    // The height left below y, never negative. Rows and tiles are cut to it, so they shrink to
    // nothing at the bottom edge instead of running past it.
    const auto left = [h] (int y) { return std::max (0, h - y); };

    // Rows down the list card, each with its buttons in a 226-pixel column on two lines.
    int y = 18 + std::min (64, std::max (0, h - 36));
    // At 1200 by 300 the first row starts at 82 and the second at 184, both 92 high; the third
    // starts at 286 with 14 left, and later ones get 0. Those are still added, so the indices keep
    // matching shapes.
    for (const auto& shape : shapes)
    {
        const int rowHeight = std::min (92, left (y));
        const juce::Rectangle<int> row (22, y, std::max (0, w - 444), rowHeight);
        y += rowHeight + std::min (10, left (y + rowHeight));
        out.rows.push_back (row);

        const int o = std::max (0, rowHeight - 24);
        const juce::Rectangle<int> lines[] = {
            { row.getRight() - 238, row.getY() + 14, 226, (o > 9 ? o / 2 : 4) - 4 },
            { row.getRight() - 238, row.getY() + 14 + o / 2, 226, std::max (0, o - o / 2 - 4) },
        };
        int used[] = { 0, 0 };
        std::array<juce::Rectangle<int>, rowButtonCount> buttons{};
        int placed = 0;
        for (int b = 0; b < rowButtonCount; ++b)
        {
            // A button the row lacks keeps its empty rectangle and takes no place, so the next one
            // moves up.
            if ((b == tuneButton && !shape.tune) || (b == padsButton && !shape.pads))
                continue;
            const int line = placed++ < 2 ? 0 : 1;
            const int room = 226 - used[line];
            // Two buttons fill a line exactly: 110 + 6 + 110 = 226. The gap is also cut to the
            // room left, so used never passes 226.
            const int width = std::min (110, room);
            buttons[(size_t) b] = { lines[line].getX() + used[line], lines[line].getY(), width, lines[line].getHeight() };
            used[line] += width + std::min (6, room - width);
        }
        out.buttons.push_back (buttons);
    }

    out.chip = { w - 366, 50, 346, 60 };
    out.getButton = { w - 366, 80, 200, 32 };
    out.openButton = { w - 366, 80, 210, 32 };

    // Tiles down the "ADD A VOCAL" card: 44 to 64 high; those that don't fit get what is left.
    const int count = std::max (1, tileCount);
    const int e = std::max (0, h - 172);
    const int top = std::min (28, e);
    // The gaps between tiles, 8 * (count - 1), come off before dividing. Four tiles at a height of
    // 420 get (248 - 28 - 24) / 4 = 49. At 350 the result is 31, which becomes 44, and the fourth
    // tile is cut to the last 10 pixels.
    int tileHeight = std::min (64, (e - top - 8 * count + 8) / count);
    if (tileHeight < 45)
        tileHeight = 44;
    y = 156 + top;
    for (int i = 0; i < tileCount; ++i)
    {
        const int height = std::min (tileHeight, left (y));
        out.tiles.push_back ({ w - 366, y, 346, height });
        y += height + std::min (8, left (y + height));
    }
    return out;
}

juce::Rectangle<int> laneOf (juce::Rectangle<int> row)
{
    // A row at x 22, 756 wide and 92 high, has its text end at 376 and its lane end at 502, so the
    // lane is 126 wide.
    const int textEnd = row.getX() + 12 + std::max (0, row.getHeight() - 24) + 14 + 260;
    const int laneEnd = row.getRight() - (262 + 14);
    if (laneEnd - textEnd <= 40)
        return {};
    return { textEnd, row.getCentreY() - 9, laneEnd - textEnd, 18 };
}

std::vector<float> laneBars (const std::vector<float>& envelope, int laneWidth)
{
    const float most = envelope.empty() ? 0.0f : *std::max_element (envelope.begin(), envelope.end());
    // Written as a negation so that a NaN peak is refused too. A lane under 3 pixels has no column
    // between its edges.
    if (!(most > 0.0f) || laneWidth < 3)
        return {};
    std::vector<float> bars;
    bars.reserve ((size_t) laneWidth - 2);
    const int last = (int) envelope.size() - 1;
    for (int x = 1; x < laneWidth - 1; ++x)
    {
        // Each column takes the one value at its share of the envelope: column 63 of 126 reads bin
        // 450 of 900.
        const int at = std::min (last, (int) ((double) x / laneWidth * (double) envelope.size()));
        // Scaled to the file's own loudest value, which gets 7, so quiet and loud files fill the
        // lane alike. The floor of 0.4 keeps a thin line through silence.
        bars.push_back (std::max (0.4f, 7.0f * envelope[(size_t) at] / most));
    }
    return bars;
}

std::vector<float> readEnvelope (juce::AudioFormatReader& reader)
{
    std::vector<float> envelope ((size_t) envelopeBins, 0.0f);
    const auto length = reader.lengthInSamples;
    const int channels = (int) reader.numChannels;
    // All zeros here, for which laneBars returns no bars.
    if (length <= 0 || channels <= 0)
        return envelope;
    // A file of 9,000,000 samples gets 10,000 per bin. One of 500 samples gets 1 per bin, so bins
    // 500 and up stay 0.
    const juce::int64 binLength = std::max<juce::int64> (1, length / envelopeBins >= 2 ? length / envelopeBins : 1);
    const int readLength = (int) std::min<juce::int64> (binLength, mostPerBin);
    juce::AudioBuffer<float> buffer (channels, readLength);
    for (int i = 0; i < envelopeBins; ++i)
    {
        // Widened before multiplying, since a long file's sample position can pass the range of
        // int.
        const auto start = (juce::int64) i * binLength;
        const int count = (int) std::min<juce::int64> (readLength, length - start);
        if (count <= 0)
            break;
        // A failed read ends the loop but keeps the peaks found so far; the remaining bins stay 0.
        if (!reader.read (&buffer, 0, count, start, true, true))
            break;
        float most = 0.0f;
        for (int c = 0; c < channels; ++c)
            most = std::max (most, buffer.getMagnitude (c, 0, count));
        envelope[(size_t) i] = most;
    }
    return envelope;
}

juce::String waveKey (const juce::File& file)
{
    const auto modified = file.getLastModificationTime().toMilliseconds();
    // Writing a file again at the same path gives a new key once its modification time differs,
    // which is how drawnKey notices it.
    return file.getFullPathName() + "|" + juce::String (file.exists() ? modified : 0);
}
} // namespace sv::ui::hub

/*
 * Decides what the pointer, keys and menu choices mean on the grains page and edits the settings
 * to match. geometry turns the page size and chop count into a layout; pointerAt and pressAt test
 * a point against it, and the trim and position drags take a fraction such as fractionAt returns.
 * Trims are read through trimsOf, so stored values out of range are corrected at each use.
 * Settings, clipboard and selected cell belong to the caller. The last functions choose a run of
 * bars, name it and build the menus.
 */
#include "ui/pages/grains/GrainsInputRules.h"

#include <cmath>

namespace sv::ui::grains
{
namespace
{
    constexpr float displayTop = 56.0f;
    constexpr float displayMargin = 300.0f; // the panels right of the display
    constexpr float trimGrab = 7.0f, trimHover = 6.0f;
    constexpr float dotReach = 4.0f;
    constexpr float trimGap = 0.01f;
    constexpr float lastPosition = 0.999f; // the chop under the right edge, not the next one

    bool inBand (const Geometry& g, float x, float y, float top, float bottom)
    {
        return y >= top && y < bottom && x >= Geometry::stripX && x < Geometry::stripX + g.stripWidth;
    }

    int clampedCell (int cell)
    {
        return juce::jlimit (0, sv::grains::maxChops - 1, cell);
    }
} // namespace

juce::Rectangle<float> Geometry::display() const
{
    return { 0.0f, displayTop, width - displayMargin, displayHeight };
}

juce::Rectangle<float> Geometry::cell (int i) const
{
    return { (float) i * (cellWidth + cellGap), displayHeight + 114.0f, cellWidth, 58.0f };
}

juce::Rectangle<float> Geometry::cellRow() const
{
    return { 0.0f, displayHeight + 114.0f, width - displayMargin, 58.0f };
}

// The gaps between cells belong to none: on a page 1000 wide with 8 chops, x = 84 lies between
// 80.5 and 88.5 and gives -1.
int Geometry::cellAt (float x, float y) const
{
    for (int i = 0; i < chops; ++i)
        if (cell (i).contains (x, y))
            return i;
    return -1;
}

float Geometry::fractionAt (float x) const
{
    if (stripWidth <= 0.0f)
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (x - stripX) / stripWidth);
}

bool Geometry::inHoverBand (float x, float y) const
{
    return inBand (*this, x, y, 96.0f, displayHeight + 42.0f);
}

bool Geometry::inPressBand (float x, float y) const
{
    return inBand (*this, x, y, 94.0f, displayHeight + 44.0f);
}

int chopCount (const sv::grains::Settings& settings)
{
    // Any stored count but 16 reads as 8; geometry applies the same rule, and the two must agree
    // for cells and chops to match.
    return settings.chops == 16 ? 16 : 8;
}

Geometry geometry (int w, int h, int chops)
{
    Geometry g;
    g.width = (float) w;
    g.height = (float) h;
    // 40 % of the height, at least 160: 800 gives 320, 300 gives 160. tickRegions repeats this
    // formula, so change both.
    g.displayHeight = juce::jmax (0.4f * (float) h, 160.0f);
    g.stripWidth = juce::jmax ((float) w - 336.0f, 0.0f);
    g.chops = chops == 16 ? 16 : 8;
    g.cellGap = g.chops == 8 ? 8.0f : 5.0f;
    // The gaps come off before dividing, so the last cell ends at the display's edge: 1000 wide
    // with 8 chops is (700 - 56) / 8 = 80.5.
    g.cellWidth = (((float) w - displayMargin) - (float) (g.chops - 1) * g.cellGap) / (float) g.chops;
    return g;
}

Trims trimsOf (const sv::grains::Settings& settings)
{
    const auto finite = [] (float v, float fallback) { return std::isfinite (v) ? v : fallback; };
    Trims t;
    t.start = juce::jlimit (0.0f, 1.0f - trimGap, finite (settings.trimStart, 0.0f));
    // The start is settled first and stops at 0.99, which leaves room for the end: stored 0.9 and
    // 0.5 become 0.9 and 0.91.
    t.end = juce::jlimit (t.start + trimGap, 1.0f, finite (settings.trimEnd, 1.0f));
    return t;
}

Pointer pointerAt (const Geometry& g, const sv::grains::Settings& settings, bool soundLoaded, float x, float y)
{
    if (soundLoaded && g.inHoverBand (x, y))
    {
        const auto t = trimsOf (settings);
        if (std::abs (x - g.stripXOf (t.start)) < trimHover || std::abs (x - g.stripXOf (t.end)) < trimHover)
            return Pointer::resize;
        return Pointer::text;
    }
    if (g.cellAt (x, y) >= 0)
        return settings.mode == sv::grains::modeStep ? Pointer::hand : Pointer::normal;
    return Pointer::normal;
}

Press pressAt (const Geometry& g, const std::array<juce::Rectangle<float>, 6>& dots, const sv::grains::Settings& settings, bool soundLoaded,
               float x, float y)
{
    // The dots are tested before everything else, so one that overlaps another target wins.
    for (int k = 0; k < (int) dots.size(); ++k)
        if (dots[(size_t) k].expanded (dotReach).contains (x, y))
            return { PressKind::linkDot, k };
    if (const int cell = g.cellAt (x, y); cell >= 0)
        return { PressKind::cell, cell };
    if (soundLoaded && g.inPressBand (x, y))
    {
        const auto t = trimsOf (settings);
        // The start wins where both reach: at the smallest gap on a strip 500 wide the two stand 5
        // pixels apart.
        if (std::abs (x - g.stripXOf (t.start)) < trimGrab)
            return { PressKind::trimStart, -1 };
        if (std::abs (x - g.stripXOf (t.end)) < trimGrab)
            return { PressKind::trimEnd, -1 };
        return { PressKind::position, -1 };
    }
    return {};
}

void toggleLink (sv::grains::Settings& settings, int knob)
{
    if (knob < 0 || knob >= sv::grains::numKnobs)
        return;
    const auto k = (size_t) knob;
    // On unlinking, every chop's row takes the shared value, so each goes on from what the linked
    // knob showed. Linking leaves the rows as they are.
    if (settings.link[k])
        for (auto& row : settings.chop)
            row[k] = settings.knob[k];
    settings.link[k] = !settings.link[k];
}

void dragTrimStart (sv::grains::Settings& settings, float f)
{
    settings.trimStart = juce::jmin (f, trimsOf (settings).end - trimGap);
}

void dragTrimEnd (sv::grains::Settings& settings, float f)
{
    settings.trimEnd = juce::jmax (f, trimsOf (settings).start + trimGap);
}

void dragPosition (sv::grains::Settings& settings, float f, int& selectedCell)
{
    constexpr auto k = (size_t) sv::grains::knobPosition;
    const auto t = trimsOf (settings);
    const float p = juce::jlimit (0.0f, 1.0f, (f - t.start) / juce::jmax (t.end - t.start, 0.0001f));
    const auto setAll = [&] (float v)
    {
        settings.knob[k] = v;
        for (auto& row : settings.chop)
            row[k] = v;
    };
    if (settings.mode == sv::grains::modeHold)
    {
        setAll (p);
        return;
    }
    const int n = chopCount (settings);
    // With full trims and 8 chops, f = 0.33 gives v = 2.64: chop 2 at 0.64. f = 1 gives v = 8,
    // held to chop 7 at 0.999.
    const float v = p * (float) n;
    const int o = juce::jlimit (0, n - 1, (int) v);
    selectedCell = o;
    const float q = juce::jlimit (0.0f, lastPosition, v - (float) o);
    if (settings.link[k])
        setAll (q);
    else
        settings.chop[(size_t) o][k] = q;
}

int chopAfterDrag (int startChop, float dx, float cellWidth, int chops)
{
    // A cell 80.5 wide steps every 48.3 pixels, so dx = 100 moves 2 chops. The 8 keeps the divisor
    // above 0 on narrow pages.
    const float step = juce::jmax (0.6f * cellWidth, 8.0f);
    const int steps = (int) std::nearbyint (dx / step); // halves to even
    return juce::jlimit (0, juce::jmax (chops, 1) - 1, startChop + steps);
}

int keyNote (juce::juce_wchar key)
{
    const auto lower = juce::CharacterFunctions::toLowerCase (key);
    for (size_t i = 0; i < noteKeys.size(); ++i)
        if (lower == (juce::juce_wchar) noteKeys[i])
            return firstKeyNote + (int) i;
    return -1;
}

juce::String noteName (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int n = juce::jmax (note, 0);
    // 60 gives C3. Negative notes are raised to 0 because a negative remainder would index before
    // the table.
    return juce::String (names[n % 12]) + juce::String (n / 12 - 2);
}

int menuSourceCell (const sv::grains::Settings& settings, int cell)
{
    if (settings.mode == sv::grains::modeKeys)
        return clampedCell (cell);
    // The inner clamp guards the array index, the outer one the stored chop, which runCellMenu
    // then uses as a row of settings.chop.
    return clampedCell (settings.cellChop[(size_t) clampedCell (cell)]);
}

bool menuChanges (int result)
{
    // copyToAll counts as a change since it writes the settings; the other copies touch just the
    // clipboard.
    return result == paste || result == copyToAll || result == switchStep;
}

void runCellMenu (sv::grains::Settings& settings, Clipboard& clipboard, int cell, int result)
{
    const int s = menuSourceCell (settings, cell);
    const auto source = (size_t) s;
    // Relies on the clipboard copies being consecutive results, from copyEverything to copyGrain,
    // with copyToAll outside them.
    if (result >= copyEverything && result <= copyGrain)
    {
        // Every knob's value is stored whichever copy was chosen; pastes marks the ones a later
        // paste writes.
        for (size_t k = 0; k < (size_t) sv::grains::numKnobs; ++k)
            clipboard.values[k] = settings.link[k] ? settings.knob[k] : settings.chop[source][k];
        clipboard.holds = true;
        clipboard.pastes.fill (result == copyEverything);
        if (result == copySpace)
            clipboard.pastes[(size_t) sv::grains::knobSpace] = true;
        if (result == copyChaos)
            clipboard.pastes[(size_t) sv::grains::knobChaos] = true;
        if (result == copyPosition)
            clipboard.pastes[(size_t) sv::grains::knobPosition] = true;
        if (result == copyGrain)
            clipboard.pastes[(size_t) sv::grains::knobGrains] = clipboard.pastes[(size_t) sv::grains::knobLength] = true;
        return;
    }
    switch (result)
    {
        case paste:
            if (!clipboard.holds)
                return;
            for (size_t k = 0; k < (size_t) sv::grains::numKnobs; ++k)
                if (clipboard.pastes[k])
                {
                    // A linked knob is read from its shared value, which would hide the pasted
                    // one.
                    settings.link[k] = false;
                    settings.chop[source][k] = clipboard.values[k];
                }
            return;
        case copyToAll:
            for (size_t k = 0; k < (size_t) sv::grains::numKnobs; ++k)
            {
                const float v = settings.link[k] ? settings.knob[k] : settings.chop[source][k];
                // Knob and rows end up equal, so the link can stay as it is.
                settings.knob[k] = v;
                for (auto& row : settings.chop)
                    row[k] = v;
            }
            return;
        case switchStep:
        {
            // On or off belongs to the cell itself, not to the chop it plays.
            const auto i = (size_t) clampedCell (cell);
            settings.cellOn[i] = !settings.cellOn[i];
            return;
        }
        default:
            return;
    }
}

bool isSoundPath (const juce::String& path)
{
    return juce::File::createFileWithoutCheckingPath (path).hasFileExtension ("wav;aif;aiff;flac;mp3;ogg");
}

std::optional<juce::String> firstSoundPath (const juce::StringArray& paths)
{
    for (const auto& path : paths)
        if (isSoundPath (path))
            return path;
    return std::nullopt;
}

bool messageExpired (const juce::String& message, juce::uint32 setAt, juce::uint32 now)
{
    // Unsigned subtraction survives the counter's wrap: set at 0xFFFFFF00 and seen at 0x100, the
    // age is 512.
    return message.isNotEmpty() && now - setAt > messageLifeMs;
}

std::array<juce::Rectangle<int>, 3> tickRegions (int w, int h, const juce::Rectangle<int>& outputDial)
{
    const float p = juce::jmax (0.4f * (float) h, 160.0f);
    const juce::Rectangle<int> page (0, 0, w, h);
    const juce::Rectangle<int> display (0, 56, juce::roundToInt ((float) w - displayMargin), juce::roundToInt (p));
    const auto cells = juce::Rectangle<float> (-2.0f, p + 112.0f, (float) w - displayMargin + 4.0f, 62.0f).getSmallestIntegerContainer();
    return { display.getIntersection (page), cells.getIntersection (page), outputDial.expanded (40, 0).getIntersection (page) };
}

std::optional<BarRun> chooseRun (const std::vector<float>& levels)
{
    float loudest = 0.0f;
    for (const auto level : levels)
        loudest = juce::jmax (loudest, level);
    // An empty or silent list ends here, so the skip below stops at the loudest bar at the latest.
    if (!(loudest > 0.0f))
        return std::nullopt;

    BarRun run;
    while (run.first < (int) levels.size() && levels[(size_t) run.first] < 0.15f * loudest)
        ++run.first;
    int count = 0;
    // Starting takes 15 % of the loudest bar, going on just 8 %, so a quieter bar inside doesn't
    // cut the run: 1.0, 0.5, 0.09, 0.05 counts 3.
    for (int b = run.first; b < (int) levels.size() && count < 8 && levels[(size_t) b] >= 0.08f * loudest; ++b)
        ++count;
    // A stretch is 1, 2, 3, 4 or 8 bars: 5 to 7 loud bars give 4.
    run.bars = count == 8 ? 8 : juce::jmin (count, 4);
    return run;
}

double tempoOr120 (double tempo)
{
    return tempo > 0.0 && std::isfinite (tempo) ? tempo : 120.0;
}

int samplesPerBar (double sampleRate, double tempo)
{
    // Four beats to the bar: 44100 Hz at 120 gives 88200.
    return (int) (sampleRate * 4.0 * 60.0 / tempoOr120 (tempo));
}

juce::String takenName (const juce::String& trackName, const BarRun& run)
{
    // first counts from 0: first = 4 with 4 bars reads 5-8.
    return trackName + " (bars " + juce::String (run.first + 1) + "-" + juce::String (run.first + run.bars) + ")";
}
std::vector<MenuItem> songMenuItems (bool hasSong, const std::vector<sv::song::TrackInfo>& tracks)
{
    std::vector<MenuItem> items;
    if (!hasSong)
        items.push_back ({ -1, "Write a song first: then its tracks are here", false });
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const auto& file = tracks[i].file;
        const bool exists = file.isNotEmpty() && juce::File::isAbsolutePath (file) && juce::File (file).existsAsFile();
        // A track whose file is missing stays in the list, so an id minus 1 is still the track's
        // index.
        items.push_back ({ (int) i + 1, tracks[i].name, exists });
    }
    return items;
}

std::vector<MenuItem> libraryMenuItems (const juce::StringArray& results)
{
    std::vector<MenuItem> items;
    if (results.isEmpty())
        items.push_back ({ -1, "nothing in your library has that in its name", false });
    // Ids start at 1 here too, which leaves 0 for a menu closed without a choice.
    for (int i = 0; i < results.size(); ++i)
        items.push_back ({ i + 1, juce::File::createFileWithoutCheckingPath (results[i]).getFileNameWithoutExtension(), true });
    return items;
}
} // namespace sv::ui::grains

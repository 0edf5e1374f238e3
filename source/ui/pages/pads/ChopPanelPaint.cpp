// The chop pads panel's painting: the frame with its help column, the waveform well with the chops'
// overlays, numbers and peaks (made once per width), its help line, and the 16 pads or their empty slots.

#include "ui/pages/pads/ChopPanel.h"

#include "base/NoteNames.h"

#include <algorithm>
#include <cmath>

namespace pads = sv::ui::pads;

namespace
{
constexpr float waveHeight = pads::waveHeight;
constexpr juce::uint32 flashMs = 260; // a hit chop lights up on the waveform this long

// The list is built on the first call and kept for the program's life, so each repaint hands
// paintFrame a reference instead of building the strings again.
const std::vector<pads::PadPanel::Help>& helpSections()
{
    static const std::vector<pads::PadPanel::Help> sections{
        { "PLAY", "Click a pad, tap its key, or use a MIDI controller (C1 is pad 1).", 34 },
        { "RECORD", "Record, then Play, and jam with the song. When you stop, your take replaces those bars. Undo brings them back.", 52 },
        { "EDIT", "Drag a chop's edges on the waveform. Double-click adds one, Delete removes it.", 36 },
    };
    return sections;
}
} // namespace

void ChopPanel::paint (juce::Graphics& g)
{
    const auto& theme = *sv::ui::theme (context.themeIndex());
    // Only the file's name is wanted for the title, so the path goes unchecked; the ordinary File
    // constructor asserts on a path that isn't absolute.
    paintFrame (g, theme, juce::File::createFileWithoutCheckingPath (view.file).getFileNameWithoutExtension(), helpArea(), helpSections(),
                view.tempo);
    // One clock reading serves both halves, so a chop's flash on the waveform and its pad's glow
    // are measured from the same moment.
    const auto now = juce::Time::getMillisecondCounter();
    paintWave (g, theme, now);
    paintPads (g, theme, now);
}

// Paints from back to front: the dark well, each chop's tint and number, then the peak bars over
// the tints. With no samples it stops after the well, adding the error text only once loading has
// ended, so a vocal still being read shows an empty well.
void ChopPanel::paintWave (juce::Graphics& g, const sv::ui::Theme& theme, juce::uint32 now)
{
    const auto wave = waveArea();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x61));
    // The well reaches 8 pixels past the waveform on every side: 170 + 16 gives the 186.
    g.fillRoundedRectangle ({ wave.getX() - 8.0f, wave.getY() - 8.0f, wave.getWidth() + 16.0f, 186.0f }, 12.0f);

    const int n = audio.getNumSamples();
    if (n == 0)
    {
        if (!loading)
        {
            g.setColour (theme.textDim);
            g.setFont (sv::ui::font (15.0f, sv::ui::medium, 0.0f));
            g.drawText ("Couldn't open this track's vocal.", wave, juce::Justification::centred, false);
        }
        return;
    }

    const int columns = std::max ((int) wave.getWidth(), 0);
    // The peaks are remade only when the width differs from peaksWidth. New audio at an unchanged
    // width isn't noticed here, so code that replaces the audio has to put peaksWidth out of step,
    // for example at -1.
    if (columns != peaksWidth)
    {
        peaks.assign ((size_t) columns, 0.0f);
        // A buffer flagged as cleared is silent, so the scan is skipped and the peaks stay 0.
        if (!audio.hasBeenCleared())
        {
            float loudest = 0.0001f;
            for (int i = 0; i < columns; ++i)
            {
                // The product needs 64 bits: three minutes at 48 kHz are 8,640,000 samples, and
                // times 1000 columns that overflows an int.
                const int from = (int) ((juce::int64) n * i / columns);
                // Each column takes in at least one sample, even when there are more columns than
                // samples, and none reads past the end.
                const int to = std::min (std::max (from + 1, (int) ((juce::int64) n * (i + 1) / columns)), n);
                float peak = 0.0f;
                for (int ch = 0; ch < 2 && from < to; ++ch)
                    peak = std::max (peak, audio.getMagnitude (ch, from, to - from));
                peaks[(size_t) i] = peak;
                loudest = std::max (loudest, peak);
            }
            // The loudest column becomes 1, whatever the vocal's level. Because loudest starts at
            // 0.0001, silence doesn't divide by zero.
            for (auto& p : peaks)
                p /= loudest;
        }
        peaksWidth = columns;
    }

    const auto map = waveMap();
    for (int i = 0; i < (int) chops.size(); ++i)
    {
        const auto& c = chops[(size_t) i];
        const auto colour = pads::padColour (i);
        // A chop is drawn at least 2 pixels wide, so a very short one stays visible.
        const float x0 = map.xAt (c.start), x1 = std::max (map.xAt (c.start + c.length), x0 + 2.0f);
        // A hitMs of 0 means not hit. Otherwise the flash fades in a straight line: 130 ms after
        // the hit it is 1 - 130 / 260 = 0.5. The unsigned subtraction stays right when the
        // millisecond counter wraps.
        const float flash =
            hitMs[(size_t) i] == 0 ? 0.0f : std::clamp (1.0f - (float) (now - hitMs[(size_t) i]) / (float) flashMs, 0.0f, 1.0f);
        g.setColour (colour.withAlpha (std::clamp (0.25f * flash + (i == picked ? 0.18f : 0.07f), 0.0f, 1.0f)));
        g.fillRect (x0, wave.getY(), x1 - x0, waveHeight);
        g.setColour (colour.withAlpha ((juce::uint8) 0xe6));
        g.fillRect (x0, wave.getY(), 2.0f, waveHeight);
        g.setFont (sv::ui::mono (9.0f, true, 0.06f));
        g.drawText (juce::String (i + 1), juce::Rectangle<float> (x0 + 4.0f, wave.getY() + 3.0f, 24.0f, 12.0f),
                    juce::Justification::centredLeft, false);
        if (i == picked)
        {
            g.setColour (colour);
            g.drawRect (juce::Rectangle<float> (x0, wave.getY(), x1 - x0, waveHeight), 1.5f);
            g.fillRect (x1 - 2.0f, wave.getY(), 2.0f, waveHeight);
        }
    }

    // Half of the 170 pixel height; with bars of at most 68 pixels each way, 17 stay free above
    // and below.
    const float middle = wave.getY() + 85.0f;
    const auto bare = juce::Colours::white.withAlpha ((juce::uint8) 0x38);
    const double length = duration();
    for (int i = 0; i < columns; ++i)
    {
        const double t = (double) i / columns * length;
        auto colour = bare;
        // Searched from the last chop down, as chopAt does for middles, so where chops overlap the
        // bar has the colour of the one a press there would find.
        for (int k = (int) chops.size() - 1; k >= 0; --k)
            if (chops[(size_t) k].start <= t && t < chops[(size_t) k].start + chops[(size_t) k].length)
            {
                colour = pads::padColour (k).withAlpha ((juce::uint8) 0xd9);
                break;
            }
        // Half a pixel each way at least, so silence still draws a thin line.
        const float half = std::max (68.0f * peaks[(size_t) i], 0.5f);
        g.setColour (colour);
        g.fillRect (wave.getX() + (float) i, middle - half, 1.0f, 2.0f * half);
    }

    g.setColour (theme.textDim);
    g.setFont (sv::ui::mono (9.0f, false, 0.12f));
    g.drawText ("CLICK A CHOP: HEAR IT  |  DRAG ITS EDGES: SHORTER OR LONGER  |  DRAG ITS MIDDLE: MOVE IT  |  DOUBLE-CLICK: ADD ONE  |  "
                "DELETE: REMOVE THE PICKED ONE",
                juce::Rectangle<float> (wave.getX(), wave.getY() + 178.0f, wave.getWidth(), 14.0f), juce::Justification::centredLeft,
                false);
}

void ChopPanel::paintPads (juce::Graphics& g, const sv::ui::Theme& theme, juce::uint32 now)
{
    const auto nameFont = sv::ui::mono (9.5f, true, 0.12f), smallFont = sv::ui::mono (9.0f, false, 0.08f);
    // Pads and chops share one index. Slots past the last chop get a faint outline with no name or
    // key, so the grid keeps its shape however few chops there are.
    for (int i = 0; i < pads::chopPadCount; ++i)
    {
        const auto area = padBounds (i);
        if (i >= (int) chops.size())
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 5));
            g.fillRoundedRectangle (area, 16.0f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 11));
            g.drawRoundedRectangle (area.reduced (0.5f), 16.0f, 1.0f);
            continue;
        }
        const double pitch = chops[(size_t) i].pitch;
        // A pitch of 0 or less means none is known and leaves the detail empty; others round to
        // the nearest note, so 59.6 shows as note 60.
        const auto detail = pitch > 0.0 ? sv::noteWithOctave ((int) std::lround (pitch)) : juce::String();
        sv::ui::drawPad (g, area, pads::padColour (i), pads::glow (now, hitMs[(size_t) i]), "PAD " + juce::String (i + 1),
                         juce::String::charToString ((juce::juce_wchar) pads::chopKeys[i]).toUpperCase(), detail, i == picked, nameFont,
                         smallFont, theme.text, theme.textDim);
    }
}

/*
 * Plays and records a drum kit. A click or key on a pad sends its note to the context and lights
 * nothing itself; the tick takes the hits back, lights the pads and, during a take, stores them.
 * When the take ends, finishTake looks the part up again, merges the hits into its notes and sends
 * the whole list. The part is checked by name and song title as well as index, because edits can
 * put another part at that index.
 */
#include "ui/pages/pads/DrumPadPanel.h"

#include "ui/pages/pads/ChopPanel.h"

#include <algorithm>

namespace pads = sv::ui::pads;

namespace
{
// A pad's number is its place in padTable: i % 3 is its column and i / 3 its row. Each note stands
// there once, so lastHit, keyed by note, lights a single pad.
struct Pad
{
    int note;
    char key;
    const char* name;
};

// In pad order: row 0 (the bottom) first, as the keys lie on the keyboard.
constexpr Pad padTable[] = { { 36, 'z', "KICK" }, { 38, 'x', "SNARE" }, { 39, 'c', "CLAP" }, { 42, 'a', "HAT" }, { 46, 's', "OPEN HAT" },
                             { 70, 'd', "PERC" }, { 49, 'q', "CRASH" }, { 45, 'w', "TOM" },  { 37, 'e', "RIM" } };
// Must match the table's length: the clamps and loops index by it, and padBounds lays out three
// rows of three.
constexpr int padCount = 9;

pads::PadPanel::Frame drumFrame()
{
    return { 940, 680, "DRUM PADS", 440, 40, 2 };
}

const std::vector<pads::PadPanel::Help>& helpSections()
{
    static const std::vector<pads::PadPanel::Help> sections{
        { "PLAY", "Tap a pad or its key. Shift hits harder. A MIDI controller works too: drum notes land on the right sound.", 52 },
        { "RECORD", "Record, then Play, and play along. When you stop, your hits join the beat, snapped to 1/16. Undo takes them back.",
          52 },
    };
    return sections;
}
} // namespace

DrumPadPanel::DrumPadPanel (sv::ui::PageContext& c, int t, std::function<void()> close) : PadPanel (c, t, std::move (close), drumFrame())
{
    claim = context.claimDrumPads();
    const auto view = context.partView (track);
    // Kept as the view gives it, since samePart compares it with later views; the fallback "Drums"
    // goes only into the shown name.
    partName = view.name;
    songTitle = view.title;
    name = view.name.isEmpty() ? juce::String ("Drums") : view.name;
    seenVersion = context.status().songVersion;
}

DrumPadPanel::~DrumPadPanel()
{
    stopTimer();
    // Closing in mid-take still saves the hits. This has to happen here, while the derived members
    // are alive and the virtual call still reaches this class.
    if (armed && !partGone)
        finishTake();
    context.releaseDrumPads (claim);
}

int DrumPadPanel::padNote (int i)
{
    return padTable[std::clamp (i, 0, padCount - 1)].note;
}

char DrumPadPanel::padKeyOf (int i)
{
    return padTable[std::clamp (i, 0, padCount - 1)].key;
}

// At the full card of 900 by 640 the side is (470 - 28) / 3 = 147 and the step 161, so pad 0
// starts 426 px below the card's top and pad 6 only 104. A card too low for pads gives them side
// 0.
juce::Rectangle<int> DrumPadPanel::padBounds (int i) const
{
    const auto c = card();
    const int side = std::max ((std::min (470, c.getHeight() - 136) - 28) / 3, 0);
    return { c.getX() + 32 + (i % 3) * (side + 14), c.getY() + 104 + (2 - i / 3) * (side + 14), side, side };
}

bool DrumPadPanel::samePart (const sv::song::job::PartView& view) const
{
    return view.valid && view.kind == sv::song::PartKind::drums && view.name == partName && view.title == songTitle;
}

void DrumPadPanel::followSong()
{
    const int version = context.status().songVersion;
    if (version == seenVersion || partGone)
        return;
    seenVersion = version;
    if (samePart (context.partView (track)))
        return;
    // Another part took the index (or none is left): its notes never get this take.
    partGone = true;
    // Disarmed before onClose, so neither a later tick nor the destructor writes the take. onClose
    // must not delete the panel at once: timerCallback carries on after this returns.
    armed = false;
    takeHits.clear();
    if (onClose)
        onClose();
}

void DrumPadPanel::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    context.routeDrumInput (track, true); // MIDI reaches the pads while this stays fresh
    // Runs before tickFrame, so a lost part drops the take before the stop check there could
    // finish it.
    followSong();
    tickFrame (now);
    repaint();
}

void DrumPadPanel::hitTaken (const sv::ui::PadHit& hit, juce::uint32 now)
{
    lastHit[hit.pad] = now;
}

void DrumPadPanel::finishTake()
{
    if (takeHits.empty())
        return;
    const auto view = context.partView (track);
    if (!samePart (view))
    {
        takeHits.clear();
        return;
    }
    // Merges into the view just read, so edits made while the take ran are kept.
    auto merged = pads::mergeDrumTake (view.notes, takeHits, snap);
    context.setNotes (track, std::move (merged.notes)); // sent even when every hit was a duplicate
    status = "Added " + juce::String (merged.added) + " hits to the drums (Undo takes them back)";
    takeHits.clear();
}

void DrumPadPanel::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    const auto at = e.getPosition();
    if (clickCloses (at))
        return;
    for (int i = 0; i < padCount; ++i)
        if (const auto pad = padBounds (i); pad.contains (at))
        {
            context.hitDrumPad (padNote (i), pads::mouseVelocity (e.position.y, (float) pad.getY(), (float) pad.getHeight()));
            return;
        }
}

bool DrumPadPanel::keyPressed (const juce::KeyPress& key)
{
    if (frameKey (key))
        return true;
    const auto mods = key.getModifiers();
    if (mods.isCommandDown() || mods.isCtrlDown())
        return false;
    // Shift turns z into Z, so the character is lowered before the match; a press without text is
    // matched by its key code.
    auto c = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());
    if (c == 0)
        c = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    for (int i = 0; i < padCount; ++i)
        if ((juce::juce_wchar) padTable[i].key == c)
        {
            const float velocity = mods.isShiftDown() ? pads::shiftVelocity : pads::keyVelocity;
            return padKey (key, [this, i, velocity] { context.hitDrumPad (padNote (i), velocity); });
        }
    return false;
}

void DrumPadPanel::paint (juce::Graphics& g)
{
    const auto& theme = *sv::ui::theme (context.themeIndex());
    const auto display = name.substring (0, 1).toUpperCase() + name.substring (1);
    const auto c = card();
    const int padsRight = padBounds (2).getRight();
    // The help column takes what the pads leave: at the full card they end 501 px in, so it starts
    // at 537 and is 331 px wide.
    const juce::Rectangle<int> help (padsRight + 36, c.getY() + 108, c.getRight() - 32 - padsRight - 36, c.getHeight() - 140);
    paintFrame (g, theme, display, help, helpSections(), context.status().song.bpm);

    const auto now = juce::Time::getMillisecondCounter();
    const auto nameFont = sv::ui::mono (10.0f, true, 0.14f), smallFont = sv::ui::mono (9.0f, false, 0.08f);
    for (int i = 0; i < padCount; ++i)
    {
        const auto found = lastHit.find (padTable[i].note);
        const float glow = found != lastHit.end() ? pads::glow (now, found->second) : 0.0f;
        sv::ui::drawPad (g, padBounds (i).toFloat(), juce::Colour (sv::ui::padBaseColours[(size_t) (i % 4)]), glow, padTable[i].name,
                         juce::String::charToString ((juce::juce_wchar) padTable[i].key).toUpperCase(), {}, false, nameFont, smallFont,
                         theme.text, theme.textDim);
    }
}

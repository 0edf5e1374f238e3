/*
 * Walks the user through the editor by dimming it, leaving one area lit and showing a card with
 * text and two buttons. go() drives it: it picks the step, switches the page, asks for the
 * target's area, then moves the buttons and repaints. resized() and paint() both derive the card
 * from that stored area, which keeps the buttons on it. The constructor picks no step, so a go()
 * call has to begin the tour.
 */
#include "ui/Tour.h"

#include "ui/look/SkyvendaleLookAndFeel.h"

namespace
{
// paint() dereferences the result, so a component under some other look and feel gets theme 0
// instead of null.
const sv::ui::Theme* themeOf (const juce::Component& c)
{
    if (auto* look = dynamic_cast<SkyvendaleLookAndFeel*> (&c.getLookAndFeel()))
        return look->theme;
    return sv::ui::theme (0);
}

bool plain (const juce::KeyPress& key)
{
    const auto m = key.getModifiers();
    return !(m.isShiftDown() || m.isCtrlDown() || m.isAltDown() || m.isCommandDown());
}
} // namespace

Tour::Tour (std::vector<Step> s, std::function<void (sv::ui::Page)> step, std::function<void()> done)
    : steps (std::move (s)), onStep (std::move (step)), onDone (std::move (done))
{
    next.getProperties().set ("primary", true);
    back.onClick = [this] { go (index - 1); };
    next.onClick = [this]
    {
        if (!lastStep())
            go (index + 1);
        else if (onDone)
            onDone();
    };
    for (auto* b : { &back, &next })
    {
        // The focus stays on the tour itself, so a clicked button doesn't get the keys first.
        b->setWantsKeyboardFocus (false);
        b->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*b);
    }
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
}

Tour::~Tour() = default;

void Tour::go (int i)
{
    if (steps.empty())
        return;
    // Requests out of range settle on the nearest end: with ten steps, 10 becomes 9 and -1 becomes
    // 0.
    index = juce::jlimit (0, (int) steps.size() - 1, i);
    const auto& step = steps[(size_t) index];
    // The page switches first, so that target() measures the layout the step is about.
    if (step.page && onStep)
        onStep (*step.page);
    // No target leaves an empty area, which centres the card. The area is measured only here; a
    // later resize reuses it.
    targetArea = step.target ? step.target() : juce::Rectangle<int>();
    back.setVisible (index > 0);
    next.setButtonText (lastStep() ? "start making music" : "next");
    // The tour's own size hasn't changed, so the buttons have to be moved to the new card by hand.
    resized();
    repaint();
    if (isShowing())
        grabKeyboardFocus();
}

juce::Rectangle<int> Tour::cardFor (juce::Rectangle<int> t, int w, int h)
{
    if (t.getWidth() <= 0 || t.getHeight() <= 0)
        return { w / 2 - 230, h / 2 - 122, cardWidth, cardHeight };
    // Below the target with a gap of 18 if 12 stay free at the bottom, else above with the same
    // gap (262 = 244 + 18). At h = 760 a target ending at 400 gives 418; one from 300 to 500 would
    // reach 762, past 748, so the card goes to 38.
    auto y = t.getBottom() + 262 <= h - 12 ? t.getBottom() + 18 : t.getY() - 262;
    // No room above either: the card centres on the target's middle and may cover it, 12 from the
    // top or bottom at the closest. At h = 760 a target from 100 to 700 first gives -162, then cy
    // = 400 and y = 278.
    if (y <= 11)
    {
        const auto cy = t.getY() + t.getHeight() / 2;
        y = cy < 134 ? 12 : std::min (h - 256, cy - 122);
    }
    const auto cx = t.getX() + t.getWidth() / 2;
    // Centred on the target but kept 16 inside the edges: at w = 1120 a centre of 1000 asks for
    // 770 and gets 644.
    const auto x = cx < 246 ? 16 : std::min (w - 476, cx - 230);
    return { x, y, cardWidth, cardHeight };
}

void Tour::resized()
{
    if (steps.empty())
        return;
    const auto card = cardFor (targetArea, getWidth(), getHeight());
    const auto y = card.getY() + 192;
    // In both layouts next ends 438 into the card, where the text column ends (22 + 416), and back
    // stops 8 before it; the last step's longer label gets the wider button.
    if (!lastStep())
    {
        next.setBounds (card.getX() + 342, y, 96, 34);
        back.setBounds (card.getX() + 254, y, 80, 34);
    }
    else
    {
        next.setBounds (card.getX() + 268, y, 170, 34);
        back.setBounds (card.getX() + 180, y, 80, 34);
    }
}

void Tour::paint (juce::Graphics& g)
{
    const auto& theme = *themeOf (*this);
    const auto hole = targetArea.expanded (6).toFloat();
    const auto highlighted = !targetArea.isEmpty();

    juce::Path dim;
    dim.addRectangle (getLocalBounds().toFloat());
    if (highlighted)
        dim.addRoundedRectangle (hole.withSize (std::max (0.0f, hole.getWidth()), std::max (0.0f, hole.getHeight())), 14.0f);
    // Even-odd filling leaves out the area both shapes cover, which cuts the hole.
    dim.setUsingNonZeroWinding (false);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xb8));
    g.fillPath (dim);
    if (highlighted)
    {
        g.setColour (theme.accent);
        g.drawRoundedRectangle (hole, 14.0f, 2.0f);
    }

    const auto card = cardFor (targetArea, getWidth(), getHeight()).toFloat();
    g.setColour (theme.inset.interpolatedWith (juce::Colour (0xff101014), 0.55f));
    g.fillRoundedRectangle (card, 16.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    g.drawRoundedRectangle (card.getX() + 0.5f, card.getY() + 0.5f, 459.0f, 243.0f, 16.0f, 1.0f);
    g.setColour (theme.accent);
    g.fillRoundedRectangle (card.getX() + 22.0f, card.getY() + 1.0f, 36.0f, 3.0f, 1.5f);

    const auto x = card.getX() + 22.0f;
    g.setColour (theme.accentLight);
    g.setFont (sv::ui::mono (9.5f, true, 0.16f));
    g.drawText (juce::String (index + 1) + " / " + juce::String ((int) steps.size()),
                juce::Rectangle<float> (x, card.getY() + 18.0f, 416.0f, 14.0f), juce::Justification::centredLeft, false);
    if (steps.empty())
        return;
    const auto& step = steps[(size_t) index];
    g.setColour (theme.text);
    g.setFont (sv::ui::font (20.0f, sv::ui::medium, -0.01f));
    g.drawText (step.title, juce::Rectangle<float> (x, card.getY() + 38.0f, 416.0f, 26.0f), juce::Justification::centredLeft, true);

    juce::AttributedString body;
    body.setJustification (juce::Justification::left);
    body.setWordWrap (juce::AttributedString::byWord);
    body.setLineSpacing (3.0f);
    body.append (step.body, sv::ui::font (13.5f, sv::ui::light, 0.0f), theme.text.withAlpha ((juce::uint8) 0xd9));
    juce::TextLayout layout;
    // Only the width is limited. The text box ends at 186, 6 above the buttons, so a longer body
    // would run into their row.
    layout.createLayout (body, 416.0f);
    layout.draw (g, juce::Rectangle<float> (x, card.getY() + 70.0f, 416.0f, 116.0f));

    for (int i = 0; i < (int) steps.size(); ++i)
    {
        g.setColour (i == index ? theme.accent : juce::Colours::white.withAlpha ((juce::uint8) 0x2e));
        g.fillEllipse (x + 12.0f * (float) i, card.getY() + 208.0f, 6.0f, 6.0f);
    }
}

bool Tour::keyPressed (const juce::KeyPress& key)
{
    try
    {
        const auto code = key.getKeyCode();
        // Going through the button gives these keys its last-step behaviour as well.
        if (plain (key) && (code == juce::KeyPress::returnKey || code == juce::KeyPress::rightKey))
            next.triggerClick();
        else if (plain (key) && code == juce::KeyPress::leftKey && index > 0)
            go (index - 1);
    }
    catch (...)
    {
        jassertfalse;
    }
    // Every key counts as handled, so none travels on to a parent's shortcuts while the tour has
    // the focus.
    return true;
}

namespace sv::ui
{
// The targets are functions copied into the steps, so go() reads each area when its step is shown,
// not when the list is built.
std::vector<Tour::Step> tourSteps (const TourTargets& t)
{
    using sv::ui::Page;
    const auto bottomStrip = [t]
    {
        const auto r = t.optionsColumn ? t.optionsColumn() : juce::Rectangle<int>();
        const auto h = std::min (r.getHeight(), 44);
        // A column 300 high that ends at 500 gives the strip from 456 to 500; one shorter than 44
        // is used whole.
        return r.withTop (r.getBottom() - h);
    };
    const auto dot = [t]
    {
        const auto r = t.helpDot ? t.helpDot() : juce::Rectangle<int>();
        // Growing an empty rectangle would make it 20 x 16 and light up a spot with nothing in it.
        return r.isEmpty() ? r : r.expanded (10, 8);
    };
    // The numbers in the titles are typed by hand and start at the second step, so the card reads
    // "2 / 10" above "1. Your samples"; a step added in between means renumbering.
    return {
        { Page::write, nullptr, "Welcome to Brakkensol",
          "Brakkensol writes complete, produced songs from your own samples, in your project's tempo and key, and lets you change every "
          "part of them. This takes about a minute: click next (or press the right arrow) to go through it." },
        { Page::write, bottomStrip, "1. Your samples",
          "First, show it where your samples live: ADD FOLDER for each folder of sounds and packs you have. It looks through them once "
          "(SCAN does it again after you add new ones), and SOURCES lets you choose which packs it may use." },
        { Page::write, t.referenceArea, "2. Start a song",
          "Drop a song you love here: it learns its tempo, key, feel and energy (never its melody). Or just describe what you want, like "
          "\"dark trap in G minor with flute\". Then press Write a song." },
        { Page::write, t.optionsColumn, "3. How it's written",
          "Pick a key (or leave it on auto), whether it follows your DAW's tempo, and where the sounds come from: only your samples, your "
          "samples with the plugin's instruments, or only built-in. Look for the ? marks: click one for a short explanation." },
        { Page::write, t.studioArea, "4. Your song",
          "Its sections, intro to outro. Drag one to move it, drag its edge to make it longer, right-click it to make it hit harder, a "
          "breakdown, or a build. The buttons along the bottom drag the MIDI, the stems, the mix or the locators into your DAW." },
        { Page::studio, t.studioView, "5. Studio",
          "Your arrangement: the sections along the top (shift-click to pick several, Delete takes them out) and every track's sound in "
          "each one. Lock the tracks you love and write the rest again; right-click a track to swap, reverse or remove it; + add "
          "instrument brings in a hook, an 808 and more. The FEEL row shapes the whole song at once." },
        { Page::studio, t.trackEditor, "6. The open track",
          "Click any track and it opens under the arrangement: its sample (drums, 808s and hooks show their notes on a grid: click to "
          "add, drag to move), its sound and effects, and its grains." },
        { Page::sound, t.soundPanelArea, "7. Sound",
          "Play any sound on your keyboard: pick one of your one-shots or drop a sample, or drop your own vocal and it's chopped onto "
          "the keys." },
        { Page::write, t.studioArea, "8. Your DAW",
          "Stems, MIDI and the mix drag into any DAW. Section markers: one drag in Ableton (Live Suite), Logic, Reaper and Cubase. FL "
          "Studio and Bitwig can't import markers, so LOCATORS lists each section's bar for you. Pro Tools: use the Brakkensol app (not "
          "a plugin there yet) and drag the files in." },
        { Page::write, dot, "That's it",
          "Changed something you don't like? Undo is in the top bar (or Cmd+Z). This ? takes the tour again any time. Have fun." },
    };
}
} // namespace sv::ui

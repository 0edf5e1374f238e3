/*
 * Turns the user's choices in a modal card into one queued song edit. setMode switches between
 * typed sound and flipped loop, then runs showType for texts, visibility and enabling, and resized
 * for places. The button flags, chosenKind, flipStrength and notesSource hold the choice until
 * start checks it against the current status, queues the edit and calls onClose. Painting is
 * split: a costly frame kept as an image, and texts drawn live over it.
 */
#include "ui/pages/write/LayerPopup.h"

namespace sv::ai
{
namespace
{
    const juce::Colour placeholderGrey (0xff808080);
    const juce::Colour messageRed (0xffff8f8f);

    void setFlag (juce::Component& c, const char* name, bool on)
    {
        c.getProperties().set (name, on);
    }

    // The kind's id travels on the button as a property; a button without one gives an empty
    // string.
    juce::String kindIdOf (const juce::TextButton& b)
    {
        return b.getProperties().getWithDefault ("id", juce::var()).toString();
    }
} // namespace

// Controls are made and wired first and setMode comes last, since it lights, labels and lays out
// the lot. The track list for notesSource is read once here, while loop counts are read again on
// each showType.
LayerPopup::LayerPopup (sv::ui::PageContext& c, const sv::ui::Theme*& t, int first, int count, std::function<void()> close)
    : context (c), theme (t), firstSection (first), sectionCount (count), onClose (std::move (close))
{
    for (const auto& kind : layerKinds)
    {
        auto button = std::make_unique<juce::TextButton> (kind.label);
        button->getProperties().set ("id", kind.id);
        setFlag (*button, "glass", true);
        button->setWantsKeyboardFocus (false);
        auto* raw = button.get();
        // The raw pointer stays valid after the move into kindButtons: the vector owns the same
        // heap object, and the callback lives inside that button.
        button->onClick = [this, raw] { pickKind (raw); };
        addAndMakeVisible (*button);
        kindButtons.push_back (std::move (button));
    }

    const std::pair<juce::TextButton*, const char*> tips[] = {
        { &generateSoundButton,
          "Type what you want (\"a vibrant colorful synth\"): the sample in your library that matches it best, at the song's tempo, "
          "following the song's chords" },
        { &flipButton, "A loop from your own sample library, in the song's key and tempo, chopped up and re-ordered so it's yours "
                       "(quick, no AI)" },
        { &lightButton, "A few slices moved: still close to the loop" },
        { &mediumButton, "Re-ordered, some slices backwards, a stutter now and then" },
        { &heavyButton, "Chopped hard: a new riff from the loop's pieces" },
    };
    for (auto [button, tip] : tips)
    {
        button->setTooltip (tip);
        setFlag (*button, "glass", true);
        addAndMakeVisible (*button);
    }

    const auto sources = notesSources (context.status().trackInfos);
    for (const auto& item : sources.items)
        notesSource.addItem (item.text, item.id);
    notesSource.setSelectedId (sources.chosen, juce::dontSendNotification);
    notesSource.onChange = [this] { repaint(); }; // the second line names what it plays
    addAndMakeVisible (notesSource);

    setPlaceholder();
    description.setFont (sv::ui::font (14.0f, sv::ui::light, 0.0f));
    description.setIndents (12, 9);
    description.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    description.setColour (juce::TextEditor::outlineColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x24));
    description.setColour (juce::TextEditor::focusedOutlineColourId, theme->accentLight.withAlpha ((juce::uint8) 0xcc));
    description.onReturnKey = [this] { start(); };
    addAndMakeVisible (description);

    setFlag (generateButton, "ai", true);
    generateButton.onClick = [this] { start(); };
    setFlag (cancelButton, "glass", true);
    cancelButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (generateButton);
    addAndMakeVisible (cancelButton);

    generateSoundButton.onClick = [this] { setMode (0); };
    flipButton.onClick = [this] { setMode (1); };
    int strength = 1;
    // The init capture copies the counter before raising it, so Light gets 1, Medium 2 and Heavy
    // 3, the values showType compares with.
    for (auto* b : { &lightButton, &mediumButton, &heavyButton })
        b->onClick = [this, s = strength++]
        {
            flipStrength = s;
            showType();
        };

    for (auto* b : { &generateSoundButton, &flipButton, &lightButton, &mediumButton, &heavyButton, &generateButton, &cancelButton })
        b->setWantsKeyboardFocus (false);
    // The popup is not on screen yet, so this call skips grabbing the keyboard focus.
    setMode (0);
}

LayerPopup::~LayerPopup() = default;

void LayerPopup::setPlaceholder()
{
    description.setTextToShowWhenEmpty ("describe it: a vibrant colorful synth", placeholderGrey);
}

juce::TextButton* LayerPopup::buttonOf (const juce::String& kindId) const
{
    for (const auto& b : kindButtons)
        if (kindIdOf (*b) == kindId)
            return b.get();
    return nullptr;
}

// Changes only the choice and the lights and does not call showType, which lets showType call it
// without recursion. A null button leaves the choice as it was.
void LayerPopup::pickKind (juce::TextButton* button)
{
    if (button == nullptr)
        return;
    chosenKind = kindIdOf (*button);
    for (const auto& b : kindButtons)
    {
        setFlag (*b, "primary", b.get() == button);
        b->repaint();
    }
}

// Going to mode 0 forgets the kind, so the next flip starts from the default again. Asking for
// mode 1 while a kind is chosen keeps that kind.
void LayerPopup::setMode (int m)
{
    calls.add ("setMode", m);
    mode = m;
    if (mode == 0)
    {
        chosenKind = {};
        for (const auto& b : kindButtons)
        {
            setFlag (*b, "primary", false);
            b->repaint();
        }
        setPlaceholder();
    }
    else if (chosenKind.isEmpty() && kindButtons.size() >= 2)
    {
        // The second entry of layerKinds, Bass, is the default. showType, run next, moves on to
        // another kind if Bass has no loops.
        pickKind (kindButtons[1].get());
    }
    // Must come before resized: it writes the counts into the kind buttons' texts, and resized
    // measures those texts to place the buttons.
    showType();
    resized();
    repaint();
    // JUCE can give the focus only to a component that is on screen.
    if (mode == 0 && isShowing())
        description.grabKeyboardFocus();
}

void LayerPopup::showType()
{
    setFlag (generateSoundButton, "primary", mode == 0);
    setFlag (flipButton, "primary", mode == 1);
    setFlag (lightButton, "primary", flipStrength == 1);
    setFlag (mediumButton, "primary", flipStrength == 2);
    setFlag (heavyButton, "primary", flipStrength == 3);
    for (auto* b : { &generateSoundButton, &flipButton, &lightButton, &mediumButton, &heavyButton })
        b->repaint();

    const auto& counts = context.status().loopCounts;
    for (const auto& b : kindButtons)
    {
        // The first call stores the bare label as a property and later calls build on that.
        // Without it the counts would pile up, "Bass  7" turning into "Bass  7  9".
        auto& props = b->getProperties();
        const auto label = props.contains ("label") ? props["label"].toString() : b->getButtonText();
        props.set ("label", label);
        const int count = loopCountOf (flipKindsFor (kindIdOf (*b)), counts);
        const auto text = label + "  " + juce::String (count);
        if (b->getButtonText() != text)
            b->setButtonText (text);
        b->setEnabled (count > 0);
    }

    // A flip needs a kind with loops, so a chosen kind that is disabled gives way to the first
    // enabled one in table order. When no kind has loops the choice stays, and start answers with
    // its message.
    if (mode == 1)
        if (auto* chosen = buttonOf (chosenKind); chosen == nullptr || !chosen->isEnabled())
            for (const auto& b : kindButtons)
                if (b->isEnabled())
                {
                    pickKind (b.get());
                    break;
                }

    for (auto* b : { &lightButton, &mediumButton, &heavyButton })
        b->setVisible (mode == 1);
    for (const auto& b : kindButtons)
        b->setVisible (mode == 1);
    notesSource.setVisible (mode == 0);
    description.setVisible (mode == 0);

    const juce::String action = mode == 0 ? "Generate sound" : "Flip it";
    if (generateButton.getButtonText() != action)
        generateButton.setButtonText (action);
}

// Reached from the generate button and from Return in the description. Each refusal returns before
// onClose, so the popup stays open with what was typed.
void LayerPopup::start()
{
    const auto& status = context.status();
    const int sections = (int) status.song.sections.size();
    // A song changed since the popup opened may no longer hold its sections: nothing at all then.
    if (!status.songOpen || firstSection < 0 || sectionCount < 1 || firstSection + sectionCount > sections)
        return;

    if (mode == 1)
    {
        const auto kind = firstLoopKind (flipKindsFor (chosenKind), status.loopCounts);
        if (kind == sv::song::LoopKind::none)
        {
            message = "No loops of that kind in your sample folders yet: add a folder (Write page), or try AI generate.";
            repaint();
            return;
        }
        // Copied to locals so that the edit's lambda holds plain values and does not depend on the
        // popup, which the owner removes after onClose.
        const int first = firstSection, count = sectionCount, strength = flipStrength;
        // The first argument carries the loop kind for a flip; for a resound, further down, the
        // same place carries the track.
        context.queueEditWith ((int) kind, sv::song::EditOp::flipSample,
                               [first, count, strength] (sv::song::EditArgs& a) {
                                   a.flips.push_back ({ first, count, strength });
                               });
    }
    else
    {
        const auto text = description.getText().trim();
        if (text.isEmpty())
        {
            message = "Type what it should sound like, e.g. \"a vibrant colorful synth\".";
            repaint();
            if (description.isShowing())
                description.grabKeyboardFocus();
            return;
        }
        // Item ids are 100 plus the track's index: 103 plays the notes of track 3, while item 1,
        // the new part, becomes -1.
        const int id = notesSource.getSelectedId();
        const int track = id >= 100 ? id - 100 : -1;
        const int first = firstSection, count = sectionCount;
        context.queueEditWith (track, sv::song::EditOp::resound,
                               [track, text, first, count] (sv::song::EditArgs& a)
                               {
                                   // The words and the span go under the same track key, -1 for a
                                   // new part, so the edit can find both from the track it was
                                   // queued with.
                                   a.resoundText[track] = { text, false };
                                   a.resoundSpan[track] = { first, count };
                               });
    }
    // Only a queued edit gets this far.
    if (onClose)
        onClose();
}

// Worked out anew from the popup's size and the mode, so layout, painting and the outside click
// agree. In a 1000 by 700 popup, mode 0 gives a card at (200, 207), 600 by 286.
juce::Rectangle<int> LayerPopup::card() const
{
    const int h = cardHeight (mode);
    return { (getWidth() - 600) / 2, (getHeight() - h) / 2, 600, h };
}

// Clicks on the controls go to those children and do not arrive here. A click on the card's bare
// parts is swallowed, and one beside the card closes the popup.
void LayerPopup::mouseDown (const juce::MouseEvent& e)
{
    if (card().contains (e.getPosition()))
        return;
    calls.add ("outside");
    if (onClose)
        onClose();
}

// Places are fixed offsets from the card's corner, so this must run after a mode change as well as
// a new size. In mode 0 it returns early and the hidden flip controls keep their old bounds.
void LayerPopup::resized()
{
    const auto c = card();
    const int x0 = c.getX(), y0 = c.getY(), h = c.getHeight();
    generateSoundButton.setBounds (x0 + 24, y0 + 74, 150, 32);
    flipButton.setBounds (x0 + 182, y0 + 74, 140, 32);
    if (mode == 0)
    {
        description.setBounds (x0 + 24, y0 + 120, 552, 42);
        notesSource.setBounds (x0 + 24, y0 + 174, 552, 34);
        generateButton.setBounds (x0 + 24, y0 + 226, 442, 40);
        cancelButton.setBounds (x0 + 476, y0 + 226, 100, 40);
        return;
    }
    lightButton.setBounds (x0 + 24, y0 + 120, 100, 30);
    mediumButton.setBounds (x0 + 130, y0 + 120, 84, 30);
    heavyButton.setBounds (x0 + 220, y0 + 120, 80, 30);

    // The kind buttons are measured in this font, counts included, so a larger count can push a
    // button to the next row.
    const auto font = sv::ui::font (13.0f, sv::ui::light, 0.0f);
    std::vector<int> widths;
    for (const auto& b : kindButtons)
        widths.push_back (juce::roundToInt (font.getStringWidthFloat (b->getButtonText())));
    const auto rows = kindRows (widths, x0, y0);
    for (size_t i = 0; i < kindButtons.size(); ++i)
        kindButtons[i]->setBounds (rows.buttons[i]);

    // Each row after the first pushes the action buttons down by 38, a button's height plus the
    // gap. With one row they start at y0 + 210, with two at y0 + 248.
    const int extra = (rows.rows - 1) * 38;
    juce::Rectangle<int> free (x0, y0 + 194 + extra, 600, std::max (0, h - 214 - extra));
    free.removeFromTop (16);
    auto actions = free.removeFromTop (40);
    cancelButton.setBounds (x0 + 476, actions.getY(), 100, actions.getHeight());
    generateButton.setBounds (x0 + 24, actions.getY(), 442, actions.getHeight());
}

// Painted back to front, and kept as an image by paint. Whatever is drawn here may depend only on
// the size and on what paint's stale test compares; a new input must be added there too, or the
// old picture stays.
void LayerPopup::paintFrame (juce::Graphics& g)
{
    const bool hasBackdrop = backdrop.isValid();
    if (hasBackdrop)
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (backdrop, getLocalBounds().toFloat());
    }
    // Dims by about 42 % over a backdrop and by 60 % without one, where the editor itself shows
    // through.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) (hasBackdrop ? 0x6b : 0x99)));

    const auto c = card().toFloat();
    juce::Path shape;
    shape.addRoundedRectangle (c, 18.0f);
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x8c), 40, { 0, 14 }).drawForPath (g, shape);

    g.setColour (theme->panel.withAlpha ((juce::uint8) 0xb8));
    g.fillPath (shape);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha ((juce::uint8) 0x1a), c.getY(),
                                                       juce::Colours::white.withAlpha ((juce::uint8) 0x04),
                                                       c.getY() + 0.6f * c.getHeight()));
    g.fillPath (shape);
    // A radial glow from the card's top left corner, gone about 328 pixels away, the length of the
    // (260, 200) offset. Both ends share one colour, so only its opacity fades.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x21ff7a6a), c.getX(), c.getY(), juce::Colour (0x00ff7a6a), c.getX() + 260.0f,
                                             c.getY() + 200.0f, true));
    g.fillPath (shape);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha ((juce::uint8) 0x57), c.getY(),
                                                       juce::Colours::white.withAlpha ((juce::uint8) 0x12), c.getBottom()));
    // Half a pixel in on each side puts the one-pixel line exactly on the card's outermost pixels;
    // 599 is the card's 600 less that line.
    g.drawRoundedRectangle (c.getX() + 0.5f, c.getY() + 0.5f, 599.0f, c.getHeight() - 1.0f, 18.0f, 1.0f);
}

void LayerPopup::paint (juce::Graphics& g)
{
    // The editor repaints beneath the popup every tick, and every one of those repaints the popup's
    // part over it: the frame is drawn once and kept.
    auto* pixels = backdrop.isValid() ? backdrop.getPixelData() : nullptr;
    // frameMode starts at -1, which no mode uses, so the first paint draws the frame. The backdrop
    // is compared by the address of its pixel data, null for none: assigning another image redraws
    // the frame, drawing into the same pixels does not.
    const bool stale = frameMode != mode || frameTheme != theme || frameBackdrop != pixels;
    frame.draw (g, getLocalBounds(), stale, [this] (juce::Graphics& into) { paintFrame (into); });
    frameMode = mode;
    frameTheme = theme;
    frameBackdrop = pixels;

    // The texts stay out of the kept frame, since they follow the song's sections, the notes
    // source and the message, none of which the stale test looks at.
    const auto c = card().toFloat();
    const float h = c.getHeight();
    // At both card heights the limit leaves the full 26: the title ends 46 below the card's top
    // and the second line at 66, clear of the mode buttons at 74.
    const float titleHeight = std::min (h - 40.0f, 26.0f);
    g.setColour (juce::Colours::white);
    g.setFont (sv::ui::font (21.0f, sv::ui::medium, -0.01f));
    g.drawText ("Generate a layer", juce::Rectangle<float> (c.getX() + 24, c.getY() + 20, 552, titleHeight),
                juce::Justification::centredLeft, false);

    const auto& status = context.status();
    const auto span = spanText (status.song.sections, firstSection, sectionCount);
    g.setColour (theme->textDim);
    g.setFont (sv::ui::font (12.0f, sv::ui::light, 0.0f));
    g.drawText (secondLine (mode, notesSource.getSelectedId(), notesSource.getText(), span),
                juce::Rectangle<float> (c.getX() + 24, c.getY() + 20 + titleHeight, 552, std::min (h - 40.0f - titleHeight, 20.0f)),
                juce::Justification::centredLeft, true);

    if (message.isNotEmpty())
    {
        const float mh = std::min (h - 16.0f, 18.0f);
        g.setColour (messageRed);
        g.drawText (message, juce::Rectangle<float> (c.getX() + 24, c.getBottom() - 8.0f - mh, 552, mh), juce::Justification::centredLeft,
                    true);
    }
}
} // namespace sv::ai

/*
 * Fills a page's voice chooser and shows it as a clickable chip. The chip keeps no choice of its
 * own: painting reads the chooser's text, and a click hands the same chooser to a VoicePicker laid
 * over the host component. Since refills change the chooser without a notification, a timer
 * compares its text with the last one seen and repaints on a difference. The chip owns the picker,
 * and the picker's close request goes through the message queue before it is deleted.
 */
#include "ui/pages/common/VoiceChip.h"

#include <algorithm>

namespace sv::voice
{
// The match is exact, case included. With voices A and B, first "C" and second "B" give B; first
// "C" and second "D" give A.
juce::String defaultVoice (const juce::StringArray& voices, const juce::String& first, const juce::String& second)
{
    if (voices.contains (first))
        return first;
    if (voices.contains (second))
        return second;
    return voices.isEmpty() ? juce::String() : voices[0];
}

juce::StringArray offeredVoices (const juce::StringArray& helperVoices)
{
    juce::StringArray offered;
    for (const auto& name : helperVoices)
        if (!name.endsWithIgnoreCase (".prompt"))
            offered.add (name);
    return offered;
}

bool refillVoiceBox (juce::ComboBox& box, const juce::StringArray& voices, const juce::String& saved)
{
    // The sizes are compared first, so the loop never indexes past either list. The same names in
    // another order count as a change.
    bool same = box.getNumItems() == voices.size();
    for (int i = 0; same && i < voices.size(); ++i)
        same = box.getItemText (i) == voices[i];
    if (same)
        return false;
    // Read before clear(), which empties the text along with the items.
    const auto previous = box.getText();
    box.clear (juce::dontSendNotification);
    // Ids start at 1 because a ComboBox keeps 0 for "nothing selected".
    for (int i = 0; i < voices.size(); ++i)
        box.addItem (voices[i], i + 1);
    // The previous text goes first, so a refill keeps the user's choice while it is still offered;
    // the saved name only counts when that choice is gone or was empty.
    box.setText (defaultVoice (voices, previous, saved), juce::dontSendNotification);
    return true;
}
} // namespace sv::voice

namespace sv::ai
{
VoiceChip::VoiceChip (sv::ui::PageContext& c, const sv::ui::Theme*& t, juce::ComboBox& box) : context (c), theme (t), voiceBox (box)
{
    startTimer (250);
}

VoiceChip::~VoiceChip()
{
    stopTimer();
}

void VoiceChip::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void VoiceChip::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void VoiceChip::mouseUp (const juce::MouseEvent& e)
{
    if (!getLocalBounds().contains (e.getPosition()))
        return; // released after dragging off the chip
    // The navigator's panel parent is used only when this chip sits inside it; otherwise the cards
    // cover the chip's own top-level component.
    auto* host = context.navigator().panelParent();
    if (host == nullptr || !host->isParentOf (this))
        host = getTopLevelComponent();

    // The chip may be deleted before the queued call runs; the pointer is then null and nothing
    // happens.
    juce::Component::SafePointer<VoiceChip> self (this);
    // The cards ask to close from inside their own handlers: they are deleted after those return.
    picker = std::make_unique<VoicePicker> (context, theme, voiceBox,
                                            [self]
                                            {
                                                juce::MessageManager::callAsync (
                                                    [self]
                                                    {
                                                        if (auto* chip = self.getComponent())
                                                        {
                                                            chip->picker.reset();
                                                            chip->repaint();
                                                        }
                                                    });
                                            });
    host->addAndMakeVisible (*picker);
    picker->setBounds (host->getLocalBounds());
    picker->toFront (true);
}

void VoiceChip::paint (juce::Graphics& g)
{
    paintAs (g, isMouseOver (true));
}

void VoiceChip::paintAs (juce::Graphics& g, bool hovered)
{
    // The frame leaves one pixel on each side, and the clamps keep sizes from going negative on a
    // tiny chip. At 200 x 52, h is 50 and the picture's side is min(188, 40) = 40.
    const float w = (float) getWidth(), h = std::max (0.0f, (float) getHeight() - 2.0f);
    const juce::Rectangle<float> r (1.0f, 1.0f, std::max (0.0f, w - 2.0f), h);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (hovered ? 23 : 13)));
    g.fillRoundedRectangle (r, 10.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (hovered ? 56 : 31)));
    g.drawRoundedRectangle (r.reduced (0.5f), 10.0f, 1.0f);

    const auto name = voiceBox.getText();
    const float side = std::max (0.0f, std::min (w - 12.0f, (float) getHeight() - 12.0f));
    const juce::Rectangle<float> art (6.0f, 6.0f, side, std::max (0.0f, (float) getHeight() - 12.0f));
    juce::String title = "Pick a voice", description = "add a recording of you to start";
    if (name.isNotEmpty())
    {
        VoicePicker::drawArt (g, art, name);
        const auto a = VoicePicker::about (name);
        title = a.title;
        description = a.description;
    }
    else
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 20));
        g.fillRoundedRectangle (art, 6.0f);
    }

    const float x = art.getRight() + 10.0f;
    // For that 200 x 52 chip the text starts at 6 + 40 + 10 = 56 and is 199 - 56 - 28 = 115 wide.
    // The chevron, centred at 183, spans 178 to 188, clear of the text's end at 171.
    const float width = std::max (0.0f, std::max (0.0f, r.getRight() - x) - 28.0f); // room for the chevron
    g.setColour (theme->text);
    g.setFont (sv::ui::font (14.0f, sv::ui::medium, 0.0f));
    g.drawText (title, juce::Rectangle<float> (x, 1.0f, width, 0.55f * h), juce::Justification::bottomLeft, true);
    g.setColour (theme->textDim);
    g.setFont (sv::ui::font (11.0f, sv::ui::light, 0.0f));
    g.drawText (description, juce::Rectangle<float> (x, 1.0f + 0.55f * h, width, 0.45f * h), juce::Justification::topLeft, true);

    const juce::Point<float> c (r.getRight() - 16.0f, 1.0f + h / 2.0f);
    juce::Path chevron;
    chevron.startNewSubPath (c.x - 5.0f, c.y - 2.5f);
    chevron.lineTo (c.x, c.y + 2.5f);
    chevron.lineTo (c.x + 5.0f, c.y - 2.5f);
    g.setColour (theme->textDim);
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void VoiceChip::timerCallback()
{
    // shownVoice starts empty, so a chooser that already holds a voice causes one repaint on the
    // first tick.
    if (voiceBox.getText() == shownVoice)
        return;
    shownVoice = voiceBox.getText();
    repaint();
}
} // namespace sv::ai

/*
 * Builds the update card and carries a found release from the check to the screen and away again.
 * checkForUpdate gives checkOnce a callback that posts to the message thread, where
 * showUpdateNotice creates the notice in the editor's holder. The three buttons end in the close
 * callback, which posts the holder's reset. Both posted steps carry raw addresses next to a
 * SafePointer to the editor, so the holder and the theme pointer must live at least as long as the
 * editor.
 */
#include "ui/UpdateNotice.h"

#include "services/UpdateCheck.h"
#include "song/files/AppFolder.h"
#include "ui/EditorSettings.h"

// theme stays a reference to the caller's pointer, so paint picks up a switched theme, and that
// pointer must outlive the notice.
UpdateNotice::UpdateNotice (const sv::ui::Theme*& t, juce::String v, std::function<void()> onClose)
    : storeSkipped ([] (int build) { sv::ui::settings::set ("skipUpdate", build); }), theme (t), version (v.substring (0, 40))
{
    downloadButton.getProperties().set ("primary", true);
    downloadButton.onClick = [onClose]
    {
        juce::URL (sv::update::downloadPage).launchInDefaultBrowser();
        if (onClose)
            onClose();
    };
    laterButton.onClick = [onClose]
    {
        if (onClose)
            onClose();
    };
    skipButton.onClick = [this, onClose]
    {
        // Stored before onClose, so the choice is kept whatever closing does. With storeSkipped
        // emptied the button only closes.
        if (storeSkipped)
            storeSkipped (sv::update::buildOf (version));
        if (onClose)
            onClose();
    };
    for (auto* b : { &downloadButton, &laterButton, &skipButton })
    {
        // The buttons refuse the keyboard focus so that a click on one doesn't take it from the
        // notice.
        b->setWantsKeyboardFocus (false);
        addAndMakeVisible (*b);
    }
    setWantsKeyboardFocus (true);
}

UpdateNotice::~UpdateNotice() = default;

// Worked out from the current size on each call, so painting, layout and the hit test agree. In a
// 1120 x 760 overlay the card starts at (300, 255).
juce::Rectangle<float> UpdateNotice::card() const
{
    return { ((float) getWidth() - cardWidth) / 2.0f, ((float) getHeight() - cardHeight) / 2.0f, (float) cardWidth, (float) cardHeight };
}

void UpdateNotice::mouseUp (const juce::MouseEvent& e)
{
    // A release on the dimmed area closes like "Later", after the mouse event is done with this notice.
    if (!card().contains (e.position))
        laterButton.triggerClick();
}

// The offsets assume the 520 wide card with margins of 28. With the card at x 300 the buttons span
// 328 to 538, 548 to 638 and 648 to 792, so the last one takes whatever width is left.
void UpdateNotice::resized()
{
    const auto c = card();
    const auto x = juce::roundToInt (c.getX());
    const auto row = juce::roundToInt (c.getY()) + 184;
    downloadButton.setBounds (x + 28, row, 210, 40);
    laterButton.setBounds (downloadButton.getRight() + 10, row, 90, 40);
    const auto skipX = laterButton.getRight() + 10;
    skipButton.setBounds (skipX, row, x + 492 - skipX, 40);
}

// Painted back to front: the dimming, the panel, an accent glow that fades out 120 pixels down,
// the outline, then the texts.
void UpdateNotice::paint (juce::Graphics& g)
{
    const auto& t = *theme;
    const auto c = card();
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.setColour (t.panel.withAlpha ((juce::uint8) 0xf7));
    g.fillRoundedRectangle (c, 18.0f);
    g.setGradientFill (juce::ColourGradient (t.accent.withAlpha ((juce::uint8) 0x40), c.getX(), c.getY(),
                                             t.accent.withAlpha ((juce::uint8) 0), c.getX(), c.getY() + 120.0f, false));
    g.fillRoundedRectangle (c, 18.0f);
    g.setColour (t.accent.withAlpha ((juce::uint8) 0x99));
    // 519 x 249 is the card less one pixel, inset by half a pixel so the stroke stays centred
    // inside the edge. It must change along with cardWidth and cardHeight.
    g.drawRoundedRectangle (c.getX() + 0.5f, c.getY() + 0.5f, 519.0f, 249.0f, 18.0f, 1.2f);

    const auto x = c.getX() + 28.0f;
    g.setColour (t.accentLight);
    g.setFont (sv::ui::mono (10.0f, true, 0.14f));
    g.drawText ("UPDATE  " + version, juce::Rectangle<float> (x, c.getY() + 24.0f, 464.0f, 16.0f), juce::Justification::centredLeft, false);
    g.setColour (t.text);
    g.setFont (sv::ui::font (24.0f, sv::ui::medium, -0.01f));
    g.drawText ("There's a new version of Brakkensol", juce::Rectangle<float> (x, c.getY() + 48.0f, 464.0f, 32.0f),
                juce::Justification::centredLeft, false);
    g.setColour (t.textDim);
    g.setFont (sv::ui::font (14.0f, sv::ui::light, 0.0f));
    g.drawFittedText ("Download it and run the installer, then restart Brakkensol (and your DAW, if you use it there) to get the "
                      "new features. Your songs and settings stay as they are.",
                      juce::Rectangle<float> (x, c.getY() + 86.0f, 464.0f, 60.0f).toNearestInt(), juce::Justification::topLeft, 3, 0.0f);
}

namespace sv::ui
{
void showUpdateNotice (juce::Component& editor, std::unique_ptr<UpdateNotice>& holder, const sv::ui::Theme*& theme, const juce::String& tag)
{
    if (holder != nullptr)
        return;
    juce::Component::SafePointer<juce::Component> owner (&editor);
    auto* holderAddress = &holder;
    // Known once the notice exists; the close compares against it.
    auto asking = std::make_shared<const UpdateNotice*> (nullptr);
    auto close = [owner, holderAddress, asking]
    {
        // Deleted later, never inside the click handler of one of its own buttons.
        juce::MessageManager::callAsync (
            [owner, holderAddress, asking]
            {
                // The owner is tested first because the holder's address is only valid while the
                // editor lives. A second click posts a second reset, which finds the holder empty
                // and does nothing.
                if (owner != nullptr && holderAddress->get() == *asking)
                    holderAddress->reset();
            });
    };
    // Drops the tag's first character, so "v7" is shown as "7".
    auto notice = std::make_unique<UpdateNotice> (theme, tag.substring (1), std::move (close));
    *asking = notice.get();
    holder = std::move (notice);
    editor.addAndMakeVisible (*holder);
    // The bounds are taken once; a later resize of the editor has to set them again.
    holder->setBounds (editor.getLocalBounds());
    holder->toFront (true);
}

bool checkForUpdate (juce::Component& editor, std::unique_ptr<UpdateNotice>& holder, const sv::ui::Theme*& theme)
{
    juce::Component::SafePointer<juce::Component> owner (&editor);
    auto* holderAddress = &holder;
    auto* themeAddress = &theme;
    auto found = [owner, holderAddress, themeAddress] (const juce::String& tag)
    {
        // Posted because components may only be touched on the message thread; the tag is copied
        // into the posted step.
        juce::MessageManager::callAsync (
            [owner, holderAddress, themeAddress, tag]
            {
                // An exception must not escape into the message loop; the notice is then simply
                // not shown.
                try
                {
                    // With the editor gone, neither stored address is followed.
                    if (auto* e = owner.getComponent())
                        showUpdateNotice (*e, *holderAddress, *themeAddress, tag);
                }
                catch (...)
                {
                    jassertfalse;
                }
            });
    };
    return sv::update::checkOnce (sv::song::files::appFolder(), std::move (found));
}
} // namespace sv::ui

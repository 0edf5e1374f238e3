#pragma once

// The program's one look and feel: every framework control it shows gets the current theme's colours
// and the embedded fonts. The editor owns it, and makes it its own and the framework's default so the
// windows the framework opens by itself (menus, alerts, tooltips) use it too. Message thread only.

#include "ui/look/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SkyvendaleLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SkyvendaleLookAndFeel();
    ~SkyvendaleLookAndFeel() override;

    /** The theme in use; pages and widgets keep a reference to this pointer and read it at each paint. */
    const sv::ui::Theme* theme = sv::ui::theme (0);

    /** Sets the look on the editor and makes it the framework's default: the highlight colour, the
        default sans-serif typeface and the theme's colours first. */
    void install (juce::Component& editor);

    /** Undoes install: clears the framework's default only while it is still this one. */
    void uninstall (juce::Component& editor);

    /** Points `theme` at the theme for an index (clamped) and rewrites the framework colours. */
    void applyTheme (int index);

    /** Writes the framework colour ids from the current theme. */
    void applyThemeColours();

    /** The base of the menu, alert, tooltip and call-out backgrounds. */
    juce::Colour menuBaseColour() const;

    // Buttons, switches and knobs (SkyvendaleLookAndFeelControls.cpp).
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    // Popup menus (SkyvendaleLookAndFeelMenus.cpp). The framework's ...WithOptions methods call these.
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                            bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                    int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle, float endAngle,
                           juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image& cachedImage) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override;

    /** True when some ancestor of the control (not the control itself) is the framework's audio device
        selector, found by its run-time class name. */
    static bool insideAudioDeviceSelector (const juce::Component& control);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkyvendaleLookAndFeel)
};

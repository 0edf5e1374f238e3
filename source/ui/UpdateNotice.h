#pragma once

// The notice of a newer release: a dimmed overlay over the whole editor with a card naming the
// version, and "Download the update", "Later" and "Skip this version". Message thread.

#include "ui/look/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class UpdateNotice : public juce::Component
{
public:
    static constexpr int cardWidth = 520;
    static constexpr int cardHeight = 250;

    /** version: the release tag without its first character, cut to 40 characters. Each button's
        handler keeps its own copy of onClose. */
    UpdateNotice (const sv::ui::Theme*& theme, juce::String version, std::function<void()> onClose);
    ~UpdateNotice() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The card, centred in the notice. */
    juce::Rectangle<float> card() const;

    /** Stores the skipped build ("skipUpdate"); the editor points it at its settings copy, so the click
        does no file I/O. Until then the setting is written directly. */
    std::function<void (int build)> storeSkipped;

    const sv::ui::Theme*& theme;
    const juce::String version;
    juce::TextButton downloadButton{ "Download the update" };
    juce::TextButton laterButton{ "Later" };
    juce::TextButton skipButton{ "Skip this version" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateNotice)
};

namespace sv::ui
{
/** The editor's side of the release check: starts the process's one check (later calls, from any
    editor, do nothing); a release worth offering is shown over editor through showUpdateNotice.
    Message thread; returns at once, true when this call started the check. */
bool checkForUpdate (juce::Component& editor, std::unique_ptr<UpdateNotice>& holder, const sv::ui::Theme*& theme);

/** The posted step: puts the notice for tag into holder over the whole editor, in front with the
    keyboard focus, unless holder already has one. Its close resets holder later, and only while
    holder still holds that notice. holder must belong to editor. Message thread. */
void showUpdateNotice (juce::Component& editor, std::unique_ptr<UpdateNotice>& holder, const sv::ui::Theme*& theme,
                       const juce::String& tag);
} // namespace sv::ui

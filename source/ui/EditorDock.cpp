// The studio's and the dock's actions, and the studio's status line.

#include "ui/SkyvendaleEditor.h"

#include "ui/EditorSettings.h"

int SkyvendaleEditor::currentDockTab() const
{
    return dockTab;
}

void SkyvendaleEditor::showDockTab (int) {}
void SkyvendaleEditor::toggleEffectsBrowser() {}
void SkyvendaleEditor::addEffectFromBrowser (const juce::String&) {}
void SkyvendaleEditor::openVocalChain (int) {}
void SkyvendaleEditor::refreshSourceRows() {}

bool SkyvendaleEditor::grainsPlaying() const
{
    return false;
}

juce::String SkyvendaleEditor::studioStatusText() const
{
    return {};
}

std::vector<StudioView::Ghost> SkyvendaleEditor::pendingGhosts() const
{
    return {};
}

void SkyvendaleEditor::studioTrackClicked (int) {}

void SkyvendaleEditor::saveLaneHeight (int height)
{
    sv::ui::settings::set ("laneHeight", height);
}

void SkyvendaleEditor::openMasterEffects() {}

bool SkyvendaleEditor::masterDockShown() const
{
    return false;
}

void SkyvendaleEditor::dropEffectOnTrack (int track, const juce::String& effect)
{
    addFx (track, effect);
}

void SkyvendaleEditor::drawSingSection (const juce::String&) {}
void SkyvendaleEditor::openTrackEditor (int) {}
void SkyvendaleEditor::addDrawnTake (const juce::File&, int, const juce::String&, double, const juce::String&) {}
void SkyvendaleEditor::flashStudioMessage (const juce::String&) {}
void SkyvendaleEditor::addFx (int, const juce::String&) {}

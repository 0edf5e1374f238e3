// The poll's page refreshes.

#include "ui/SkyvendaleEditor.h"

void SkyvendaleEditor::refreshStudioMaster() {}
void SkyvendaleEditor::refreshWriteSuggestion() {}
void SkyvendaleEditor::refreshDock() {}
void SkyvendaleEditor::refreshVocalsPage() {}
void SkyvendaleEditor::refreshVoiceFeatures() {}
void SkyvendaleEditor::refreshAiLayerButton() {}

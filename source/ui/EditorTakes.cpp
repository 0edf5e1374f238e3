// Takes and mastering from the studio header, and the AI layer popup.

#include "ui/SkyvendaleEditor.h"

void SkyvendaleEditor::listenToTake (int) {}
void SkyvendaleEditor::mixTakes() {}
void SkyvendaleEditor::masterTargetChanged() {}
void SkyvendaleEditor::toggleMasterCompare() {}
void SkyvendaleEditor::runAiLayer() {}
void SkyvendaleEditor::openAiLayer (int, int) {}
void SkyvendaleEditor::aiLayerForTrack (int) {}

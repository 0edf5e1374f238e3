// The sound page's instruments: a sample, a one-shot and a chopped vocal.

#include "ui/SkyvendaleEditor.h"

void SkyvendaleEditor::chooseSample() {}
void SkyvendaleEditor::showOneShotMenu() {}
void SkyvendaleEditor::chopMyVocal() {}

#pragma once

// svhost run --open DIR with the offline renders: --mix FILE.json sets the studio mix (the plug-in
// state's "studioMix" rows, with pump, feel and master beside them), then --master N masters the
// song, --mix-now bounces the current mix, --drag T hands out track T's file and --section FIRST
// COUNT renders sections for the voice helper, and --export FOLDER runs the export panel's worker
// into FOLDER, printing its texts and the files it wrote.

#include "plugin/SkyvendaleProcessor.h"

namespace svhost
{
/** Applies a mix file to the opened song's rows, pump, feel and master bus. Throws
    std::runtime_error for a file that is not such a mix. Message thread. */
void applyMixFile (SkyvendaleProcessor& processor, const juce::File& file);

struct RenderRequests
{
    int master = -1; // a preset 0-4
    bool mixNow = false;
    int drag = -1000; // none
    int sectionFirst = -1, sectionCount = 0;
    bool section = false;
    // --export FOLDER --what W --type T --rate R: the export panel's worker, headless.
    juce::File exportFolder;
    int exportWhat = 0, exportType = 0;
    double exportRate = 48000.0;
};

/** Runs the requested renders in that order and reports each: the master's threshold, trials, gain,
    loudness, peak, report, keys and file; the files of the others. Message thread. */
juce::var runRenders (SkyvendaleProcessor& processor, const RenderRequests& requests);
} // namespace svhost

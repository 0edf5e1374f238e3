#pragma once

// The export panel's work, headless: the open song's mix, stems and MIDI converted into a folder the
// user picked, with a progress text before each file and one result text at the end. The files come
// from ExportSources (the processor in the program, a fake in tests); the worker only reads them.

#include "song/files/ExportConvert.h"
#include "song/job/SongJobStatus.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace sv::song::inline job
{
/** What an export writes: 0 the mix, 1 the stems, 2 the MIDI, 3 everything in one folder. */
enum ExportWhat
{
    exportMix,
    exportStems,
    exportMidi,
    exportEverything
};

struct ExportChoice
{
    int what = exportMix;
    int type = wav24; // ExportType
    double sampleRate = 48000.0;
    juce::File folder; // the folder the user picked
    AacEncoder encoder;
};

/** Where an export's files come from. Called on the export's worker thread. */
class ExportSources
{
public:
    virtual ~ExportSources() = default;

    /** A copy of the song job's status. */
    virtual Status status() = 0;
    /** The open song's folder now; empty without one. */
    virtual juce::File songFolder() = 0;
    /** Whether the master is heard: a master preset chosen and the master switch on. */
    virtual bool masterOn() = 0;
    /** The master for the current settings (made first when they changed); empty when none. */
    virtual juce::File masteredFile() = 0;
    /** A bounce of the current mix; empty when none. */
    virtual juce::File mixNowFile() = 0;
    /** The file to drag out for track: its stem, or a print with its effects. */
    virtual juce::File fileToDrag (int track) = 0;
    /** The song's MIDI file for a DAW, made when needed; empty when it can't be. */
    virtual juce::File allMidi() = 0;
    /** Shows a folder in the system's file browser. */
    virtual void reveal (const juce::File& folder) = 0;
};

/** The progress and result texts; finished is true for the last one. */
using ExportReport = std::function<void (const juce::String& text, bool finished)>;

/** Runs the export to its end: "Exporting the mix...", "Exporting track i of n...", then "Done: n
    files exported." or "Done, but " + the last error ("No song to export" without a song). Reveals
    the output folder when a file was written. Blocks: the export's worker thread. */
void runExport (ExportSources& sources, const ExportChoice& choice, const ExportReport& report);

/** file, or the first free name beside it in the framework's numbering when it exists (Night
    Drive.wav, then Night Drive2.wav; Take 3, then Take 3_2). */
juce::File uniqueExportName (const juce::File& file);
} // namespace sv::song::job

#pragma once

// Drum loops used as drum samples, cut into a kit of their own: each drum sound's strongest hit
// becomes a short one-shot in the app folder's "kit cuts" folder, and when the loop's tempo is
// known its rhythm is kept as notes so that drum parts can play the loop's own pattern.
//
// The cut files are named from the loop's path and length, so a later run finds them and does not
// cut again. The records are kept for the life of the object (the song job's), never refreshed.
// Job thread only: nothing here is locked.
//
//     KitCuts kits (appFolder.getChildFile (KitCuts::folderName));
//     if (kits.cutKitLoops (song))   // the song's drum samples now point at cuts
//         part.remix = KitCuts::remixText;

#include "base/DrumNotes.h"
#include "song/library/Library.h"
#include "song/model/Song.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace sv::song::inline library
{
/** One drum loop as read and cut. */
struct KitLoop
{
    bool ok = false;                  // read, and enough hits to count as a drum loop; never used otherwise
    std::map<int, juce::String> cuts; // cut kind (36, 38, 42, 46, 70) -> full path of its one-shot file
    int mainNote = drum::closedHat;   // the kind with the most hits
    float mainShare = 0.0f;           // its hits / all hits
    std::vector<Note> notes;          // the rhythm in beats from the loop start (pitch = cut kind); empty without a tempo
    double beats = 0.0;               // whole bars x 4, 4..64; 0 without a tempo
};

class KitCuts
{
public:
    static constexpr const char* folderName = "kit cuts";
    static constexpr const char* remixText = "drum loops cut into their hits: each row plays its own sound, in the loop's own pattern";

    /** Cuts go to folder (created when missing); an empty folder means the app folder's "kit cuts".
        ears label a loop without a tempo in its name by listening. */
    explicit KitCuts (juce::File folder = {}, Library::Ears ears = Library::programEars());

    /** The record of the loop at path, read and cut on first use and kept from then on (also when
        it failed). Never fails: problems leave ok false. The reference stays valid for the object's life. */
    KitLoop& kitLoopOf (const juce::String& path);

    /** The cut kind that stands in for a drum note (closed and open hat stand in for each other,
        then the loop's main kind, then its lowest), or -1 when the loop has no cuts. */
    static int cutKindFor (const KitLoop& loop, int note);

    /** The kind a drum note asks for: 36 kick; 38 snare and 39 clap; 42 and 46 hats; 70 anything else. */
    static int kindOfNote (int note);

    /** Swaps the song's drum samples (never the crash, 49) that are drum loops for their cuts, and
        makes drum parts without their own kit play the loops' patterns in place of the generated
        notes, restarting at every section. True when at least one drum sample became a cut. */
    bool cutKitLoops (Song& song);

    /** The loop a cut file was cut from (full paths), or empty when path is no cut of this object's. */
    juce::String loopBehind (const juce::String& cutPath) const;

    /** Cut file path -> loop path, for every cut made or found. */
    const std::map<juce::String, juce::String>& cutSources() const { return sources; }

    /** Every loop read so far, by path. */
    const std::map<juce::String, KitLoop>& kitLoops() const { return loops; }

    juce::File folder() const;

    /** The file name of a cut: first 40 characters of the loop's name, its path's 64-bit hash in
        hex, its length in frames and the kind, e.g. "Beat 1f3a9c-235200 36.wav". */
    static juce::String cutFileName (const juce::String& loopPath, juce::int64 frames, int kind);

private:
    void read (const juce::String& path, KitLoop& loop);

    juce::File cutFolder;
    Library::Ears ears;
    std::map<juce::String, KitLoop> loops;        // never erased: references stay valid
    std::map<juce::String, juce::String> sources; // cut path -> loop path
};
} // namespace sv::song::library

#pragma once

// Writing one whole new song on the song job's thread: the target, the library picks, the
// generated parts or loop layers, drum-kit cuts, transitions, the render into a new song folder,
// and the publish and save that make it the open song. The outcome is the job status: stage 4
// with the ready sentence, or stage 5 with the reason.
//
// The render, the DAW helper, the kit cuts and the transitions are called through Config, so a
// test can stand in for them; an empty step is skipped.

#include "song/compose/WriteSteps.h"
#include "song/job/EditContext.h"
#include "song/job/SessionFile.h"
#include "song/job/WriteRequest.h"
#include "song/library/LoopPicking.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

namespace sv::song::inline work
{
/** What one take of a multi-take write adds to the request's options. */
struct TakeSettings
{
    juce::String titleSuffix; // appended to the generated title
    juce::StringArray avoid;  // sample paths and "pack:" + pack names the take should not repeat
};

class SongWriter
{
public:
    using Render = std::function<bool (const Song&, const RenderSettings&, const juce::File& folder, Rendered&,
                                       std::function<void (float)> progress, std::function<bool()> cancel)>;
    /** Writes the DAW helper files of a song; returns the helper device file, or a missing file. */
    using SongHelper = std::function<juce::File (const Song&, const Rendered&)>;
    /** Turns drum loops among the song's drum samples into kits; true when any was cut. */
    using CutKitLoops = std::function<bool (Song&)>;
    /** The transitions track of a song, from the usable library (seed, the song's packs, the genre words). */
    using MakeTransitions = std::function<Part (const Library& usable, const Song&, juce::uint32 seed, const juce::StringArray& packs,
                                                const juce::StringArray& genreWords)>;

    /** The steps a write calls out to; the constructor fills each with the program's own. */
    struct Config
    {
        Render render;                   // the song renderer
        SongHelper songHelper;           // none until the processor installs one
        CutKitLoops cutKitLoops;         // the job's kit cuts
        MakeTransitions makeTransitions; // the transitions track
    };

    /** Seconds each stage of the last write took. */
    struct Timings
    {
        double compose = 0, pick = 0, cut = 0, layers = 0, render = 0, publish = 0, total = 0;
    };

    /** Writes through context, which must outlive the writer. */
    explicit SongWriter (EditContext& context);

    /** Change only before the job thread starts (tests replace the render, for one). */
    Config& config() { return setup; }

    /** Writes one song and publishes it. Job thread. */
    void write (const WriteRequest& request, const TakeSettings& take = {});

    const Timings& lastTimings() const { return timings; }

    /** How many reference and write requests have ended, however they ended: a driver that is the
        only one to submit requests waits for this to change. Any thread. */
    int requestsFinished() const { return finished.load(); }

    /** Counts a request as ended when it goes out of scope, also when the request throws. */
    struct FinishedRequest
    {
        SongWriter& writer;
        ~FinishedRequest() { ++writer.finished; }
    };

private:
    struct Draft;

    void pick (Draft& draft);
    void addLibraryLoops (Draft& draft);
    void addSampleLayers (Draft& draft);
    void addLoopTrack (Draft& draft);
    void addTransitions (Draft& draft);
    bool renderSong (Draft& draft);
    bool placeSong (Draft& draft);
    job::Session sessionOf (const Draft& draft) const;
    void publishSong (Draft& draft);

    EditContext& context;
    Config setup;
    Timings timings;
    std::atomic<int> finished{ 0 };
};

/** Prints "[timing] label seconds-since-last-mark" when SV_TIMING is set. Any thread. */
void timingMark (const char* label);
} // namespace sv::song::work

#pragma once

// Whether a poll tick repaints the studio, as pure functions: keys of what a paint draws from the
// status copy and from a meter, the record of what the last repainting tick saw compared with the same
// taken now, and the bar the playhead stands on. An idle studio then paints nothing.

#include "song/job/SongJobStatus.h"
#include "ui/widgets/MeterBar.h"

#include <cstdint>

namespace sv::ui::studio
{
/** A running 64-bit key (FNV-1a) of values a paint draws: equal values give equal keys, and any
    change changes the key but for a one in 2^64 chance. */
class DrawKey
{
public:
    DrawKey& add (double value);
    DrawKey& add (const juce::String& text);
    std::uint64_t value() const noexcept { return hash; }

private:
    void addBytes (const void* data, size_t size);
    std::uint64_t hash = 14695981039346656037ull;
};

/** The key of what the studio draws of status: whether a song is open, its version, the pending
    edits, the tempo and sections, and each track's name, source, stem, group, colour, kind, lock,
    reversal, pitch, silenced spans and split points. Other fields leave it unchanged. */
std::uint64_t songKey (const sv::song::job::Status& status);

/** Adds what sv::ui::drawMeterBar draws of meter: its level's fill, its peak line (when one is drawn)
    and the line's red. A level fallen below the bar's floor adds what silence does. */
void addMeter (DrawKey& key, const sv::ui::MeterBallistics& meter);

/** What a paint draws from values that change without the view being told: the song, the processor's
    values, the editor's and the view's own state, the shown meters and envelopes. */
struct Drawn
{
    std::uint64_t song = 0;      // songKey
    std::uint64_t processor = 0; // transport but the play position, takes, mixes, feel, master effects
    std::uint64_t editor = 0;    // theme, status text, ghosts, open track, master shown, snap setting
    std::uint64_t view = 0;      // size, rows window, folds, picks, hover, drags
    std::uint64_t meters = 0;    // the shown tracks' meters
    std::uint64_t envelopes = 0; // the shown audio lanes' envelopes, null while one is read
    double playhead = -1.0;      // the playhead's bar, -1 while none is drawn
    float masterBar = 0.0f;      // the master clip bar's fraction
    bool animating = false;      // a record pulse or a ghost's shimmer moves with the clock

    bool operator== (const Drawn&) const = default;
};

/** Whether a tick paints: what would be drawn now differs from what was, or it moves with the clock. */
bool needsPaint (const Drawn& painted, const Drawn& now);

/** The bar the playhead is drawn at (positions in samples at 48 kHz); -1 when none is drawn: no song
    loaded, a tempo not above 0, or neither playing nor a play bar set. */
double playheadBar (bool playing, double playPosition, std::int64_t songLength, double tempo, double playBar);
} // namespace sv::ui::studio

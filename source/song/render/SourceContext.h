#pragma once

// What the part renderer tells each of its sources about the render.

namespace sv::song::inline render
{
/** What the part renderer knows about the render when it runs a source. */
struct SourceContext
{
    double sampleRate = 48000.0;
    double samplesPerBeat = 24000.0;
    int length = 0; // render length in samples

    double samplesPerBar() const noexcept { return 4.0 * samplesPerBeat; }
};
} // namespace sv::song::render

#pragma once

// Every audio file the program reads is opened here: one shared set of formats, and the container and
// header checked before anything is allocated, so a damaged or forged file can't crash, hang or ask
// for gigabytes.

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>
#include <memory>

namespace sv::inline base::audioin
{
/** What a header must stay within to be opened. Callers with stricter needs pass their own. */
struct Limits
{
    double lowestRate = 1.0;
    double highestRate = 768000.0; // above any real recording
    int mostChannels = 64;
    juce::int64 mostFrames = std::numeric_limits<int>::max(); // buffers are indexed by int
    double longestSeconds = std::numeric_limits<double>::infinity();
};

enum class Refusal
{
    none,
    missing,    // no such file
    unreadable, // no format could open it
    badFormat,  // its rate or channel count is outside the limits
    badLength   // its length is negative or beyond the limits
};

/** An opened file: the reader (null when refused), why it was refused, and what its header claims. */
struct Opened
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    Refusal refusal = Refusal::missing;
    double sampleRate = 0.0;
    int channels = 0;
    /** The frames the file really holds: an uncompressed file cut off after its header was written
        holds no more than its bytes allow. */
    juce::int64 frames = 0;
};

/** A stream over a regular file, opened without blocking; null for a missing file, a folder, a FIFO,
    a device or a socket, whose open or read could wait for good. Any thread. */
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file);

/** Opens a file by what its bytes hold, checking its container and header against limits first
    (see AudioCheck.h): a damaged or forged file is refused, never handed to a framework reader. Any thread. */
Opened openChecked (const juce::File& file, const Limits& limits = {});

/** The reader of openChecked, or null. */
std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, const Limits& limits = {});

/** Opens a stream with the same checks as a file; the reader owns the stream. Any thread. */
std::unique_ptr<juce::AudioFormatReader> open (std::unique_ptr<juce::InputStream> stream, const Limits& limits = {});

/** What a header says, without reading any audio. */
struct Info
{
    bool readable = false; // opened within the limits
    juce::String format;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 frames = 0;
    int bitsPerSample = 0;

    double seconds() const noexcept { return sampleRate > 0.0 ? (double) frames / sampleRate : 0.0; }
};

/** The header of a file some format can open (readable only within limits); all zero otherwise. */
Info info (const juce::File& file, const Limits& limits = {});

enum class Layout
{
    everyChannel, // as many channels as the file
    stereo,       // two: a mono file plays on both
    keepMono      // two, or one for a mono file
};

/** The most one read may allocate for its samples. */
inline constexpr juce::int64 mostDecodedBytes = juce::int64 (1) << 30;

/** Reads frames from the start of an opened file into `into`, sized to them; false when the read fails
    or would take more than mostDecodedBytes. */
bool read (juce::AudioFormatReader& reader, int frames, Layout layout, juce::AudioBuffer<float>& into);

struct Audio
{
    juce::AudioBuffer<float> buffer; // no samples when the file was refused or couldn't be read
    double sampleRate = 0.0;
};

/** Reads at most a file's first longestSeconds, as far as its header's length goes (a cut-off file's
    missing end reads as silence). Any thread. */
Audio read (const juce::File& file, Layout layout, double longestSeconds, const Limits& limits = {});
} // namespace sv::base::audioin

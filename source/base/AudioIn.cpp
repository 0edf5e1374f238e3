// Opening and reading audio files: one format manager for the whole program, and the header checks
// every reader passes before its caller sees it.

#include "base/AudioIn.h"
#include "base/AudioCheck.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sv::inline base::audioin
{
namespace
{
    // Registers in its constructor, so that the static in formats() is complete before any thread
    // can see it.
    struct Formats : juce::AudioFormatManager
    {
        Formats() { registerBasicFormats(); }
    };

    /** Built once, on first use. Creating readers only reads the list of formats, and every reader is
        a new object owning its own stream, so any number of threads may open files through it at once. */
    juce::AudioFormatManager& formats()
    {
        static Formats manager;
        return manager;
    }

    /** Reads a regular file through its descriptor, at the stream's own position. */
    class RegularFileStream final : public juce::InputStream
    {
    public:
        // Takes ownership of the descriptor, which must be open for reading; the destructor closes
        // it.
        explicit RegularFileStream (int descriptor) : fd (descriptor) {}
        ~RegularFileStream() override { ::close (fd); }

        juce::int64 getTotalLength() override
        {
            // Asked afresh on each call, so a file that grows or shrinks is seen at its present
            // size. A failure counts as empty, which also makes isExhausted true.
            struct stat info = {};
            return ::fstat (fd, &info) == 0 ? (juce::int64) info.st_size : 0;
        }

        bool isExhausted() override { return position >= getTotalLength(); }

        int read (void* destination, int bytes) override
        {
            int done = 0;
            // pread may return less than asked, so the loop goes on until the request is filled,
            // the file ends or an error occurs. An interrupted call is simply repeated. It reads
            // at an explicit position and leaves the descriptor's own offset alone.
            while (done < bytes)
            {
                const auto got = ::pread (fd, static_cast<char*> (destination) + done, (size_t) (bytes - done), (off_t) position);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                done += (int) got;
                position += got;
            }
            return done;
        }

        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            // Not held to the file's length: a position past the end is kept, and reading there
            // returns 0.
            position = std::max<juce::int64> (0, newPosition);
            return true;
        }

    private:
        int fd;
        juce::int64 position = 0;
    };

    // Checks what the reader reports against the caller's limits, after the container's own fixed
    // checks.
    Refusal refusalOf (const juce::AudioFormatReader& reader, const Limits& limits)
    {
        const double rate = reader.sampleRate;
        const auto channels = (int) reader.numChannels;
        // Written as a negated range so that a NaN rate is refused as well.
        if (!(rate >= limits.lowestRate && rate <= limits.highestRate) || channels < 1 || channels > limits.mostChannels)
            return Refusal::badFormat;
        const auto frames = reader.lengthInSamples;
        // The time limit is compared as frames: 600 seconds at 48000 Hz allows 28800000. The rate
        // has passed the check above by now.
        if (frames < 0 || frames > limits.mostFrames || (double) frames > limits.longestSeconds * rate)
            return Refusal::badLength;
        return Refusal::none;
    }

    // Names a container refused before any reader existed to give its own name; info uses it for
    // that case. An unknown kind gives an empty string.
    juce::String formatName (Container::Kind kind)
    {
        switch (kind)
        {
            case Container::Kind::wav:
                return "WAV file";
            case Container::Kind::aiff:
                return "AIFF file";
            case Container::Kind::flac:
                return "FLAC file";
            case Container::Kind::ogg:
                return "Ogg-Vorbis file";
            case Container::Kind::mp3:
                return "MP3 file";
            case Container::Kind::unknown:
                break;
        }
        return {};
    }

    /** The stream checked and handed to a reader: WAV and AIFF as their clean copy, other kinds to
        every format in turn. The reader's length is cut to what the stream's bytes can hold. */
    Opened openStream (std::unique_ptr<juce::InputStream> stream, const Limits& limits, Container& container)
    {
        // The container is filled in for the caller even on failure, since info describes refused
        // files from it. With no stream it keeps its defaults.
        Opened opened;
        opened.refusal = Refusal::unreadable;
        if (stream == nullptr)
            return opened;
        const auto start = stream->getPosition();
        container = checkContainer (*stream);
        opened.refusal = container.refusal;
        // The header made sense but its format isn't taken, so the caller is told what was found.
        if (container.refusal == Refusal::badFormat || container.refusal == Refusal::badLength)
        {
            opened.sampleRate = container.sampleRate;
            opened.channels = container.channels;
        }
        // The check has moved the stream, and both the readers and cleanStream need it back at the
        // container's first byte.
        if (container.refusal != Refusal::none || !stream->setPosition (start))
            return opened;

        // Ownership passes along from here. The WAV and AIFF calls take a raw pointer, hence the
        // release, and their true argument makes them delete the stream if they can't open it.
        auto clean = cleanStream (std::move (stream), container);
        std::unique_ptr<juce::AudioFormatReader> reader;
        if (container.kind == Container::Kind::wav)
            reader.reset (juce::WavAudioFormat().createReaderFor (clean.release(), true));
        else if (container.kind == Container::Kind::aiff)
            reader.reset (juce::AiffAudioFormat().createReaderFor (clean.release(), true));
        else
            reader.reset (formats().createReaderFor (std::move (clean)));
        if (reader == nullptr)
        {
            opened.refusal = Refusal::unreadable;
            return opened;
        }
        // The cut comes before the limits are applied, so a short file whose header claims a huge
        // length is judged by what it holds. A count of -1 leaves the reader's figure alone.
        if (container.frames >= 0)
            reader->lengthInSamples = std::min (reader->lengthInSamples, container.frames);
        opened.sampleRate = reader->sampleRate;
        opened.channels = (int) reader->numChannels;
        opened.frames = std::max<juce::int64> (0, reader->lengthInSamples);
        opened.refusal = refusalOf (*reader, limits);
        // The reader is handed over only when it passes; rate, channels and frames stay filled in
        // either way, so a refusal can be explained.
        if (opened.refusal == Refusal::none)
            opened.reader = std::move (reader);
        return opened;
    }
} // namespace

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file)
{
    // The type is checked before the open, and again on what was opened, in case the path changed
    // between; opening without blocking keeps a FIFO from waiting for a writer.
    const auto path = file.getFullPathName().toRawUTF8();
    // An empty path, a failed lookup and anything but a regular file, such as a directory or
    // device, give a null stream, which openStream reports as unreadable.
    struct stat info = {};
    if (file.getFullPathName().isEmpty() || ::stat (path, &info) != 0 || !S_ISREG (info.st_mode))
        return nullptr;
    // O_CLOEXEC keeps the descriptor from being inherited by programs started later.
    const int fd = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // No stream owns the descriptor yet, so this path has to close it itself.
    if (::fstat (fd, &info) != 0 || !S_ISREG (info.st_mode))
    {
        ::close (fd);
        return nullptr;
    }
    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
    // From here the stream owns the descriptor. Non-blocking mode has been turned off again, so
    // reads wait for their data.
    return std::make_unique<RegularFileStream> (fd);
}

Opened openChecked (const juce::File& file, const Limits& limits)
{
    // A path that isn't an existing file returns a default Opened, without a reader.
    if (!file.existsAsFile())
        return {};
    Container container;
    return openStream (openRegularFile (file), limits, container);
}

std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, const Limits& limits)
{
    // Drops the reason for a refusal; call openChecked when it is needed. The result is null on
    // any failure.
    return openChecked (file, limits).reader;
}

std::unique_ptr<juce::AudioFormatReader> open (std::unique_ptr<juce::InputStream> stream, const Limits& limits)
{
    // Takes over the stream and reads the container from its current position, which need not be
    // zero.
    Container container;
    return openStream (std::move (stream), limits, container).reader;
}

Info info (const juce::File& file, const Limits& limits)
{
    Info info;
    if (!file.existsAsFile())
        return info;
    // Opened with rate, channel and frame limits out of the way, so a file beyond the caller's
    // limits can still be described; those limits decide only the readable flag further down.
    Limits any;
    any.lowestRate = 0.0;
    any.highestRate = std::numeric_limits<double>::infinity();
    any.mostChannels = std::numeric_limits<int>::max();
    any.mostFrames = std::numeric_limits<juce::int64>::max();
    Container container;
    const auto opened = openStream (openRegularFile (file), any, container);
    // The container checks have fixed bounds that the wide limits don't lift. A file refused by
    // them has no reader, so it is described from its header and readable is left at its default.
    if (container.refusal == Refusal::badFormat || container.refusal == Refusal::badLength)
    {
        info.format = formatName (container.kind);
        info.sampleRate = container.sampleRate;
        info.channels = container.channels;
        info.bitsPerSample = container.bits;
        return info;
    }
    if (opened.reader == nullptr)
        return info;
    const auto& reader = *opened.reader;
    // The same test that openStream made, now with the caller's real limits.
    info.readable = refusalOf (reader, limits) == Refusal::none;
    info.format = reader.getFormatName();
    info.sampleRate = reader.sampleRate;
    info.channels = (int) reader.numChannels;
    info.frames = opened.frames;
    info.bitsPerSample = (int) reader.bitsPerSample;
    return info;
}

// Decodes from the start of the reader into a buffer it sizes itself; what into held before is
// lost. A negative frame count is treated as zero.
bool read (juce::AudioFormatReader& reader, int frames, Layout layout, juce::AudioBuffer<float>& into)
{
    const bool mono = reader.numChannels < 2;
    // Apart from everyChannel, the result is stereo unless keepMono meets a mono source. A source
    // with more channels then gives only its first two.
    const int channels = layout == Layout::everyChannel ? (int) reader.numChannels : (layout == Layout::keepMono && mono ? 1 : 2);
    // what the buffer will take, in 64 bits before anything is allocated
    if ((juce::int64) channels * std::max (0, frames) * (juce::int64) sizeof (float) > mostDecodedBytes)
        return false;
    into.setSize (channels, std::max (0, frames));
    // Resizing doesn't zero new memory, so the buffer is silenced before the reader fills it.
    into.clear();
    if (!reader.read (&into, 0, into.getNumSamples(), 0, true, true))
        return false;
    // A mono source asked for as stereo gets the same samples on both sides.
    if (mono && channels == 2)
        into.copyFrom (1, 0, into, 0, 0, into.getNumSamples());
    return true;
}

Audio read (const juce::File& file, Layout layout, double longestSeconds, const Limits& limits)
{
    Audio audio;
    // The negated test turns away NaN along with zero and negative lengths.
    if (!(longestSeconds > 0.0))
        return audio;
    const auto reader = open (file, limits);
    if (reader == nullptr)
        return audio;
    const double rate = reader->sampleRate;
    // Capped in floating point before the conversions, so an infinite or huge length still fits an
    // int. At 44100 Hz, 2.5 seconds comes to 110250 frames, and a shorter file is read whole.
    const double longest = std::min (longestSeconds * rate, (double) std::numeric_limits<int>::max() - 1.0);
    const auto frames = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) longest);
    if (frames < 1 || !read (*reader, frames, layout, audio.buffer))
    {
        // The failed read may already have sized the buffer, so it is emptied: callers can tell
        // failure by a buffer without samples.
        audio.buffer.setSize (0, 0);
        return audio;
    }
    // Set only on success, together with a filled buffer.
    audio.sampleRate = rate;
    return audio;
}
} // namespace sv::base::audioin

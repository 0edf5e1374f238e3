#include "song/files/WavFileWriter.h"

#include <climits>
#include <cstring>

namespace sv::song::inline files
{
namespace
{
    constexpr int streamBuffer = 1 << 20; // large writes: the kernel copy is the cost, not the calls
    constexpr int encodeFrames = 1 << 15; // a write call each 192 kB of stereo 24-bit
    constexpr int headerBytes = 104;      // RIFF, WAVE, JUNK or ds64, extensible fmt, data: a fixed size

    /** The framework's float to integer step: full scale maps to the int range, rounded to nearest. */
    inline std::int32_t toInt32 (float sample) noexcept
    {
        const double s = sample;
        if (s <= -1.0)
            return INT_MIN;
        if (s >= 1.0)
            return INT_MAX;
        return juce::roundToInt ((double) INT_MAX * s);
    }

    template <int bits, int channels> void encode (const float* const* in, int start, int count, char* out) noexcept
    {
        for (int i = start; i < start + count; ++i)
            for (int ch = 0; ch < channels; ++ch)
            {
                const float sample = in[ch][i];
                if constexpr (bits == 32)
                {
                    std::memcpy (out, &sample, 4); // float data, little-endian on every target we build for
                    out += 4;
                }
                else
                {
                    const auto v = (std::uint32_t) (toInt32 (sample) >> (32 - bits));
                    *out++ = (char) (v & 0xff);
                    *out++ = (char) ((v >> 8) & 0xff);
                    if constexpr (bits == 24)
                        *out++ = (char) ((v >> 16) & 0xff);
                }
            }
    }

    template <int bits> void encode (const float* const* in, int channels, int start, int count, char* out) noexcept
    {
        if (channels == 1)
            encode<bits, 1> (in, start, count, out);
        else
            encode<bits, 2> (in, start, count, out);
    }

    void put16 (char*& p, std::uint32_t v) noexcept
    {
        *p++ = (char) (v & 0xff);
        *p++ = (char) ((v >> 8) & 0xff);
    }

    void put32 (char*& p, std::uint32_t v) noexcept
    {
        put16 (p, v & 0xffff);
        put16 (p, v >> 16);
    }

    void put64 (char*& p, std::uint64_t v) noexcept
    {
        put32 (p, (std::uint32_t) v);
        put32 (p, (std::uint32_t) (v >> 32));
    }

    void putName (char*& p, const char* name) noexcept
    {
        std::memcpy (p, name, 4);
        p += 4;
    }
} // namespace

WavFileWriter::WavFileWriter (const juce::File& target, double rate, int channels, int bits)
    : sampleRate (rate), numChannels (channels), bitsPerSample (bits)
{
    if ((channels == 1 || channels == 2) && (bits == 16 || bits == 24 || bits == 32) && rate > 0.0)
    {
#if JUCE_WINDOWS
        file = _wfopen (target.getFullPathName().toWideCharPointer(), L"wb");
#else
        file = std::fopen (target.getFullPathName().toRawUTF8(), "wb"); // empties it
#endif
        if (file == nullptr)
            return;
        std::setvbuf (file, nullptr, _IONBF, 0); // the encoded blocks are the writes
        encoded.resize ((size_t) (encodeFrames * channels * bits / 8));
        if (!writeHeader())
            failed = true;
        return;
    }

    auto out = std::make_unique<juce::FileOutputStream> (target, streamBuffer);
    if (!out->openedOk() || !out->setPosition (0) || out->truncate().failed())
        return;
    auto* raw = out.get();
    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (raw, rate, (unsigned) channels, bits, {}, 0));
    if (writer != nullptr)
    {
        out.release(); // the writer owns the stream now
        stream = raw;
    }
}

WavFileWriter::~WavFileWriter()
{
    if (file != nullptr)
        std::fclose (file);
}

bool WavFileWriter::writeHeader()
{
    // The layout the framework's writer gives a mono or stereo file with no metadata: a plain
    // format chunk after a JUNK chunk, which becomes a ds64 chunk (and the format chunk the
    // extensible one) past 4 GB, so the header keeps its size.
    const std::uint64_t frameBytes = (std::uint64_t) (numChannels * bitsPerSample / 8);
    const bool rf64 = bytesWritten >= 0x100000000ull;
    std::uint64_t riffSize = 4 + 8 + 40 + 8 + bytesWritten + (bytesWritten & 1) + 8 + 28;
    riffSize += riffSize & 1;

    char header[headerBytes]{};
    char* p = header;
    putName (p, rf64 ? "RF64" : "RIFF");
    put32 (p, rf64 ? 0xffffffffu : (std::uint32_t) riffSize);
    putName (p, "WAVE");
    if (rf64)
    {
        putName (p, "ds64");
        put32 (p, 28);
        put64 (p, riffSize);
        put64 (p, bytesWritten);
        p += 12;
    }
    else
    {
        putName (p, "JUNK");
        put32 (p, 28 + 24);
        p += 28 + 24;
    }
    putName (p, "fmt ");
    put32 (p, rf64 ? 40 : 16);
    put16 (p, rf64 ? 0xfffe : (bitsPerSample == 32 ? 3u : 1u)); // extensible, or float or PCM
    put16 (p, (std::uint32_t) numChannels);
    put32 (p, (std::uint32_t) (int) sampleRate);
    put32 (p, (std::uint32_t) (int) ((double) frameBytes * sampleRate));
    put16 (p, (std::uint32_t) frameBytes);
    put16 (p, (std::uint32_t) bitsPerSample);
    if (rf64)
    {
        put16 (p, 22);
        put16 (p, (std::uint32_t) bitsPerSample);
        put32 (p, 0);                             // no channel mask for mono or stereo
        put32 (p, bitsPerSample == 32 ? 3u : 1u); // the IEEE float or PCM sub-format GUID
        put16 (p, 0x0000);
        put16 (p, 0x0010);
        const unsigned char guidTail[8] = { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        std::memcpy (p, guidTail, 8);
        p += 8;
    }
    putName (p, "data");
    put32 (p, rf64 ? 0xffffffffu : (std::uint32_t) bytesWritten);
    jassert (p == header + headerBytes);

    return std::fseek (file, 0, SEEK_SET) == 0 && std::fwrite (header, 1, headerBytes, file) == (size_t) headerBytes &&
           std::fseek (file, 0, SEEK_END) == 0;
}

bool WavFileWriter::write (const float* const* channels, int numSamples)
{
    if (!isOpenInternal() || failed)
        return false;
    if (numSamples <= 0)
        return true;

    if (writer != nullptr)
    {
        if (!writer->writeFromFloatArrays (channels, (int) writer->getNumChannels(), numSamples))
            failed = true;
        return !failed;
    }

    const int frameBytes = numChannels * bitsPerSample / 8;
    for (int start = 0; start < numSamples && !failed; start += encodeFrames)
    {
        const int count = std::min (encodeFrames, numSamples - start);
        if (bitsPerSample == 16)
            encode<16> (channels, numChannels, start, count, encoded.data());
        else if (bitsPerSample == 24)
            encode<24> (channels, numChannels, start, count, encoded.data());
        else
            encode<32> (channels, numChannels, start, count, encoded.data());
        const auto bytes = (size_t) count * (size_t) frameBytes;
        if (std::fwrite (encoded.data(), 1, bytes, file) == bytes)
            bytesWritten += bytes;
        else
            failed = true;
    }
    return !failed;
}

bool WavFileWriter::finish()
{
    if (writer != nullptr)
    {
        bool ok = !failed && writer->flush(); // the header for the length written
        stream->flush();
        ok = ok && stream->getStatus().wasOk();
        writer.reset(); // writes the same header again and closes the file
        stream = nullptr;
        return ok;
    }
    if (file == nullptr)
        return false;
    bool ok = !failed;
    if (ok && (bytesWritten & 1) != 0)
        ok = std::fputc (0, file) != EOF; // chunks are padded to an even length
    ok = ok && writeHeader();
    ok = std::fclose (file) == 0 && ok;
    file = nullptr;
    return ok;
}
} // namespace sv::song::files

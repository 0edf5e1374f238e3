#pragma once

// Audio files and JSON texts that once crashed, hung or exhausted memory, written byte by byte, and
// good files of every format to mutate from. Shared by the hostile-file tests and the fuzz program.

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sv::test::hostile
{
inline void le16 (juce::MemoryOutputStream& out, std::uint32_t v)
{
    out.writeShort ((short) (std::uint16_t) v);
}
inline void le32 (juce::MemoryOutputStream& out, std::uint32_t v)
{
    out.writeInt ((int) v);
}

/** A RIFF chunk whose length field says `claimed` (the real length unless given). */
inline juce::MemoryBlock chunk (const char* id, const juce::MemoryBlock& body, std::int64_t claimed = -1)
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    le32 (out, (std::uint32_t) (claimed >= 0 ? claimed : (std::int64_t) body.getSize()));
    out << body;
    if (body.getSize() % 2 == 1)
        out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock fmt (int tag, int channels, std::uint32_t rate, std::uint32_t bytesPerSecond, int blockAlign, int bits)
{
    juce::MemoryOutputStream out;
    le16 (out, (std::uint32_t) tag);
    le16 (out, (std::uint32_t) channels);
    le32 (out, rate);
    le32 (out, bytesPerSecond);
    le16 (out, (std::uint32_t) blockAlign);
    le16 (out, (std::uint32_t) bits);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock pcm16 (int channels, std::uint32_t rate)
{
    return fmt (1, channels, rate, rate * (std::uint32_t) channels * 2, channels * 2, 16);
}

inline juce::MemoryBlock zeros (size_t bytes)
{
    juce::MemoryBlock b (bytes, true);
    return b;
}

inline juce::MemoryBlock riff (std::initializer_list<juce::MemoryBlock> chunks)
{
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);
    for (auto& c : chunks)
        body << c;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    le32 (out, (std::uint32_t) body.getDataSize());
    out << body.getMemoryBlock();
    return out.getMemoryBlock();
}

/** A WAV with a little silence: the good file the metadata cases add to. */
inline juce::MemoryBlock smallWav()
{
    return riff ({ chunk ("fmt ", pcm16 (2, 44100)), chunk ("data", zeros (4000)) });
}

/** A file written by the framework's own writer for the format, `seconds` of seeded noise. */
inline juce::MemoryBlock written (juce::AudioFormat& format, double seconds, int bits = 16, int channels = 2, double rate = 44100.0)
{
    juce::AudioBuffer<float> noise (channels, (int) (seconds * rate));
    juce::Random random (11);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.3f * std::sin ((float) i * 0.001f));
    juce::MemoryBlock data;
    {
        auto* stream = new juce::MemoryOutputStream (data, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, rate, (unsigned) channels, bits, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            return {};
        }
        writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples());
    }
    return data;
}

/** Where a chunk's body starts in a file, or -1. */
inline int find (const juce::MemoryBlock& file, const char* id)
{
    const auto* bytes = static_cast<const char*> (file.getData());
    for (size_t i = 0; i + 4 <= file.getSize(); ++i)
        if (std::memcmp (bytes + i, id, 4) == 0)
            return (int) i + 8;
    return -1;
}

struct AudioCase
{
    const char* what;
    const char* extension;
    juce::MemoryBlock bytes;
    bool opens;                  // false: refused
    std::int64_t mostFrames = 0; // when it opens: what it may claim to hold
};

/** The hostile audio files, each as it was found. */
inline std::vector<AudioCase> audioCases()
{
    std::vector<AudioCase> cases;
    // 48 bytes: bits > 64, rate 2^32-1, 2^31 bytes a second; the framework divided INT_MIN by -1
    cases.push_back ({ "fmt with 65 bits and an absurd rate", "wav",
                       riff ({ chunk ("fmt ", fmt (1, 1, 0xffffffffu, 0x80000000u, 2, 65)), chunk ("data", zeros (4)) }), false });
    cases.push_back ({ "rate 2^31 Hz", "wav", riff ({ chunk ("fmt ", pcm16 (1, 0x80000000u)), chunk ("data", zeros (4000)) }), false });
    cases.push_back ({ "rate 0", "wav", riff ({ chunk ("fmt ", pcm16 (1, 0)), chunk ("data", zeros (4000)) }), false });
    cases.push_back ({ "block align of another layout", "wav",
                       riff ({ chunk ("fmt ", fmt (1, 2, 44100, 176400, 3, 16)), chunk ("data", zeros (4000)) }), false });
    cases.push_back (
        { "float of 64 bits", "wav", riff ({ chunk ("fmt ", fmt (3, 1, 44100, 352800, 8, 64)), chunk ("data", zeros (4000)) }), false });
    cases.push_back ({ "no fmt", "wav", riff ({ chunk ("data", zeros (4000)) }), false });
    cases.push_back ({ "fmt running past the file", "wav", riff ({ chunk ("fmt ", pcm16 (2, 44100), 0x7ffffff0) }), false });

    // Metadata chunks claiming more than the file: read as if they weren't there.
    const auto withChunk = [] (juce::MemoryBlock extra) {
        return riff ({ chunk ("fmt ", pcm16 (2, 44100)), chunk ("data", zeros (4000)), extra });
    };
    juce::MemoryOutputStream adtl;
    adtl.write ("adtl", 4);
    cases.push_back ({ "LIST adtl of 2^31-1 bytes", "wav", withChunk (chunk ("LIST", adtl.getMemoryBlock(), 0x7fffffff)), true, 1000 });
    juce::MemoryOutputStream cue;
    le32 (cue, 0x7fffffff); // points
    cases.push_back ({ "cue with 2^31-1 points", "wav", withChunk (chunk ("cue ", cue.getMemoryBlock(), 0x7fffffff)), true, 1000 });
    cases.push_back ({ "bext claiming 4 GB", "wav", withChunk (chunk ("bext", zeros (16), 0xfffffff0)), true, 1000 });
    cases.push_back ({ "inst claiming 4 GB", "wav", withChunk (chunk ("inst", zeros (8), 0xfffffff0)), true, 1000 });
    cases.push_back ({ "smpl with 2^31 loops", "wav",
                       withChunk (chunk ("smpl",
                                         []
                                         {
                                             juce::MemoryOutputStream s;
                                             for (int i = 0; i < 7; ++i)
                                                 le32 (s, 0);
                                             le32 (s, 0x80000000u);
                                             le32 (s, 0);
                                             return s.getMemoryBlock();
                                         }())),
                       true, 1000 });
    cases.push_back (
        { "data claiming 4 GB", "wav", riff ({ chunk ("fmt ", pcm16 (2, 44100)), chunk ("data", zeros (4000), 0xfffffff0) }), true, 1000 });

    juce::AiffAudioFormat aiffFormat;
    auto aiff = written (aiffFormat, 0.5);
    {
        auto bits = aiff;
        const int comm = find (bits, "COMM");
        static_cast<unsigned char*> (bits.getData())[comm + 6] = 0x7f; // 32767 bits
        static_cast<unsigned char*> (bits.getData())[comm + 7] = 0xff;
        cases.push_back ({ "AIFF of 32767 bits", "aiff", bits, false });
    }
    {
        auto inst = aiff;
        juce::MemoryOutputStream huge;
        huge.write ("INST", 4);
        huge.writeIntBigEndian ((int) 0xfffffff0);
        huge.writeRepeatedByte (0, 20);
        inst.append (huge.getData(), huge.getDataSize());
        auto* form = static_cast<unsigned char*> (inst.getData()) + 4; // the FORM grows to hold it
        const auto length = (std::uint32_t) inst.getSize() - 8;
        for (int i = 0; i < 4; ++i)
            form[i] = (unsigned char) (length >> (24 - 8 * i));
        cases.push_back ({ "AIFF INST claiming 4 GB", "aiff", inst, true, 22050 });
    }
    juce::FlacAudioFormat flacFormat;
    auto flac = written (flacFormat, 10.0);
    flac.setSize (2560);
    cases.push_back ({ "FLAC cut to 2.5 KB", "flac", flac, true, 44100 });
    {
        auto rate = written (flacFormat, 0.1);
        static_cast<unsigned char*> (rate.getData())[18] = 0; // STREAMINFO's rate: 0 Hz
        static_cast<unsigned char*> (rate.getData())[19] = 0;
        static_cast<unsigned char*> (rate.getData())[20] &= 0x0f;
        cases.push_back ({ "FLAC at 0 Hz", "flac", rate, false });
    }
    {
        // Layer III frames in joint stereo with intensity stereo on: the decoder's intensity stereo
        // indexes past its 576 values on some of them.
        juce::MemoryOutputStream mp3;
        for (int frame = 0; frame < 8; ++frame)
        {
            const unsigned char header[] = { 0xff, 0xfb, 0x90, 0x50 }; // MPEG-1 layer III, 128 kb/s, 44.1 kHz
            mp3.write (header, 4);
            mp3.writeRepeatedByte (0, 413);
        }
        cases.push_back ({ "MP3 in intensity stereo", "mp3", mp3.getMemoryBlock(), false });
    }
    return cases;
}

/** Good files of every format the opener reads. */
inline std::vector<AudioCase> goodAudio()
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    std::vector<AudioCase> cases;
    cases.push_back ({ "WAV 16 bits", "wav", written (wav, 0.05), true, 2205 });
    cases.push_back ({ "WAV 24 bits mono", "wav", written (wav, 0.05, 24, 1), true, 2205 });
    cases.push_back ({ "WAV float", "wav", written (wav, 0.05, 32, 2, 48000.0), true, 2400 });
    cases.push_back ({ "AIFF", "aiff", written (aiff, 0.05), true, 2205 });
    cases.push_back ({ "FLAC", "flac", written (flac, 0.2), true, 8820 });
    cases.push_back ({ "Ogg", "ogg", written (ogg, 0.2), true, 8820 });
    return cases;
}

/** JSON texts that overflowed the stack, lost characters or overflowed integers. */
inline std::string repeated (const std::string& piece, int times)
{
    std::string s;
    s.reserve (piece.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}
/** A FIFO at file: opening it for reading waits until a writer comes. */
inline bool makeFifo (const juce::File& file)
{
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

/** Runs work on a thread of its own; false when it is still waiting on the FIFO after the time
    given, which a writer opening and closing the FIFO then releases, so the test ends. */
template <typename Work>
bool finishesBesideFifo (const juce::File& fifo, Work&& work, std::chrono::seconds most = std::chrono::seconds (60))
{
    auto running = std::async (std::launch::async, std::forward<Work> (work));
    if (running.wait_for (most) == std::future_status::ready)
        return true;
    for (int tries = 0; tries < 100 && running.wait_for (std::chrono::milliseconds (100)) != std::future_status::ready; ++tries)
    {
        const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close (fd);
    }
    return false;
}
} // namespace sv::test::hostile

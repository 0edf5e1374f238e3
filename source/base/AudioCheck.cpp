// Walking audio containers by hand: every length is checked against the file's size before it is
// trusted, and the framework's readers see only headers written here from checked fields.

#include "base/AudioCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace sv::inline base::audioin
{
namespace
{
    // The rate range, both ends included, that rateOk applies to WAV, AIFF and FLAC headers. MP3
    // and Ogg rates are not looked at here; they meet only the caller's limits, once a reader
    // exists.
    constexpr double lowestRate = 8000.0;
    constexpr double highestRate = 768000.0;
    // With at most 32 bits a sample this keeps a frame to 64 * 32 / 8 = 256 bytes, so the block
    // size fits the 16-bit field written for it.
    constexpr int mostChannels = 64;
    // Bounds the chunk and metadata walks, so a file packed with empty chunks ends them after 4096
    // steps.
    constexpr int mostChunks = 4096;                  // real files have a handful
    constexpr juce::int64 mostDataBytes = 0xfffffff0; // what a 32-bit chunk length holds

    using Kind = Container::Kind;

    // Compares exactly four bytes with no terminator, so both pointers must have four readable
    // bytes behind them.
    bool idIs (const char* bytes, const char* id)
    {
        return std::memcmp (bytes, id, 4) == 0;
    }

    // Each byte is widened to 32 bits before its shift; as a plain int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    std::uint32_t le32 (const unsigned char* b)
    {
        return (std::uint32_t) b[0] | (std::uint32_t) b[1] << 8 | (std::uint32_t) b[2] << 16 | (std::uint32_t) b[3] << 24;
    }
    // Two bytes fit an int, so no widening is needed before the shift: 0x44 then 0xAC gives
    // 0xAC44, which is 44100.
    std::uint16_t le16 (const unsigned char* b)
    {
        return (std::uint16_t) (b[0] | b[1] << 8);
    }
    std::uint32_t be32 (const unsigned char* b)
    {
        return (std::uint32_t) b[3] | (std::uint32_t) b[2] << 8 | (std::uint32_t) b[1] << 16 | (std::uint32_t) b[0] << 24;
    }
    std::uint16_t be16 (const unsigned char* b)
    {
        return (std::uint16_t) (b[1] | b[0] << 8);
    }

    // A short read counts as a failure. The stream has still moved by then, which is why the walks
    // set the position afresh for each chunk.
    bool readExactly (juce::InputStream& in, void* into, int bytes)
    {
        return in.read (into, bytes) == bytes;
    }

    // Works on a copy and keeps the fields parsed so far: for badFormat, openStream and info still
    // report the rate and channels found. The header is dropped so a refused container never
    // carries one.
    Container refused (Container c, Refusal why)
    {
        c.refusal = why;
        c.cleanHeader.reset();
        return c;
    }

    // A NaN fails both comparisons and is refused too.
    bool rateOk (double rate)
    {
        return rate >= lowestRate && rate <= highestRate;
    }

    /** The checks on format fields shared by WAV and AIFF; none when they hold. */
    Refusal formatRefusal (const Container& c, bool floating)
    {
        // No channels at all means the header makes no sense, so this is unreadable; the cases
        // below are well-formed files in a format that isn't taken, and callers describe those to
        // the user differently.
        if (c.channels < 1)
            return Refusal::unreadable;
        if (c.channels > mostChannels || !rateOk (c.sampleRate))
            return Refusal::badFormat;
        // Floating point is taken at 32 bits only. The sizes allowed are whole bytes, which keeps
        // channels * bits / 8 exact and above zero for the divisions that follow.
        const bool bitsOk = floating ? c.bits == 32 : (c.bits == 8 || c.bits == 16 || c.bits == 24 || c.bits == 32);
        return bitsOk ? Refusal::none : Refusal::badFormat;
    }

    // The stream writes a signed int; the cast keeps the bit pattern, so lengths above 0x7fffffff
    // come out unchanged.
    void put32le (juce::MemoryOutputStream& out, std::uint32_t v)
    {
        out.writeInt ((int) v);
    }
    void put32be (juce::MemoryOutputStream& out, std::uint32_t v)
    {
        out.writeIntBigEndian ((int) v);
    }

    //==============================================================================
    Container checkWav (juce::InputStream& in, juce::int64 start, juce::int64 size, bool rf64)
    {
        // Gathers the format and data chunks in whichever order they come, then checks them
        // together after the loop. The refusal starts as unreadable and turns to none only at the
        // very end.
        Container c;
        c.kind = Kind::wav;
        c.refusal = Refusal::unreadable;
        const auto end = start + size;
        // Skips the four-byte id, the overall length and "WAVE". That overall length is not
        // consulted; the stream's own size bounds the walk.
        auto pos = start + 12;
        bool haveFormat = false, haveData = false, floating = false;
        // Stays -1 until a ds64 chunk gives a usable 64-bit data length.
        juce::int64 ds64Data = -1;
        int blockAlign = 0;

        // The condition guarantees eight bytes for a chunk's id and length, so left is never
        // negative below.
        for (int chunk = 0; chunk < mostChunks && pos + 8 <= end; ++chunk)
        {
            unsigned char head[8];
            if (!in.setPosition (pos) || !readExactly (in, head, 8))
                break;
            const auto id = (const char*) head;
            juce::int64 length = le32 (head + 4);
            const auto body = pos + 8;
            const auto left = end - body;

            if (idIs (id, "data"))
            {
                // RF64 puts 0xffffffff in the 32-bit field and the real length in ds64, which must
                // therefore come earlier. Without one the placeholder stays and is cut to the
                // bytes left.
                if (rf64 && length == 0xffffffff && ds64Data >= 0)
                    length = ds64Data;
                c.dataStart = body;
                c.dataBytes = std::min (length, left); // a cut-off file holds what its bytes hold
                haveData = true;
                // With the format known, nothing later matters. If the data runs past the end
                // there is no next chunk to find, and a format not yet seen makes the file
                // unreadable. Otherwise the walk goes on, as the format may follow the data.
                if (haveFormat || length > left)
                    break;
            }
            else if (length > left)
            {
                break; // a chunk running past the file: whatever it holds is lost
            }
            else if (idIs (id, "fmt "))
            {
                // Zero-filled, as a plain 16-byte format chunk fills only the first part. At most
                // 40 bytes are read however long the chunk claims to be.
                unsigned char f[40] = {};
                if (length < 16 || !readExactly (in, f, (int) std::min<juce::int64> (length, 40)))
                    return refused (c, Refusal::unreadable);
                // Tag 1 is integer PCM and 3 is floating point. 0xfffe says that the real tag
                // opens the sub-format field at byte 24, which needs the full 40-byte form.
                auto tag = le16 (f);
                if (tag == 0xfffe && length >= 40)
                    tag = le16 (f + 24); // the sub-format's first two bytes
                c.channels = le16 (f + 2);
                c.sampleRate = le32 (f + 4);
                // Kept to be compared with channels and bits after the loop. The byte rate at
                // offset 8 is ignored and worked out again for the new header.
                blockAlign = le16 (f + 12);
                c.bits = le16 (f + 14);
                if (tag != 1 && tag != 3)
                    return refused (c, Refusal::unreadable);
                floating = tag == 3;
                haveFormat = true;
                if (haveData)
                    break;
            }
            else if (idIs (id, "ds64") && length >= 16)
            {
                unsigned char d[16];
                if (!readExactly (in, d, 16))
                    return refused (c, Refusal::unreadable);
                // The data length is the second 64-bit field, low half first. A high half with its
                // top bit set would turn negative once shifted, so it counts as no length given.
                const auto high = (juce::int64) le32 (d + 12);
                ds64Data = high < 0x80000000 ? (high << 32 | le32 (d + 8)) : -1;
            }
            // Chunks start on even offsets, so an odd length is followed by a pad byte: a body at
            // 20 with length 5 puts the next chunk at 26. Since length is no more than left here,
            // the sum cannot run away.
            pos = body + length + (length & 1);
        }

        if (!haveFormat || !haveData)
            return refused (c, Refusal::unreadable);
        // Must come before the block size is used: it ensures at least one channel and eight bits,
        // so blockAlign is not zero once it matches below.
        if (const auto why = formatRefusal (c, floating); why != Refusal::none)
            return refused (c, why);
        // Refuses samples padded to a wider slot: stereo 24-bit must have a block of 6 bytes, and
        // one of 8 is turned away. Readers can then derive the layout from channels and bits
        // alone.
        if (blockAlign != c.channels * c.bits / 8)
            return refused (c, Refusal::unreadable);

        c.dataBytes = std::min (c.dataBytes, mostDataBytes);
        // Drops a partial last frame: 1003 bytes in 4-byte blocks become 1000 bytes and 250
        // frames.
        c.dataBytes -= c.dataBytes % blockAlign;
        c.frames = c.dataBytes / blockAlign;

        // The header is built from the checked values alone, so extra format fields and other
        // chunks of the source never reach the reader. An extensible source is written with the
        // plain tag 1 or 3.
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        put32le (out, (std::uint32_t) (36 + c.dataBytes));
        out.write ("WAVEfmt ", 8);
        put32le (out, 16);
        out.writeShort (floating ? 3 : 1);
        out.writeShort ((short) c.channels);
        put32le (out, (std::uint32_t) c.sampleRate);
        put32le (out, (std::uint32_t) c.sampleRate * (std::uint32_t) blockAlign);
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) c.bits);
        out.write ("data", 4);
        put32le (out, (std::uint32_t) c.dataBytes);
        c.cleanHeader = out.getMemoryBlock();
        c.refusal = Refusal::none;
        return c;
    }

    //==============================================================================
    /** An 80-bit extended float as AIFF stores its rate; 0 for what no real rate looks like. */
    double extendedRate (const unsigned char* b)
    {
        // The sign bit is masked off here and tested below. The exponent is biased by 16383, and
        // the accepted range covers values from 1 up to just under 2^32.
        const int exponent = be16 (b) & 0x7fff;
        const auto mantissa = (std::uint64_t) be32 (b + 2) << 32 | be32 (b + 6);
        if ((b[0] & 0x80) != 0 || exponent < 16383 || exponent > 16383 + 31)
            return 0.0;
        // The mantissa has its integer bit at the top, hence the extra 63. For 44100 the exponent
        // is 16398 and the mantissa 0xAC44 << 48, so the scale is 15 - 63 = -48 and the result
        // 44100.
        return std::ldexp ((double) mantissa, exponent - 16383 - 63);
    }

    Container checkAiff (juce::InputStream& in, juce::int64 start, juce::int64 size, bool aifc)
    {
        // The same walk as checkWav with big-endian lengths: SSND holds the samples, COMM the
        // format, in either order.
        Container c;
        c.kind = Kind::aiff;
        c.refusal = Refusal::unreadable;
        const auto end = start + size;
        auto pos = start + 12;
        bool haveFormat = false, haveData = false, floating = false, littleEndian = false;
        // The frame count from COMM, held back until the size of the sample data is known.
        juce::int64 claimedFrames = 0;

        for (int chunk = 0; chunk < mostChunks && pos + 8 <= end; ++chunk)
        {
            unsigned char head[8];
            if (!in.setPosition (pos) || !readExactly (in, head, 8))
                break;
            const auto id = (const char*) head;
            juce::int64 length = be32 (head + 4);
            const auto body = pos + 8;
            const auto left = end - body;

            // Tested before the general length check so that a file cut off inside its samples is
            // still accepted, with what is left of them.
            if (idIs (id, "SSND"))
            {
                unsigned char s[8];
                if (length < 8 || !readExactly (in, s, 8))
                    return refused (c, Refusal::unreadable);
                // SSND opens with an offset and a block size, four bytes each, and the samples
                // start offset bytes after those. An offset beyond the chunk gives zero data bytes
                // through the max below, not a negative count.
                const juce::int64 offset = be32 (s);
                c.dataStart = body + 8 + offset;
                c.dataBytes = std::max<juce::int64> (0, std::min (length, left) - 8 - offset);
                haveData = true;
                if (haveFormat || length > left)
                    break;
            }
            else if (length > left)
            {
                break;
            }
            else if (idIs (id, "COMM"))
            {
                unsigned char f[22] = {};
                // Eighteen bytes hold channels, frames, bits and the ten-byte rate; AIFC adds a
                // four-byte compression type. An AIFC chunk too short for the type is taken as
                // big-endian integers.
                if (length < 18 || !readExactly (in, f, (int) std::min<juce::int64> (length, 22)))
                    return refused (c, Refusal::unreadable);
                c.channels = be16 (f);
                claimedFrames = be32 (f + 2);
                c.bits = be16 (f + 6);
                c.sampleRate = extendedRate (f + 8);
                if (aifc && length >= 22)
                {
                    const auto type = (const char*) f + 18;
                    // Only uncompressed types pass: "sowt" is little-endian integers, "fl32"
                    // big-endian floats, "NONE" and "twos" big-endian integers. Any other coding
                    // would make the frame arithmetic below meaningless.
                    if (idIs (type, "sowt"))
                        littleEndian = true;
                    else if (idIs (type, "fl32") || idIs (type, "FL32"))
                        floating = true;
                    else if (!idIs (type, "NONE") && !idIs (type, "twos"))
                        return refused (c, Refusal::unreadable);
                }
                haveFormat = true;
                if (haveData)
                    break;
            }
            pos = body + length + (length & 1);
        }

        if (!haveFormat || !haveData)
            return refused (c, Refusal::unreadable);
        if (const auto why = formatRefusal (c, floating); why != Refusal::none)
            return refused (c, why);

        // Not zero, because formatRefusal has already required a channel and at least eight bits.
        const int blockAlign = c.channels * c.bits / 8;
        c.dataBytes = std::min (c.dataBytes, mostDataBytes);
        // The smaller of claim and contents wins: 1000 claimed stereo 16-bit frames over 3000
        // bytes become 750, while bytes beyond the claim are dropped by the next line.
        c.frames = std::min (claimedFrames, c.dataBytes / blockAlign);
        c.dataBytes = c.frames * blockAlign;

        // AIFC only where the samples need it: little-endian or floating point.
        const bool writeAifc = littleEndian || floating;
        // The AIFC form adds four bytes of compression type and two for the empty name.
        const int commLength = writeAifc ? 24 : 18;
        juce::MemoryOutputStream out;
        out.write ("FORM", 4);
        put32be (out, (std::uint32_t) (4 + 8 + commLength + 16 + c.dataBytes));
        out.write (writeAifc ? "AIFC" : "AIFF", 4);
        out.write ("COMM", 4);
        put32be (out, (std::uint32_t) commLength);
        out.writeShortBigEndian ((short) c.channels);
        put32be (out, (std::uint32_t) c.frames);
        out.writeShortBigEndian ((short) c.bits);
        // the rate as an 80-bit extended float: it is a whole number below 2^20
        const auto rate = (std::uint32_t) c.sampleRate;
        // Normalises the rate so its top bit is set, as the format demands. For 44100, a 16-bit
        // number, shift ends at 16 and the exponent is 16383 + 31 - 16 = 16398. The loop ends
        // because rateOk has ruled out a zero rate.
        int shift = 0;
        while ((rate << shift & 0x80000000u) == 0)
            ++shift;
        out.writeShortBigEndian ((short) (16383 + 31 - shift));
        put32be (out, rate << shift);
        // The low half of the mantissa is zero, since the rate fits in the upper 32 bits.
        put32be (out, 0);
        if (writeAifc)
        {
            out.write (littleEndian ? "sowt" : "fl32", 4);
            out.writeShort (0); // an empty name, padded
        }
        out.write ("SSND", 4);
        put32be (out, (std::uint32_t) (8 + c.dataBytes));
        // The offset and block size of the new SSND chunk are both zero: the samples follow at
        // once, as dataStart already points past any offset in the source.
        put32be (out, 0);
        put32be (out, 0);
        c.cleanHeader = out.getMemoryBlock();
        // A fractional rate was cut to a whole number for the header; storing it here keeps the
        // container in agreement with what the reader will report.
        c.sampleRate = rate;
        c.refusal = Refusal::none;
        return c;
    }

    //==============================================================================
    Container checkFlac (juce::InputStream& in, juce::int64 start, juce::int64 size)
    {
        // Walks the metadata blocks only, to check that each fits the file and to find where the
        // coded audio begins. No header is written, so the reader gets the original stream.
        Container c;
        c.kind = Kind::flac;
        c.refusal = Refusal::unreadable;
        const auto end = start + size;
        auto pos = start + 4;
        bool haveInfo = false, last = false;
        int minFrameBytes = 0, maxBlock = 0;
        juce::int64 claimedFrames = 0;

        for (int block = 0; block < mostChunks && !last; ++block)
        {
            unsigned char head[4];
            if (pos + 4 > end || !in.setPosition (pos) || !readExactly (in, head, 4))
                return refused (c, Refusal::unreadable);
            // The top bit marks the final metadata block, the other seven give its type, and three
            // big-endian bytes give its length.
            last = (head[0] & 0x80) != 0;
            const int type = head[0] & 0x7f;
            const juce::int64 length = head[1] << 16 | head[2] << 8 | head[3];
            if (length > end - pos - 4)
                return refused (c, Refusal::unreadable);
            // The stream information must come first and is type 0; without it there is no format
            // to check. Later blocks are stepped over by length alone.
            if (block == 0)
            {
                unsigned char s[34];
                if (type != 0 || length < 34 || !readExactly (in, s, 34))
                    return refused (c, Refusal::unreadable);
                const int minBlock = be16 (s);
                maxBlock = be16 (s + 2);
                minFrameBytes = s[4] << 16 | s[5] << 8 | s[6];
                // Rate, channels, bits and frame count are packed without byte alignment as 20, 3,
                // 5 and 36 bits, channels and bits each stored less one. Bytes 0A C4 42 F0 give
                // 40960 + 3136 + 4 = 44100 Hz, 1 + 1 = 2 channels and 15 + 1 = 16 bits.
                c.sampleRate = (double) (s[10] << 12 | s[11] << 4 | s[12] >> 4);
                c.channels = ((s[12] >> 1) & 7) + 1;
                c.bits = ((s[12] & 1) << 4 | s[13] >> 4) + 1;
                claimedFrames = (juce::int64) (s[13] & 0x0f) << 32 | be32 (s + 14);
                // Also ensures that maxBlock is at least 16, so the bound below cannot come out as
                // zero.
                if (minBlock < 16 || maxBlock < minBlock)
                    return refused (c, Refusal::unreadable);
                haveInfo = true;
            }
            pos += 4 + length;
        }
        if (!haveInfo)
            return refused (c, Refusal::unreadable);
        if (!rateOk (c.sampleRate) || c.bits < 8 || c.bits > 32)
            return refused (c, Refusal::badFormat);

        // Every coded frame takes at least its header, subframe headers and checksum: a file's
        // bytes bound the frames it can hold, whatever its header says.
        const auto frameBytes = std::max (minFrameBytes, 8 + c.channels);
        // The added one covers a partial last frame. With 10000 bytes of stereo and no minimum
        // given, frameBytes is 10 and a maxBlock of 4096 allows 1001 * 4096 = 4100096 frames.
        const auto bound = ((end - pos) / frameBytes + 1) * (juce::int64) maxBlock;
        // A count of zero means the encoder didn't know the length, so the bound stands in for it.
        c.frames = claimedFrames > 0 ? std::min (claimedFrames, bound) : bound;
        c.refusal = Refusal::none;
        return c;
    }

    /** The layer (1-3) of four bytes that the framework's decoder takes for a frame header, or 0. */
    int mp3Layer (const unsigned char* h)
    {
        // Tests the eleven sync bits and turns down the reserved layer, bitrate index 15, rate
        // index 3 and emphasis 2. The layer field counts backwards: in FF FB 90 00 it is 1, giving
        // 4 - 1 = 3.
        const auto header = be32 (h);
        const int layer = 4 - (int) ((header >> 17) & 3);
        const bool valid = (header & 0xffe00000) == 0xffe00000 && layer != 4 && ((header >> 12) & 15) != 15 && ((header >> 10) & 3) != 3 &&
                           (header & 3) != 2;
        return valid ? layer : 0;
    }

    /** A layer III frame's length in bytes as the decoder reckons it; 0 for free format. */
    int mp3FrameBytes (const unsigned char* h)
    {
        // Call this only on a header mp3Layer accepts: that rules out rate index 3, which would
        // read past the rates table. The first row is for MPEG-1, the second for the lower
        // sampling rates.
        static const int kbps[2][16] = { { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 },
                                         { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 } };
        static const int rates[3][3] = { { 44100, 48000, 32000 }, { 22050, 24000, 16000 }, { 11025, 12000, 8000 } };
        const bool mpeg25 = (h[1] & 0x10) == 0;
        const int lsf = mpeg25 ? 1 : ((h[1] & 0x08) != 0 ? 0 : 1);
        const int rate = rates[mpeg25 ? 2 : lsf][(h[2] >> 2) & 3];
        const int bitrate = kbps[lsf][h[2] >> 4];
        // The shift by lsf halves the result, as the lower-rate versions code half as many samples
        // a frame. At 128 kbps and 44100 Hz it gives 18432000 / 44100 = 417 bytes, or 418 with the
        // padding bit set.
        return bitrate == 0 ? 0 : bitrate * 144000 / (rate << lsf) + ((h[2] >> 1) & 1);
    }

    /** MP3: an ID3 tag must fit the file, and no layer III frame may use intensity stereo (the
        framework's decoder overruns its buffers on some: real encoders don't write it). */
    Container checkMp3 (juce::InputStream& in, juce::int64 start, juce::int64 size)
    {
        // Starts out accepted with kind unknown, so a stream that shows no sign of MP3, or is
        // shorter than ten bytes, goes on to the framework's readers. Frames stays at -1, so the
        // reader's length is not cut.
        Container c;
        c.refusal = Refusal::none;
        unsigned char h[10];
        in.setPosition (start);
        if (!readExactly (in, h, 10))
            return c;
        juce::int64 pos = start;
        if (std::memcmp (h, "ID3", 3) == 0)
        {
            c.kind = Kind::mp3;
            // Tag sizes carry seven bits a byte, so a set top bit is malformed.
            if (((h[6] | h[7] | h[8] | h[9]) & 0x80) != 0)
                return refused (c, Refusal::unreadable);
            // The size leaves out the ten-byte tag header: size bytes 0, 0, 2, 1 give 2 * 128 + 1
            // = 257, and the audio starts 267 bytes in. A tag that leaves nothing after it is
            // refused.
            const juce::int64 tag = h[6] << 21 | h[7] << 14 | h[8] << 7 | h[9];
            if (tag + 10 >= size)
                return refused (c, Refusal::unreadable);
            pos += 10 + tag;
        }
        else if (mp3Layer (h) != 0)
        {
            c.kind = Kind::mp3;
        }
        if (c.kind != Kind::mp3)
            return c;

        // Walked as the decoder walks: from each frame's end, the first header within 32 KB (of the
        // first frame's layer) is the next frame, whatever lies between.
        const auto end = start + size;
        // The four extra bytes let a header that starts exactly 32768 bytes on still be read
        // whole.
        constexpr int window = 32768 + 4;
        std::vector<unsigned char> buffer (window);
        int layer = 0;
        for (auto at = pos; at + 4 <= end;)
        {
            const auto n = (int) std::min<juce::int64> (window, end - at);
            // Failing to read or find another frame just ends the walk; only an intensity stereo
            // frame refuses the file from here on.
            if (!in.setPosition (at) || !readExactly (in, buffer.data(), n))
                break;
            int i = 0;
            while (i + 4 <= n && (mp3Layer (buffer.data() + i) == 0 || (layer != 0 && mp3Layer (buffer.data() + i) != layer)))
                ++i;
            if (i + 4 > n)
                break;
            const auto* f = buffer.data() + i;
            // From the first frame on, the scan above accepts only headers of this layer, as stray
            // bytes in between can look like a header of another.
            layer = mp3Layer (f);
            const int bytes = mp3FrameBytes (f);
            if (layer != 3 || bytes == 0)
                break;                                  // intensity stereo only goes wrong in layer III; free format stops the decoder
            if ((f[3] >> 6) == 1 && (f[3] & 0x10) != 0) // joint stereo with intensity stereo on
                return refused (c, Refusal::unreadable);
            // Steps over the skipped bytes and the frame. The minimum of four keeps the walk
            // moving forward whatever length was worked out.
            at += i + std::max (bytes, 4);
        }
        return c;
    }

    //==============================================================================
    /** The clean header, then the source's bytes from dataStart on, dataBytes of them. */
    class SplicedStream final : public juce::InputStream
    {
    public:
        // Takes over the source and copies the header, so the container need not outlive the
        // stream. dataStart is an absolute position in the source.
        SplicedStream (std::unique_ptr<juce::InputStream> source, const Container& c)
            : in (std::move (source)), header (c.cleanHeader), dataStart (c.dataStart), dataBytes (c.dataBytes)
        {
        }

        juce::int64 getTotalLength() override { return (juce::int64) header.getSize() + dataBytes; }
        bool isExhausted() override { return position >= getTotalLength(); }
        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            // Positions count from the first header byte and are held within the spliced length,
            // so read never works with a negative offset.
            position = juce::jlimit<juce::int64> (0, getTotalLength(), newPosition);
            return true;
        }

        int read (void* destination, int bytes) override
        {
            auto* out = static_cast<char*> (destination);
            int done = 0;
            const auto headerSize = (juce::int64) header.getSize();
            // Goes round again after a short read and when a request spans the join: 100 bytes
            // asked for at position 0 over a 44-byte header take 44 from memory, then 56 from the
            // source.
            while (done < bytes && position < getTotalLength())
            {
                if (position < headerSize)
                {
                    const auto n = (int) std::min<juce::int64> (bytes - done, headerSize - position);
                    std::memcpy (out + done, static_cast<const char*> (header.getData()) + position, (size_t) n);
                    done += n;
                    position += n;
                    continue;
                }
                const auto inData = position - headerSize;
                const auto want = (int) std::min<juce::int64> (bytes - done, dataBytes - inData);
                // The source is positioned for each piece, so nothing depends on where the
                // container walk left it.
                if (!in->setPosition (dataStart + inData))
                    break;
                const auto got = in->read (out + done, want);
                // The source ended early or failed; the caller gets the shorter count.
                if (got <= 0)
                    break;
                done += got;
                position += got;
            }
            return done;
        }

    private:
        std::unique_ptr<juce::InputStream> in;
        juce::MemoryBlock header;
        juce::int64 dataStart, dataBytes, position = 0;
    };
} // namespace

Container checkContainer (juce::InputStream& in)
{
    // Decides by the first twelve bytes, not by a file name. Offsets count from the current
    // position, so a container may start partway into a stream.
    Container c;
    c.refusal = Refusal::unreadable;
    const auto start = in.getPosition();
    const auto size = in.getTotalLength() - start;
    // Zero-filled so that a stream of 4 to 11 bytes can still be compared; WAV and AIFF need all
    // twelve.
    unsigned char magic[12] = {};
    if (size < 4 || !readExactly (in, magic, (int) std::min<juce::int64> (size, 12)))
        return c;
    const auto id = (const char*) magic;
    if (size >= 12 && (idIs (id, "RIFF") || idIs (id, "RF64")) && idIs (id + 8, "WAVE"))
        return checkWav (in, start, size, idIs (id, "RF64"));
    if (size >= 12 && idIs (id, "FORM") && (idIs (id + 8, "AIFF") || idIs (id + 8, "AIFC")))
        return checkAiff (in, start, size, idIs (id + 8, "AIFC"));
    if (idIs (id, "fLaC"))
        return checkFlac (in, start, size);
    if (idIs (id, "OggS"))
    {
        // Accepted on its first four bytes alone; the format and length are left to the reader and
        // its limits.
        c.kind = Kind::ogg;
        c.refusal = Refusal::none;
        return c;
    }
    // Stops other RIFF and FORM types from being scanned as MP3 and passed on as unknown.
    if (idIs (id, "RIFF") || idIs (id, "RF64") || idIs (id, "FORM"))
        return c; // a container we don't read
    return checkMp3 (in, start, size);
}

std::unique_ptr<juce::InputStream> cleanStream (std::unique_ptr<juce::InputStream> in, const Container& container)
{
    // An empty header means that nothing was rewritten, and the stream is returned at its present
    // position. The caller must have put it back at the start, as openStream does.
    if (container.cleanHeader.isEmpty())
        return in;
    return std::make_unique<SplicedStream> (std::move (in), container);
}
} // namespace sv::base::audioin

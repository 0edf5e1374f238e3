/*
 * Renders an engine offline by playing the host's part block by block. The engine is prepared
 * once, then each pass gives it a transport and the keys that fall in the block, and it writes its
 * audio straight into the result buffers. Block offsets of its MIDI events become positions from
 * the start of the render, and chords and tempo are read back after each block.
 */
#include "audio/engine/EngineRender.h"

#include "audio/engine/SoundBank.h"

#include <algorithm>
#include <cmath>

namespace sv
{
EngineRender renderEngine (Engine& engine, const EngineRenderSettings& settings)
{
    sources::waitForLibrary(); // an offline render plays every note
    EngineRender result;
    // Non-finite or non-positive rates fall back to 48000, so the length below stays finite and
    // the divisions by rate are defined.
    const double rate = settings.sampleRate > 0.0 && std::isfinite (settings.sampleRate) ? settings.sampleRate : 48000.0;
    const double seconds = std::isfinite (settings.seconds) ? std::clamp (settings.seconds, 0.0, 3600.0) : 0.0;
    const auto total = (long long) std::llround (seconds * rate);
    const int blockSize = std::max (1, settings.blockSize);

    engine.prepare (rate);
    engine.weather = settings.weather;
    engine.placeId = settings.placeId;
    result.left.assign ((size_t) total, 0.0f);
    result.right.assign ((size_t) total, 0.0f);

    auto keys = settings.keys;
    // A stable sort keeps events with equal times in the caller's order, so a note-off listed
    // before a note-on stays before it.
    std::stable_sort (keys.begin(), keys.end(), [] (const KeyEvent& a, const KeyEvent& b) { return a.time < b.time; });
    std::vector<KeyEvent> blockKeys;
    size_t nextKey = 0;

    MidiOut out;
    std::vector<int> lastChord;
    for (long long start = 0; start < total; start += blockSize)
    {
        const int n = (int) std::min<long long> (blockSize, total - start);
        blockKeys.clear();
        while (nextKey < keys.size() && keys[nextKey].time < start + n)
        {
            auto k = keys[nextKey++];
            // Keys timed before the render land at offset 0 of the first block.
            k.time = (int) std::max<long long> (0, k.time - start);
            blockKeys.push_back (k);
        }

        TransportInfo transport;
        transport.playing = true;
        if (settings.hostBpm > 0.0)
        {
            transport.bpm = settings.hostBpm;
            transport.hasPosition = true;
            // At 48000 Hz and 120 BPM, a block starting at sample 24000 reports beat 1.
            transport.ppq = (double) start / rate * settings.hostBpm / 60.0;
        }
        transport.keyEvents = blockKeys.data();
        transport.numKeyEvents = (int) blockKeys.size();

        out.count = 0;
        engine.process (result.left.data() + start, result.right.data() + start, n, settings.params, transport, settings.heldKeys, out);

        // The first note-on of the bass channel marks where the chord changed; without one the
        // block start is used.
        long long chordSample = start;
        bool chordNoteSeen = false;
        for (int i = 0; i < out.count; ++i)
        {
            result.events.push_back ({ start + out.events[i].time, out.events[i] });
            if (!chordNoteSeen && out.events[i].channel == 3 && out.events[i].on)
            {
                chordSample = start + out.events[i].time;
                chordNoteSeen = true;
            }
        }
        if (engine.currentChord() != lastChord)
        {
            lastChord = engine.currentChord();
            if (!lastChord.empty())
            {
                const auto& shown = engine.shownState;
                result.chords.push_back (
                    { chordSample, shown.keyRoot.load(), shown.mode.load(), shown.chordRoot.load(), shown.chordKind.load(), lastChord });
            }
        }
        result.tempos.push_back (engine.currentTempo());
    }
    return result;
}
} // namespace sv

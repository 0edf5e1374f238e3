#pragma once

#include "audio/chain/VocalProcessor.h"
#include "audio/dsp/Biquad.h"
#include "audio/studio/JumpFill.h"
#include "audio/studio/StudioTrackFx.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace sv
{
/** Plays the open song in the studio: streams up to 16 stems (48 kHz files) from disk, runs each
    track through its tone and colour effects, its effect chain and the song-wide feel treatments,
    applies level and pan, feeds a shared reverb and tempo-synced echo, and adds the result into the
    caller's buffers. Slot i of every per-track array belongs to track i of the song.

    Threads: construction, prepare, load and the publishing calls on the message thread; render on
    the audio thread (or one offline worker); the stems are read ahead on the "Brakkensol studio"
    thread. The audio side only tries the two locks. */
class StudioPlayer
{
public:
    static constexpr int numSlots = 16;
    static constexpr int tapSize = 8192;
    static constexpr double stemRate = 48000.0;
    /** The opening of every stem kept in memory from load on: a start or a locate inside it plays from
        memory while the read-ahead catches up (16 stereo stems hold 16 x 2 x 144,000 floats, 18.4 MB). */
    static constexpr int heldFrames = 144000;
    /** Beyond the opening, a locate onto a held position (section and bar starts the owner names)
        plays from memory too: the first cueFrames after each, as many positions as fit in
        cueBudgetBytes (16 stereo stems: 2.1 MB a position, 22 positions; 6 stems: 61). */
    static constexpr int cueFrames = 16384;
    static constexpr std::int64_t cueBudgetBytes = 48'000'000;
    static constexpr int cueLead = 64; // frames held before each position
    /** How long a read waits for its frames while the host renders offline. */
    static constexpr int offlineWaitMs = 2000;

    /** One track's mix settings. The message thread stores, the audio thread loads, no lock. */
    struct Mix
    {
        std::atomic<float> gain{ 0.0f }; // dB; -100 or below is silence
        std::atomic<float> pan{ 0.0f };
        std::atomic<float> tone{ 0.0f };
        std::atomic<bool> mute{ false };
        std::atomic<bool> solo{ false };
        std::atomic<bool> fromLibrary{ false };
        std::atomic<int> mixClass{ 0 }; // 4 drums, 3 bass, 1 and 2 instrument layers, 0 other
        std::atomic<float> space{ 0.0f };
        std::atomic<float> echo{ 0.0f };
        std::atomic<float> warmth{ 0.0f };
        std::atomic<float> nostalgia{ 0.0f };
        std::atomic<float> chorus{ 0.0f };
        std::atomic<bool> printFx{ false };
        std::atomic<bool> dragDry{ false };
        std::atomic<bool> fxBypass{ false };
        std::atomic<bool> isVocal{ false };
        std::atomic<bool> chainOn{ false };

        /** Every field but isVocal and chainOn (which the owner publishes from the song). Any thread. */
        void moveFrom (const Mix& other) noexcept;
        /** Every field but isVocal and chainOn back to its default. Any thread. */
        void clearMoved() noexcept;
    };

    using Svf = studio::Svf;
    using DelayLine = studio::DelayLine;
    using TrackFx = studio::TrackFx;

    /** One track's song-wide treatments: brightness shelves, auto-mix low cut and presence dip. */
    struct TrackFeel
    {
        std::array<sv::Biquad, 2> highShelf, lowShelf, lowCut, dip;
        float lastBright = 99.0f;
        float sparseGain = 1.0f;
        bool lastAutoMix = false, lastDip = false;
        bool brightOn = false, lowCutOn = false, dipOn = false;
        double sampleRate = 0.0;
    };

    /** The song-wide state the owner publishes from the song. */
    struct SongState
    {
        std::vector<double> kickBeats; // sorted ascending
        double kickBpm = 120.0;
        std::vector<std::vector<std::uint8_t>> barMasks; // per track, one byte per bar
        double barMaskBpm = 120.0;
        bool leadVocal = false;
        std::vector<std::int64_t> cueStarts; // stem frames a locate is likely to land on, likeliest first
    };

    /** Starts the read-ahead thread. Message thread. */
    StudioPlayer();
    /** Drops the readers, then stops the read-ahead thread. Message thread. */
    ~StudioPlayer();

    /** Sizes every buffer, delay line and chain processor for blocks of up to maxBlock samples at
        sampleRate and clears all effect state. A render at any other rate adds nothing until the
        next prepare. With no stems loaded the effects (tens of MB) are made on the read-ahead
        thread, and the next load waits for them. Message thread, never while render runs. */
    void prepare (int maxBlock, double sampleRate);

    /** Replaces the stems (track order; an unreadable file gives a silent track) and reads their
        openings and the cues of the song state installed last. readTimeoutMs 0: frames not yet
        buffered read as silence; above 0: a read waits up to that long. Message thread. */
    void load (const juce::Array<juce::File>& stems, int readTimeoutMs);

    /** Mixes one block into left/right (added, never cleared). position is in stem frames, ratio in
        stem frames per output sample. When fxLeft is given, library tracks go to fxLeft/fxRight and
        their sends to fxSendLeft/fxSendRight. Never waits or allocates. Audio thread. */
    void render (float* left, float* right, int numSamples, double position, double ratio, double sampleRate, float* fxLeft, float* fxRight,
                 float* fxSendLeft, float* fxSendRight, double tempoBpm) noexcept;

    /** Renders the stems mixed with mixes at 48 kHz, from stem frame start for count frames (negative:
        the whole song plus 3 s of tail). live, when given, lends its song-wide state. Empty when there
        is nothing to render. Any thread but the audio thread. */
    static juce::AudioBuffer<float> bounce (const juce::Array<juce::File>& stems, const std::array<Mix, numSlots>& mixes, double tempoBpm,
                                            const StudioPlayer* live, std::int64_t start, std::int64_t count);

    /** Renders one stem alone with mix and with live's chain and bar mask of track, and writes it as a
        24-bit 48 kHz WAV (the stem plus its audible effect tail, at most 6 s) through a temporary file.
        False when the stem can't be read or the file can't be written. Any thread but the audio thread. */
    static bool printTrack (const juce::File& stem, const Mix& mix, double tempoBpm, const juce::File& out, const StudioPlayer* live,
                            int track);

    /** Copies source's song-wide state: kicks, pump, feel, auto-mix, bar masks, lead vocal and chain
        settings. Waits for source's locks. Any thread but the audio thread. */
    void copyPump (const StudioPlayer& source);

    /** Moves the mix of every slot after track down one place and clears slot 15. Message thread. */
    void removeTrackMix (int track) noexcept;
    /** Moves the mix of track and every later slot up one place (slot 15 is lost) and clears track's. Message thread. */
    void insertTrackMix (int track) noexcept;

    /** A strip's level (dB), pan, mute and solo, as the mixer shows them. */
    struct StripMix
    {
        float gain = 0.0f, pan = 0.0f;
        bool mute = false, solo = false;
    };
    /** Track's strip; the defaults outside 0-15. Any thread. */
    StripMix stripMix (int track) const noexcept;
    /** Store one strip setting of track for the next block; nothing outside 0-15. Any thread. */
    void setTrackGain (int track, float dB) noexcept;
    void setTrackPan (int track, float pan) noexcept;
    void setTrackMute (int track, bool on) noexcept;
    void setTrackSolo (int track, bool on) noexcept;

    /** The song-wide feel amounts the pages set. */
    enum class FeelAmount
    {
        pump,
        bright,
        sparse,
        punch
    };
    /** Stores one feel amount for the next block; a value that is not a number is dropped. Any thread. */
    void setFeel (FeelAmount which, float value) noexcept;
    void setAutoMix (bool on) noexcept { autoMix.store (on); }

    /** Track's meter peaks since the last call, which starts them again from 0; zeros outside
        0-15. Any thread. */
    std::pair<float, float> takeTrackPeaks (int track) noexcept;

    /** The track the owner plays live instead of its stem (an audition loop's preview), -1 for
        none; the next block follows it. Any thread. */
    void setPreviewTrack (int track) noexcept { liveTrack.store (track); }
    int previewTrack() const noexcept { return liveTrack.load(); }

    /** Installs the song-wide state (waits for the lock; the old lists are freed outside it). Message thread. */
    void publishSongState (SongState state);
    /** A copy of the song-wide state last installed (waits for the lock). Message thread. */
    SongState songState() const;
    /** Hands one track's chain settings to the audio thread. Message thread. */
    void setChainParams (int track, const sv::chain::Params& params);
    /** Hands all 16 chain settings over at once. Message thread. */
    void setAllChainParams (const std::array<sv::chain::Params, numSlots>& params);
    /** The chain settings last handed over for track (defaults outside 0-15; waits for the lock). Any
        thread but the audio thread. */
    sv::chain::Params chainParamsOf (int track) const;

    /** Frames of the longest loaded stem. Any thread. */
    std::int64_t getLengthFrames() const;
    /** Readers loaded (including silent slots). Any thread. */
    int getNumReaders() const;
    /** Where the held cues start (cueLead before their positions), ascending. Any thread but the audio thread. */
    std::vector<std::int64_t> heldCueStarts() const;
    /** Bytes held for the openings and cues of the loaded stems. Any thread but the audio thread. */
    std::int64_t heldBytes() const;

    // Written directly by the processor and its collaborators; the pages go through the setters above.
    std::array<std::atomic<float>, 5> classGain;
    std::array<Mix, numSlots> mixes;
    std::atomic<int> liveTrack{ -1 };
    const float* liveLeft = nullptr; // set around each block by the owner on the audio thread
    const float* liveRight = nullptr;
    std::array<std::atomic<float>, numSlots> peakLeft, peakRight;
    std::atomic<float> meterScale{ 1.0f };
    std::atomic<float> pump{ 0.0f };
    std::atomic<float> feelBright{ 0.0f };
    std::atomic<float> feelSparse{ 0.0f };
    std::atomic<float> feelPunch{ 0.0f };
    std::atomic<bool> autoMix{ true };
    std::atomic<int> tapTrack{ -1 };
    std::array<float, tapSize> tapLeft{}, tapRight{};
    std::atomic<int> tapWrite{ 0 };
    std::atomic<int> underruns{ 0 }; // blocks in which some stem frames were not buffered in time (played as silence)
    int sourceSlot = -1;             // print players only: the live track whose chain and mask slot 0 takes

    /** The host renders offline (a bounce): reads wait, bounded, for their frames. The owner sets it
        before each block. */
    std::atomic<bool> nonRealtime{ false };

    /** A track's chain processor, for its meters (atomics). Any thread. */
    const sv::chain::Processor& chainProcessor (int track) const { return chains[(size_t) track]; }

private:
    void prepareEffects();
    void renderTrack (int i, int numSamples, double position, double ratio, float* destLeft, float* destRight, float* sendLeft,
                      float* sendRight, bool routed, bool anySoloNow, const juce::BufferingAudioReader* reader);
    void runBuses (float* left, float* right, int numSamples, double tempoBpm) noexcept;
    void fillKickEnvelopes (int numSamples, double position, double ratio) noexcept;
    static std::vector<std::int64_t> chooseCues (const std::vector<std::int64_t>& wished, int stemCount);
    bool readFromMemory (size_t slot, juce::AudioBuffer<float>& target, std::int64_t from, int count) const noexcept;

    void waitForEffects() const;

    /** The read-ahead thread's own chores, looked at every 2 ms: after a jump in the play position it
        wakes the readers at once (an idle reader looks at the new position only on its next 100 ms
        turn), and it makes the effects prepare left to it. */
    struct Upkeep : juce::TimeSliceClient
    {
        StudioPlayer* owner = nullptr;
        std::atomic<bool> jumped{ false };
        std::atomic<std::int64_t> jumpedTo{ 0 }; // the first frame read after the jump
        std::atomic<bool> effectsPending{ false };
        int useTimeSlice() override;
    };

    bool leadVocal = false;
    std::vector<double> kickBeats;
    double kickBpm = 120.0;

    std::array<TrackFx, numSlots> effects;

    mutable juce::SpinLock paramsLock;
    std::array<sv::chain::Params, numSlots> pendingParams;
    std::array<sv::chain::Params, numSlots> liveParams;
    int pendingVersion = 0;
    int liveVersion = -1;

    std::array<sv::chain::Processor, numSlots> chains;
    std::vector<float> chainLeft, chainRight, sparseShape;
    std::array<TrackFeel, numSlots> feel;
    std::vector<std::vector<std::uint8_t>> barMasks;
    double barMaskBpm = 120.0;
    std::vector<float> spaceLeft, spaceRight, echoSendLeft, echoSendRight;
    std::vector<float> pumpEnvelope, duckEnvelope; // per sample of the block, shared by all tracks
    std::array<DelayLine, 2> echoLines;
    std::array<Svf, 2> echoFilters;
    juce::Reverb reverb;
    double lastSampleRate = 0.0; // the rate prepare sized everything for; 0 before the first prepare
    int tailSamples = 0;

    std::vector<std::int64_t> cueStarts; // the song state's wish list
    Upkeep upkeep;
    double expectedPosition = -1.0; // where the next block starts if nothing jumps (audio thread)
    juce::TimeSliceThread thread{ "Brakkensol studio" };
    // The framework's buffering reader copies under a short lock of its own that the read-ahead
    // thread takes only to swap in a finished block (a few pointer moves, never during a disk read),
    // so the audio thread can at worst wait for that swap. Frames not yet buffered read as silence.
    std::vector<std::unique_ptr<juce::BufferingAudioReader>> readers;
    std::vector<juce::AudioBuffer<float>> heads; // each stem's first heldFrames, both channels
    std::vector<std::int64_t> heldCues;          // ascending
    std::vector<juce::AudioBuffer<float>> cues;  // each stem's cueFrames after every held cue, one after another
    JumpFill jumpFill{ numSlots };               // a locate held nowhere else
    int loadTimeoutMs = 0;                       // the wait load asked for
    int appliedTimeoutMs = 0;                    // the wait the readers have now (audio thread)
    juce::AudioBuffer<float> work;
    int maxBlockSize = 0;
    mutable juce::SpinLock lock;
    std::int64_t lengthFrames = 0;

    JUCE_DECLARE_NON_COPYABLE (StudioPlayer)
};
} // namespace sv

/*
 * Keeps a song's stems ready to play, together with their mix, song state and effects. load opens
 * the files and reads each stem's opening and cue runs without the lock, swaps the new lists in
 * under it and frees the old ones afterwards; publishSongState treats the song's lists the same
 * way. A background thread serves the buffering readers and the upkeep client, which fills the
 * jump buffers after a locate and prepares effects that prepare put off. load takes its cue
 * positions from the last published song state, so that has to be published first for the cues to
 * be held.
 */
#include "audio/studio/StudioPlayer.h"

#include "base/AudioIn.h"

#include <algorithm>
#include <cmath>

namespace sv
{
namespace
{
    // Six of the buffering reader's 32,768-frame blocks ahead of the read position.
    constexpr int samplesToBuffer = 6 * 32768;

    // Goes through load and store because a std::atomic cannot be assigned from another; the
    // source keeps its value.
    template <typename T> void moveValue (std::atomic<T>& to, const std::atomic<T>& from) noexcept
    {
        to.store (from.load());
    }
} // namespace

// Each value is atomic on its own but the strip as a whole is not, so a concurrent reader can meet
// a mixture of old and new. A setting added to Mix has to be listed here and in clearMoved to
// travel with its track.
void StudioPlayer::Mix::moveFrom (const Mix& other) noexcept
{
    moveValue (gain, other.gain);
    moveValue (pan, other.pan);
    moveValue (tone, other.tone);
    moveValue (mute, other.mute);
    moveValue (solo, other.solo);
    moveValue (fromLibrary, other.fromLibrary);
    moveValue (mixClass, other.mixClass);
    moveValue (space, other.space);
    moveValue (echo, other.echo);
    moveValue (warmth, other.warmth);
    moveValue (nostalgia, other.nostalgia);
    moveValue (chorus, other.chorus);
    moveValue (printFx, other.printFx);
    moveValue (dragDry, other.dragDry);
    moveValue (fxBypass, other.fxBypass);
}

void StudioPlayer::Mix::clearMoved() noexcept
{
    gain = 0.0f;
    pan = 0.0f;
    tone = 0.0f;
    mute = false;
    solo = false;
    fromLibrary = false;
    mixClass = 0;
    space = 0.0f;
    echo = 0.0f;
    warmth = 0.0f;
    nostalgia = 0.0f;
    chorus = 0.0f;
    printFx = false;
    dragDry = false;
    fxBypass = false;
}

StudioPlayer::StudioPlayer()
{
    for (auto& g : classGain)
        g = 1.0f;
    for (auto* peaks : { &peakLeft, &peakRight })
        for (auto& p : *peaks)
            p = 0.0f;
    // The owner must be set before the client is registered, because useTimeSlice follows that
    // pointer as soon as the thread runs.
    upkeep.owner = this;
    thread.addTimeSliceClient (&upkeep);
    thread.startThread();
}

StudioPlayer::~StudioPlayer()
{
    // Done while the thread still runs: load may have to wait for effects that this thread
    // prepares, and the buffering readers sign off from it as they are destroyed.
    load ({}, 0);
    thread.removeTimeSliceClient (&upkeep);
    thread.stopThread (2000);
}

// Polls until the background thread has finished the effects. Calling it on that thread while they
// are pending would wait forever, since the flag is cleared there.
void StudioPlayer::waitForEffects() const
{
    while (upkeep.effectsPending.load (std::memory_order_acquire))
        juce::Thread::sleep (1);
}

int StudioPlayer::Upkeep::useTimeSlice()
{
    if (effectsPending.load (std::memory_order_acquire))
    {
        owner->prepareEffects();
        // Cleared with release once all the work is done, so whoever sees false in waitForEffects
        // also sees the finished effects.
        effectsPending.store (false, std::memory_order_release);
    }
    auto& thread = owner->thread;
    // The flag is taken before the fill, so a jump that arrives during it is handled in the next
    // slice.
    if (jumped.exchange (false))
    {
        owner->jumpFill.fill (jumpedTo.load (std::memory_order_relaxed));
        // Moves the buffering readers ahead in the queue, so they start on the new position
        // without waiting for their usual turn.
        for (int i = thread.getNumClients(); --i >= 0;)
            if (auto* client = thread.getClient (i); client != nullptr && client != this)
                thread.moveToFrontOfQueue (client);
    }
    return 2; // a jump is noticed within 2 ms, for a few microseconds of work
}

void StudioPlayer::prepare (int maxBlock, double sampleRate)
{
    // The effects may still be under preparation on the background thread, which reads
    // lastSampleRate; changing it before they are done would be a race.
    waitForEffects();
    maxBlockSize = std::max (1, maxBlock);
    // Four blocks and 64 frames, so 2112 frames for a block of 512.
    const int workFrames = 4 * maxBlockSize + 64;
    if (work.getNumChannels() != 2 || work.getNumSamples() != workFrames)
        work.setSize (2, workFrames);
    work.clear();

    const auto blockList = (size_t) maxBlockSize + 16;
    for (auto* list :
         { &chainLeft, &chainRight, &sparseShape, &spaceLeft, &spaceRight, &echoSendLeft, &echoSendRight, &pumpEnvelope, &duckEnvelope })
        list->assign (blockList, 0.0f);

    // A rate that is zero, negative or not finite is stored as 0, and the effects are then left
    // unprepared.
    lastSampleRate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 0.0;
    if (lastSampleRate <= 0.0)
        return;
    bool loaded = false;
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        loaded = !readers.empty();
    }
    if (loaded)
    {
        // With stems loaded the next block may need the effects, so they are prepared here before
        // returning.
        prepareEffects();
        return;
    }
    // Nothing to play yet, so a new instance's first block need not wait for the effects' memory:
    // render adds nothing without stems, and load waits for them.
    upkeep.effectsPending.store (true, std::memory_order_release);
}

// Runs either on the thread that calls prepare or on the background thread, and waitForEffects
// keeps the two from overlapping. It allocates the echo lines and clears every filter, so nothing
// of an earlier rate rings on.
void StudioPlayer::prepareEffects()
{
    const double rate = lastSampleRate;
    for (auto& fx : effects)
        fx.prepare (rate);
    for (auto& chain : chains)
        chain.prepare (rate);
    for (auto& f : feel)
    {
        for (auto* pair : { &f.highShelf, &f.lowShelf, &f.lowCut, &f.dip })
            for (auto& b : *pair)
            {
                b.setPassThrough();
                b.clear();
            }
        f.sampleRate = 0.0; // the first block computes the coefficients
        f.brightOn = f.lowCutOn = f.dipOn = false;
    }
    for (auto& line : echoLines)
        line.allocate ((int) (2.6 * rate) + 4);
    for (auto& f : echoFilters)
    {
        // The corner is 3500 Hz unless the rate is too low for it: at 7000 Hz it drops to 3150.
        f.setCorner (std::min (0.45 * rate, 3500.0), 1.0 / 0.6, rate);
        f.clear();
    }
    reverb.setSampleRate (rate);
    juce::Reverb::Parameters p;
    p.roomSize = 0.82f;
    p.damping = 0.45f;
    // Wet signal only, so the reverb's output can be added to a mix that already holds the dry
    // sound.
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    reverb.setParameters (p);
    reverb.reset();
    tailSamples = 0;
}

std::vector<std::int64_t> StudioPlayer::chooseCues (const std::vector<std::int64_t>& wished, int stemCount)
{
    std::vector<std::int64_t> chosen;
    if (stemCount <= 0)
        return chosen;
    // Bytes one cue costs over all stems, in stereo floats: eight stems take 64 bytes per frame.
    const auto perCue = (std::int64_t) stemCount * 2 * (std::int64_t) sizeof (float) * cueFrames;
    const auto most = (size_t) (cueBudgetBytes / perCue);
    // The wishes are served in the order given until the budget is used up, so the earlier ones
    // take precedence; sorting comes after the choice.
    for (auto at : wished)
    {
        if (chosen.size() >= most)
            break;
        // a little before the position: a host's locate lands on it give or take its rounding
        const auto from = std::max<std::int64_t> (0, at - cueLead);
        // inside the opening a locate already plays from memory
        if (at >= 0 && from + cueFrames > heldFrames && std::find (chosen.begin(), chosen.end(), from) == chosen.end())
            chosen.push_back (from);
    }
    std::sort (chosen.begin(), chosen.end());
    return chosen;
}

void StudioPlayer::load (const juce::Array<juce::File>& stems, int readTimeoutMs)
{
    // Once stems are in place the effects may be used, so a preparation that was put off has to be
    // finished first.
    waitForEffects();
    std::vector<std::unique_ptr<juce::BufferingAudioReader>> fresh;
    std::vector<std::unique_ptr<juce::AudioFormatReader>> jumpSources;
    std::vector<juce::AudioBuffer<float>> freshHeads, freshCues;
    std::vector<std::int64_t> wished;
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        wished = cueStarts;
    }
    auto freshCueStarts = chooseCues (wished, std::min (stems.size(), numSlots));
    const int cueLength = (int) freshCueStarts.size() * cueFrames;
    std::int64_t longest = 0;
    for (const auto& file : stems)
    {
        if ((int) fresh.size() >= numSlots)
            break;
        auto source = audioin::open (file);
        if (source == nullptr || source->lengthInSamples <= 0)
        {
            // An unreadable file still takes its slot, with an empty entry in all four lists, so
            // that each later stem keeps the same index everywhere.
            fresh.push_back (nullptr);
            jumpSources.push_back (nullptr);
            freshHeads.emplace_back();
            freshCues.emplace_back();
            continue;
        }
        // Read here, before the read-ahead thread owns the source.
        juce::AudioBuffer<float> head (2, (int) std::min<juce::int64> (heldFrames, source->lengthInSamples));
        // A failed read leaves an opening of zero frames, and the stem is loaded all the same.
        if (!source->read (&head, 0, head.getNumSamples(), 0, true, true))
            head.setSize (2, 0);
        freshHeads.push_back (std::move (head));
        // The cues lie end to end, cue k starting at k * cueFrames. One failed read drops all cues
        // of this stem, since the offsets make sense only for a complete set.
        juce::AudioBuffer<float> cue (2, cueLength);
        for (size_t k = 0; k < freshCueStarts.size(); ++k)
            if (!source->read (&cue, (int) k * cueFrames, cueFrames, freshCueStarts[k], true, true))
            {
                cue.setSize (2, 0);
                break;
            }
        freshCues.push_back (std::move (cue));
        // The file is opened a second time because the buffering reader takes ownership of source
        // below and reads it from the background thread; the jump fill needs a reader with a
        // position of its own.
        jumpSources.push_back (audioin::open (file));
        auto reader = std::make_unique<juce::BufferingAudioReader> (source.release(), thread, samplesToBuffer);
        reader->setReadTimeout (readTimeoutMs);
        longest = std::max (longest, (std::int64_t) reader->lengthInSamples);
        fresh.push_back (std::move (reader));
    }

    jumpFill.setSources ({}); // nothing of the old stems plays in the new ones' slots
    {
        // All lists change under one lock, so a holder of the lock sees openings, cues and readers
        // of the same song.
        const juce::SpinLock::ScopedLockType hold (lock);
        std::swap (readers, fresh);
        std::swap (heads, freshHeads);
        std::swap (cues, freshCues);
        std::swap (heldCues, freshCueStarts);
        lengthFrames = longest;
        loadTimeoutMs = appliedTimeoutMs = readTimeoutMs;
    }
    jumpFill.setSources (std::move (jumpSources));
    fresh.clear(); // the old readers and openings are freed outside the lock
    freshHeads.clear();
    freshCues.clear();
}

std::vector<std::int64_t> StudioPlayer::heldCueStarts() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    return heldCues;
}

// Counts the openings and cues alone, not the buffers inside the readers. A stereo run of 48000
// frames comes to 384000 bytes.
std::int64_t StudioPlayer::heldBytes() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    std::int64_t bytes = 0;
    for (const auto* list : { &heads, &cues })
        for (const auto& b : *list)
            bytes += (std::int64_t) b.getNumChannels() * b.getNumSamples() * (std::int64_t) sizeof (float);
    return bytes;
}

std::int64_t StudioPlayer::getLengthFrames() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    return lengthFrames;
}

int StudioPlayer::getNumReaders() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    return (int) readers.size();
}

void StudioPlayer::removeTrackMix (int track) noexcept
{
    if (track < 0 || track >= numSlots)
        return;
    // Goes upwards so that each strip is read before it is overwritten: removing track 2 copies 3
    // to 2, then 4 to 3, and the last strip is cleared. The chain parameters are not moved here.
    for (int k = track; k < numSlots - 1; ++k)
        mixes[(size_t) k].moveFrom (mixes[(size_t) k + 1]);
    mixes[numSlots - 1].clearMoved();
}

void StudioPlayer::insertTrackMix (int track) noexcept
{
    if (track < 0 || track >= numSlots)
        return;
    // Goes downwards for the same reason; the mix of the last slot drops out, and the inserted
    // track starts from cleared values.
    for (int k = numSlots - 1; k > track; --k)
        mixes[(size_t) k].moveFrom (mixes[(size_t) k - 1]);
    mixes[(size_t) track].clearMoved();
}

namespace
{
    bool isSlot (int track) noexcept
    {
        return track >= 0 && track < StudioPlayer::numSlots;
    }
} // namespace

// The four values are loaded one by one, so a change made meanwhile may show in some of them. A
// track out of range gives the defaults.
StudioPlayer::StripMix StudioPlayer::stripMix (int track) const noexcept
{
    if (!isSlot (track))
        return {};
    const auto& mix = mixes[(size_t) track];
    return { mix.gain.load(), mix.pan.load(), mix.mute.load(), mix.solo.load() };
}

void StudioPlayer::setTrackGain (int track, float dB) noexcept
{
    if (isSlot (track))
        mixes[(size_t) track].gain.store (dB);
}

void StudioPlayer::setTrackPan (int track, float pan) noexcept
{
    if (isSlot (track))
        mixes[(size_t) track].pan.store (pan);
}

void StudioPlayer::setTrackMute (int track, bool on) noexcept
{
    if (isSlot (track))
        mixes[(size_t) track].mute.store (on);
}

void StudioPlayer::setTrackSolo (int track, bool on) noexcept
{
    if (isSlot (track))
        mixes[(size_t) track].solo.store (on);
}

void StudioPlayer::setFeel (FeelAmount which, float value) noexcept
{
    // NaN and infinity are ignored and the earlier value stays.
    if (!std::isfinite (value))
        return;
    auto& slot = which == FeelAmount::pump     ? pump
                 : which == FeelAmount::bright ? feelBright
                 : which == FeelAmount::sparse ? feelSparse
                                               : feelPunch;
    slot.store (value);
}

std::pair<float, float> StudioPlayer::takeTrackPeaks (int track) noexcept
{
    if (!isSlot (track))
        return { 0.0f, 0.0f };
    // Reading a peak also sets it back to zero, so each call reports the highest level since the
    // last one; two callers would take peaks from each other.
    return { peakLeft[(size_t) track].exchange (0.0f), peakRight[(size_t) track].exchange (0.0f) };
}

void StudioPlayer::publishSongState (SongState state)
{
    auto& kicks = state.kickBeats;
    // Removed before sorting because NaN breaks the ordering std::sort requires.
    kicks.erase (std::remove_if (kicks.begin(), kicks.end(), [] (double b) { return !std::isfinite (b); }), kicks.end());
    std::sort (kicks.begin(), kicks.end());
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        std::swap (kickBeats, state.kickBeats);
        std::swap (barMasks, state.barMasks);
        std::swap (cueStarts, state.cueStarts);
        // The comparison is false for NaN as well, so every unusable tempo becomes 120.
        kickBpm = state.kickBpm > 0.0 ? state.kickBpm : 120.0;
        barMaskBpm = state.barMaskBpm > 0.0 ? state.barMaskBpm : 120.0;
        leadVocal = state.leadVocal;
    }
    // state now holds the old lists; they are freed here, outside the lock
}

StudioPlayer::SongState StudioPlayer::songState() const
{
    SongState copy;
    const juce::SpinLock::ScopedLockType hold (lock);
    copy.kickBeats = kickBeats;
    copy.kickBpm = kickBpm;
    copy.barMasks = barMasks;
    copy.barMaskBpm = barMaskBpm;
    copy.leadVocal = leadVocal;
    copy.cueStarts = cueStarts;
    return copy;
}

// Parameters are left in a pending array under a lock of their own, apart from the one guarding
// the stems. The raised version tells a reader that there is something new to fetch.
void StudioPlayer::setChainParams (int track, const sv::chain::Params& params)
{
    if (track < 0 || track >= numSlots)
        return;
    const juce::SpinLock::ScopedLockType hold (paramsLock);
    pendingParams[(size_t) track] = params;
    ++pendingVersion;
}

// Returns what was last set, whether or not it has been taken up yet.
sv::chain::Params StudioPlayer::chainParamsOf (int track) const
{
    if (track < 0 || track >= numSlots)
        return {};
    const juce::SpinLock::ScopedLockType hold (paramsLock);
    return pendingParams[(size_t) track];
}

// Replaces the whole set under one lock and raises the version once, so a reader holding the lock
// cannot meet a half-changed set.
void StudioPlayer::setAllChainParams (const std::array<sv::chain::Params, numSlots>& params)
{
    const juce::SpinLock::ScopedLockType hold (paramsLock);
    pendingParams = params;
    ++pendingVersion;
}
} // namespace sv

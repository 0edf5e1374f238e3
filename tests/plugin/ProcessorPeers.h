/*
 * Binds references to private fields of the processor's parts, so that a read or write through a
 * peer acts on the live object and not on a copy. The svtest functions at the end build a peer on
 * the spot from a processor and return it by value, which copies references and no state. A peer
 * owns nothing and must not outlive its processor. It adds no locking either: atomics can be
 * touched while another thread runs, but plain fields need the matching lock or a moment when no
 * block or worker is using them.
 */
#pragma once

// The tests' window on the state the processor's collaborators keep private: what the audio callback
// or a worker would have written, set up directly, and what they left behind, read back. Each peer
// holds references to one collaborator's fields under their usual names.

#include "plugin/SkyvendaleProcessor.h"

namespace sv::plugin
{
// Reaches the fields for note, voice and MIDI takes and for recording. Since members are
// references, assigning to one stores into the Takes object: "takesOf (p).midiTakeOn = true" sets
// the processor's own flag even though the peer is a temporary.
struct TakesTestPeer
{
    // Each reference must be bound here, as C++ has no unbound references; a new member without an
    // initialiser won't compile. Three names differ from their fields: midiTakeRunning and
    // midiTakeEnded stand for the fields ending in Flag, and drawTakes for drawTakeFiles.
    explicit TakesTestPeer (Takes& t)
        : takeNotesOn (t.takeNotesOn), takeNotesReset (t.takeNotesReset), takeNoteRing (t.takeNoteRing),
          takeNotesResets (t.takeNotesResets), voiceTakeOn (t.voiceTakeOn), voiceTakeLength (t.voiceTakeLength), inputPeak (t.inputPeak),
          voiceTakeBuffer (t.voiceTakeBuffer), voiceTakeRate (t.voiceTakeRate), midiTakeTrack (t.midiTakeTrack), midiTakeOn (t.midiTakeOn),
          midiTakeRunning (t.midiTakeRunningFlag), midiTakeEnded (t.midiTakeEndedFlag), takeEventRing (t.takeEventRing),
          blockEventCount (t.blockEventCount), takeEvents (t.takeEvents), takeEventsTrack (t.takeEventsTrack), recordTrack (t.recordTrack),
          recording (t.recording), recordKeep (t.recordKeep), takeStart (t.takeStart), recordThread (t.recordThread),
          recordLock (t.recordLock), recordWriter (t.recordWriter), recordFile (t.recordFile), recordRate (t.recordRate),
          recordBuffers (t.recordBuffers), drawTakes (t.drawTakeFiles)
    {
    }

    std::atomic<bool>&takeNotesOn, &takeNotesReset;
    // The type is taken from the field itself, so a change to the ring's size or element type
    // carries over without an edit here.
    decltype (Takes::takeNoteRing)& takeNoteRing;
    std::atomic<unsigned>& takeNotesResets;
    std::atomic<bool>& voiceTakeOn;
    std::atomic<int>& voiceTakeLength;
    // Holds an absolute level: a lone microphone sample of -0.6 reads back as 0.6.
    std::atomic<float>& inputPeak;
    juce::AudioBuffer<float>& voiceTakeBuffer;
    // A plain double, like recordRate below, so set it before the code that uses it is running on
    // another thread.
    double& voiceTakeRate;
    std::atomic<int>& midiTakeTrack;
    std::atomic<bool>&midiTakeOn, &midiTakeRunning, &midiTakeEnded;
    decltype (Takes::takeEventRing)& takeEventRing;
    int& blockEventCount;
    std::vector<Takes::TakeEvent>& takeEvents;
    int& takeEventsTrack;
    std::atomic<int>& recordTrack;
    std::atomic<bool>&recording, &recordKeep;
    std::atomic<double>& takeStart;
    juce::TimeSliceThread& recordThread;
    // This is the object's own lock, not a second one. Code that takes recordLock will wait while
    // a test holds it, so a test must let go before running such code on the same thread; a
    // SpinLock isn't re-entrant.
    juce::SpinLock& recordLock;
    // A reference to the owning pointer itself: resetting or moving from it changes what the Takes
    // object owns.
    std::unique_ptr<TakeWriter>& recordWriter;
    juce::File& recordFile;
    double& recordRate;
    std::array<std::vector<float>, 2>& recordBuffers;
    std::map<juce::String, juce::String>& drawTakes;
};

// The vector isn't atomic while the count is, so a test can poll recentCount freely but should
// hold recentLock to walk or change recentNotes if another thread may be running.
struct DawHandOffTestPeer
{
    explicit DawHandOffTestPeer (DawHandOff& h) : recentNotes (h.recentNotes), recentLock (h.recentLock), recentCount (h.recentCount) {}

    std::vector<DawHandOff::RecNote>& recentNotes;
    juce::SpinLock& recentLock;
    std::atomic<int>& recentCount;
};

// Holds state waiting in pendingTree and pendingText next to their lock, plus two atomics that can
// be read without it. stateNamedSong is bound to stateNamedSongFlag.
struct HousekeepingTestPeer
{
    explicit HousekeepingTestPeer (Housekeeping& h)
        : pendingLock (h.pendingLock), pendingTree (h.pendingTree), pendingText (h.pendingText), stateNamedSong (h.stateNamedSongFlag),
          newSongCount (h.newSongCount)
    {
    }

    // Take this before touching the tree or the text while another thread is live; neither type
    // guards itself against concurrent change.
    juce::SpinLock& pendingLock;
    juce::ValueTree& pendingTree;
    juce::String& pendingText;
    std::atomic<bool>& stateNamedSong;
    std::atomic<int>& newSongCount;
};

// Shows both the song's own position and loop and what was last learnt from the host. After a
// block with the play head at 96 bpm, hostBpm reads 96.0, which is how a test sees that the tempo
// arrived.
struct SongTransportTestPeer
{
    // playFrom and playPosition are bound to playFromPos and playPositionPos; the other names
    // match their fields.
    explicit SongTransportTestPeer (SongTransport& t)
        : songBpm (t.songBpm), songRolling (t.songRolling), songLength (t.songLength), returnPos (t.returnPos),
          songLoopStart (t.songLoopStart), songLoopEnd (t.songLoopEnd), songLoopOn (t.songLoopOn), songPlaying (t.songPlaying),
          playFrom (t.playFromPos), playPosition (t.playPositionPos), songBlockStart (t.songBlockStart), songBlockSpeed (t.songBlockSpeed),
          loopTrack (t.loopTrack), loopStart (t.loopStart), loopLength (t.loopLength), hostBpm (t.hostBpm), hostPlaying (t.hostPlaying),
          hostIsFlStudio (t.hostIsFlStudio), hasHostPpq (t.hasHostPpq), lastHostPpq (t.lastHostPpq), hostPpqStep (t.hostPpqStep),
          ppqOffset (t.ppqOffset)
    {
    }

    std::atomic<double>& songBpm;
    std::atomic<bool>& songRolling;
    // 64 bits wide, unlike the positions below, which are doubles; mixing them in an expression
    // converts the length to floating point.
    std::atomic<std::int64_t>& songLength;
    std::atomic<double>&returnPos, &songLoopStart, &songLoopEnd;
    std::atomic<bool>&songLoopOn, &songPlaying;
    std::atomic<double>&playFrom, &playPosition, &songBlockStart, &songBlockSpeed;
    std::atomic<int>& loopTrack;
    std::atomic<double>&loopStart, &loopLength, &hostBpm;
    std::atomic<bool>& hostPlaying;
    // These two flags and the three doubles below are not atomic, unlike the rest of this peer.
    // Read or set them between blocks on the thread that calls processBlock.
    bool &hostIsFlStudio, &hasHostPpq;
    double &lastHostPpq, &hostPpqStep, &ppqOffset;
};

// Gives the place, its coordinates and the weather slot. The strings and coordinates are plain
// values with placeLock beside them, while placeSeed, bound to the field seed, is atomic. The
// names city and country are bound to cityName and countryName.
struct SkyTestPeer
{
    explicit SkyTestPeer (Sky& s)
        : city (s.cityName), country (s.countryName), placeLabel (s.placeLabel), latitude (s.latitude), longitude (s.longitude),
          weatherSlot (s.weatherSlot), placeLock (s.placeLock), placeSeed (s.seed)
    {
    }

    juce::String &city, &country, &placeLabel;
    double &latitude, &longitude;
    // Taken by decltype so the peer needn't spell out the slot's type, and by reference so the
    // slot is never copied.
    decltype (Sky::weatherSlot)& weatherSlot;
    juce::SpinLock& placeLock;
    std::atomic<int>& placeSeed;
};

// Covers pad hits, the keyboard ring and the keys now held. heldKeys is bound to the field held,
// because Pads already uses heldKeys for the method that tests call.
struct PadsTestPeer
{
    explicit PadsTestPeer (Pads& p)
        : padHits (p.padHits), keyRing (p.keyRing), padPanelTime (p.padPanelTime), keysIdle (p.keysIdle), heldKeys (p.held),
          liveNotes (p.liveNotes)
    {
    }

    // For an array field, decltype with & keeps the bounds; a pointer would lose the size.
    decltype (Pads::padHits)& padHits;
    decltype (Pads::keyRing)& keyRing;
    std::atomic<unsigned>& padPanelTime;
    // Not atomic, and neither are the held keys and live notes below, so look at them between
    // blocks.
    std::int64_t& keysIdle;
    sv::HeldKeys& heldKeys;
    std::vector<sv::KeyEvent>& liveNotes;
};

// Spans the audio side and the stored settings of the master bus. Two locks appear,
// masterChainLock and masterLock, and each is the Mastering object's own; holding one doesn't hold
// the other.
struct MasteringTestPeer
{
    explicit MasteringTestPeer (Mastering& m)
        : masterMix (m.masterMix), masterChainOff (m.masterChainOff), trackChains (m.trackChains), masterChainLock (m.masterChainLock),
          masterChain (m.masterChain), masterChainChanges (m.masterChainChanges), masterProcessor (m.masterProcessor),
          masterAudioChain (m.masterAudioChain), masterAudioChanges (m.masterAudioChanges), limiter (m.limiter), masters (m.masters),
          masterKey (m.masterKey), masterPreset (m.masterPreset), masterOn (m.masterOn), masterBusy (m.masterBusy),
          masterGainDb (m.masterGainDb), masterThresholdDb (m.masterThresholdDb), masterLock (m.masterLock), masterText (m.masterText),
          masterFile (m.masterFile), masterReading (m.masterReading), outPeakL (m.outPeakL), outPeakR (m.outPeakR),
          limiterGainDb (m.limiterGainDb), masterChainParams (m.masterChainParams)
    {
    }

    sv::StudioPlayer::Mix& masterMix;
    std::atomic<bool>& masterChainOff;
    decltype (Mastering::trackChains)& trackChains;
    juce::SpinLock& masterChainLock;
    sv::song::VocalChain& masterChain;
    int& masterChainChanges;
    sv::chain::Processor& masterProcessor;
    sv::chain::Params& masterAudioChain;
    int& masterAudioChanges;
    sv::Limiter& limiter;
    // Eight slots, so a valid index runs from 0 to 7; operator[] doesn't check it.
    std::array<sv::Master, 8>& masters;
    juce::String& masterKey;
    std::atomic<int>& masterPreset;
    std::atomic<bool>&masterOn, &masterBusy;
    std::atomic<float>&masterGainDb, &masterThresholdDb;
    juce::SpinLock& masterLock;
    juce::String& masterText;
    juce::File& masterFile;
    Mastering::Reading& masterReading;
    // Written by the callback and readable at any time: after three seconds of playing, outPeakL
    // is above 0.
    std::atomic<float>&outPeakL, &outPeakR, &limiterGainDb;
    sv::chain::Params& masterChainParams;
};

// Joins the sampler, the two grain synths and the user's samples. Tests that need an instrument
// load layers into sampler and then set samplerOn; grainsPageShown moves the keys from the sampler
// to the grains. grainSettings is bound to the field grainKnobs.
struct SoundsTestPeer
{
    explicit SoundsTestPeer (Sounds& s)
        : sampler (s.sampler), grains (s.grains), trackGrains (s.trackGrains), liveTrackLoaded (s.liveTrackLoaded), liveTrack (s.liveTrack),
          grainsPageShown (s.grainsPageShown), grainSource (s.grainSource), grainSettings (s.grainKnobs), samplerOn (s.samplerOn),
          samplerLock (s.samplerLock), samplerName (s.samplerName), samplerInfo (s.samplerInfo), samplerFiles (s.samplerFiles),
          samplerPeaks (s.samplerPeaks), samplerPeaksVersion (s.samplerPeaksVersion), samplePath (s.samplePath), sampleName (s.sampleName),
          sampleInfo (s.sampleInfo), userSounds (s.userSounds), samplePeaks (s.samplePeaks), samplePeaksLock (s.samplePeaksLock)
    {
    }

    sv::Sampler& sampler;
    sv::grains::Synth &grains, &trackGrains;
    std::atomic<bool>& liveTrackLoaded;
    std::atomic<int>& liveTrack;
    std::atomic<bool>& grainsPageShown;
    // Assigning here replaces the pointer the Sounds object holds, so what it pointed to may be
    // freed if nothing else shares it.
    sv::grains::SourcePtr& grainSource;
    sv::grains::Settings& grainSettings;
    std::atomic<bool>& samplerOn;
    juce::SpinLock& samplerLock;
    juce::String &samplerName, &samplerInfo;
    juce::StringArray& samplerFiles;
    std::vector<float>& samplerPeaks;
    std::atomic<int>& samplerPeaksVersion;
    juce::String &samplePath, &sampleName, &sampleInfo;
    // Shared pointers to const: a test can add or drop entries, but can't alter a sound through
    // them.
    std::deque<std::shared_ptr<const sv::SourceSound>>& userSounds;
    std::vector<float>& samplePeaks;
    juce::SpinLock& samplePeaksLock;
};
/** The processor's own work buffers and program number. */
struct ProcessorTestPeer
{
    explicit ProcessorTestPeer (SkyvendaleProcessor& p)
        : scratch (p.scratch), blockBuffers (p.blockBuffers), currentProgram (p.currentProgram)
    {
    }

    // The actual work buffers, so resizing or filling one changes what the next block works with.
    decltype (SkyvendaleProcessor::scratch)& scratch;
    decltype (SkyvendaleProcessor::blockBuffers)& blockBuffers;
    std::atomic<int>& currentProgram;
};
} // namespace sv::plugin

namespace svtest
{
/** The processor's own private state as the tests reach it. */
inline sv::plugin::ProcessorTestPeer processorOf (SkyvendaleProcessor& p)
{
    // The peer is good for a single expression or a local. Both forms reach the same fields, and
    // two peers from one processor see each other's writes.
    return sv::plugin::ProcessorTestPeer (p);
}

/** The processor's takes as the tests reach them. */
inline sv::plugin::TakesTestPeer takesOf (SkyvendaleProcessor& p)
{
    return sv::plugin::TakesTestPeer (p.takes);
}

/** The processor's DAW hand-off as the tests reach it. */
inline sv::plugin::DawHandOffTestPeer handOffOf (SkyvendaleProcessor& p)
{
    return sv::plugin::DawHandOffTestPeer (p.handOff);
}

/** The processor's housekeeping as the tests reach it. */
inline sv::plugin::HousekeepingTestPeer housekeepingOf (SkyvendaleProcessor& p)
{
    return sv::plugin::HousekeepingTestPeer (p.housekeeping);
}

/** The processor's song transport as the tests reach it. */
inline sv::plugin::SongTransportTestPeer transportOf (SkyvendaleProcessor& p)
{
    return sv::plugin::SongTransportTestPeer (p.songTransport);
}

/** The processor's pads and keys as the tests reach them. */
inline sv::plugin::PadsTestPeer padsOf (SkyvendaleProcessor& p)
{
    return sv::plugin::PadsTestPeer (p.pads);
}

/** The processor's weather place as the tests reach it. */
inline sv::plugin::SkyTestPeer skyOf (SkyvendaleProcessor& p)
{
    return sv::plugin::SkyTestPeer (p.sky);
}

/** The processor's master bus and renders as the tests reach them. */
inline sv::plugin::MasteringTestPeer masteringOf (SkyvendaleProcessor& p)
{
    return sv::plugin::MasteringTestPeer (p.mastering);
}

/** The processor's sounds as the tests reach them. */
inline sv::plugin::SoundsTestPeer soundsOf (SkyvendaleProcessor& p)
{
    return sv::plugin::SoundsTestPeer (p.sounds);
}
} // namespace svtest

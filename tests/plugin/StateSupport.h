#pragma once

// What the plug-in state tests share: blocks and their XML, parameters by id, a song saved so its
// folder opens again, and a restore that waits until the song it names is open and handed over.

#include "PluginSong.h"
#include "plugin/ProcessorPeers.h"

#include <cmath>

namespace svtest
{
inline juce::MemoryBlock stateOf (SkyvendaleProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** The XML text of a block: bytes 8 to 8 + length. */
inline juce::String xmlOf (const juce::MemoryBlock& block)
{
    if (block.getSize() < 9)
        return {};
    const auto length = juce::ByteOrder::littleEndianInt (block.begin() + 4);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) std::min<size_t> (length, block.getSize() - 8));
}

/** A block in the framework's layout around xml. */
inline juce::MemoryBlock blockOf (const juce::String& xml)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (0);
        out.writeText (xml, false, false, nullptr);
        out.writeByte (0);
    }
    static_cast<juce::uint32*> (block.getData())[1] = (juce::uint32) block.getSize() - 9;
    return block;
}

inline void setParameter (SkyvendaleProcessor& p, const char* id, float value)
{
    auto* q = p.parameters.getParameter (id);
    ASSERT_NE (q, nullptr) << id;
    q->setValueNotifyingHost (q->convertTo0to1 (value));
}

inline float parameter (SkyvendaleProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

inline bool parametersFinite (SkyvendaleProcessor& p)
{
    for (auto* q : p.getParameters())
        if (!std::isfinite (q->getValue()))
            return false;
    for (const auto& id : SkyvendaleProcessor::ownParameterIds())
        if (!std::isfinite (p.parameters.getRawParameterValue (id)->load()))
            return false;
    return true;
}

/** Opens s with its stems listed in the saved "song.json", so the folder can be opened again. */
inline void openSaved (SkyvendaleProcessor& p, const PluginSong& s)
{
    p.song.withLock (
        [&] (SkyvendaleProcessor::SongJob::EditArgs&, SkyvendaleProcessor::SongJob::Status& status)
        {
            status.rendered.stems.clear();
            for (const auto& info : s.infos)
                status.rendered.stems.push_back (juce::File (info.file));
        });
    openIn (p, s);
    p.timerCallback(); // the hand-over
}

/** Waits up to 60 s for done, turning the message loop. */
template <typename Done> bool waitUntil (Done&& done)
{
    for (int i = 0; i < 6000 && !done(); ++i)
        sv::plugin::HeadlessHost::pumpMessages (10);
    return done();
}

/** Restores block; when it names a song that is not open yet, waits for the song job to open it,
    then ticks once so the stored studio mix is applied. */
inline void restoreAndSettle (SkyvendaleProcessor& p, const juce::MemoryBlock& block)
{
    const int handled = p.song.requestsHandled();
    p.setStateInformation (block.getData(), (int) block.getSize());
    juce::String pending;
    {
        const juce::SpinLock::ScopedLockType hold (svtest::housekeepingOf (p).pendingLock);
        pending = svtest::housekeepingOf (p).pendingText;
    }
    if (pending.isEmpty())
        return;
    if (!p.song.songFolder().getFullPathName().equalsIgnoreCase (pending))
        EXPECT_TRUE (waitUntil ([&] { return p.song.requestsHandled() != handled && p.song.getStatus().songOpen; }));
    p.timerCallback();
}
} // namespace svtest

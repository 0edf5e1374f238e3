/*
 * Opens a saved song in the processor, switches its effects and reads the resulting state back as
 * report objects. openSong comes first, since the other two read whatever song the processor holds
 * at that moment. It blocks until the song job has handled the request, checks the result and then
 * runs the timer callback by hand. switchEffects and openedSong wait for nothing, so their reports
 * show the state at the time of the call.
 */
#include "SvhostOpen.h"
#include "HostJson.h"

#include "plugin/EffectChains.h"
#include "song/files/AppFolder.h"
#include "song/model/ChainKnobs.h"
#include "song/model/SongFolder.h"

#include <algorithm>
#include <stdexcept>

namespace svhost
{
namespace
{
    // Reaching this limit only ends the polling in openSong; the status check after the loop
    // decides whether the open failed.
    constexpr int openTimeoutMs = 120000;

    // Each value is loaded on its own, so a row read while another thread changes the mix can
    // combine old and new values.
    juce::var rowOf (const sv::StudioPlayer::Mix& m)
    {
        return object ({ { "gain", m.gain.load() },
                         { "pan", m.pan.load() },
                         { "tone", m.tone.load() },
                         { "mute", m.mute.load() },
                         { "solo", m.solo.load() },
                         { "fromLibrary", m.fromLibrary.load() },
                         { "mixClass", m.mixClass.load() },
                         { "space", m.space.load() },
                         { "echo", m.echo.load() },
                         { "warmth", m.warmth.load() },
                         { "nostalgia", m.nostalgia.load() },
                         { "chorus", m.chorus.load() },
                         { "printFx", m.printFx.load() },
                         { "dragDry", m.dragDry.load() },
                         { "fxBypass", m.fxBypass.load() },
                         { "isVocal", m.isVocal.load() },
                         { "chainOn", m.chainOn.load() } });
    }
} // namespace

void openSong (SkyvendaleProcessor& p, const juce::File& folder, int ticks)
{
    // Tested before anything is submitted, so a folder without a song file fails at once and the
    // song already open stays untouched.
    if (!folder.getChildFile (sv::song::file::songFileName).existsAsFile())
        throw std::runtime_error (("no song in " + folder.getFullPathName()).toStdString());
    // The count must be read before the submit. Read afterwards, it could already include a
    // quickly handled request, and the loop would wait the full two minutes for a change.
    const int handled = p.song.requestsHandled();
    p.song.submitOpen (folder);
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) openTimeoutMs;
    while (p.song.requestsHandled() == handled && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (5);
    // A timeout and a failed open both end here. songOpen alone is not enough, because a song
    // opened earlier also sets it; the folder has to match as well.
    const auto status = p.song.getStatus();
    if (!status.songOpen || !sv::song::file::isSameFolder (p.song.songFolder(), folder))
        throw std::runtime_error (("the song did not open: " + status.message).toStdString());
    for (int i = 0; i < ticks; ++i)
        p.timerCallback();
}

juce::var switchEffects (SkyvendaleProcessor& p, const std::vector<std::pair<juce::String, juce::String>>& options)
{
    // A vector keeps the order of first touch: 3:a, 1:b, then 3:a switched off leaves 3, 1.
    std::vector<int> touched;
    for (const auto& [name, text] : options)
    {
        // Other names are passed over, so the list may hold the run's other options too.
        if (name != "fx" && name != "fx-off")
            continue;
        // The split is at the first colon, so further colons stay in the effect: "2:a:b" gives
        // track 2 and effect "a:b".
        const auto track = text.upToFirstOccurrenceOf (":", false, false).trim();
        const auto id = text.fromFirstOccurrenceOf (":", false, false).trim();
        // Options are switched as they are read, so those before a malformed one have already
        // taken effect when this throws.
        if (!text.contains (":") || track.isEmpty() || !track.containsOnly ("-0123456789") || id.isEmpty())
            throw EffectUsageError (("--" + name + " takes TRACK:EFFECT").toStdString());
        const int t = track.getIntValue();
        if (name == "fx")
            sv::fx::add (p, t, id);
        else
            sv::fx::remove (p, t, id);
        if (std::find (touched.begin(), touched.end(), t) == touched.end())
            touched.push_back (t);
    }

    // Built after all switches, so a target named several times is listed once with its final
    // state.
    juce::Array<juce::var> targets;
    for (const int t : touched)
    {
        // A DynamicObject is reference counted; the juce::var made from it below takes over its
        // lifetime.
        auto on = new juce::DynamicObject();
        for (const auto& fx : sv::song::chainFx())
            on->setProperty (fx.id, sv::fx::isOn (p, t, fx.id));
        for (const auto& fx : sv::song::mixFx())
            on->setProperty (fx.id, sv::fx::isOn (p, t, fx.id));
        // 1000 stands for the master, whose chain the processor's mastering holds; other numbers
        // are looked up in the song.
        auto saved = t == 1000 ? p.mastering.chain() : p.song.vocalChainOf (t);
        juce::Array<juce::var> mods;
        for (const bool m : saved.mods)
            mods.add (m);
        // The range test comes before heldTrackChain, so the master and negative targets report
        // pending as false without a lookup.
        targets.add (object ({ { "track", t },
                               { "isOn", juce::var (on) },
                               { "saved", object ({ { "on", saved.on }, { "mods", mods }, { "limit", saved.limitOn } }) },
                               { "pending", t >= 0 && t < sv::StudioPlayer::numSlots && p.mastering.heldTrackChain (t).has_value() } }));
    }
    return targets;
}

juce::var openedSong (SkyvendaleProcessor& p)
{
    const auto status = p.song.getStatus();
    juce::Array<juce::var> rows;
    // Mix rows exist only for numSlots tracks, so a longer song is cut off there and a shorter one
    // lists no unused rows.
    const int count = std::min ((int) status.trackInfos.size(), sv::StudioPlayer::numSlots);
    for (int j = 0; j < count; ++j)
        rows.add (rowOf (p.player.mixes[(size_t) j]));

    const auto state = p.player.songState();
    juce::Array<juce::var> masks;
    for (const auto& row : state.barMasks)
    {
        // One character per bar, with any non-zero value shown as 1: 1, 0, 2 becomes "101".
        juce::String bars;
        for (auto b : row)
            bars << (b != 0 ? "1" : "0");
        masks.add (bars);
    }

    // Megabytes are decimal, so 2,500,000 held bytes read as 2.5. A missing last-song file gives
    // an empty text and no error.
    return object ({ { "folder", p.song.songFolder().getFullPathName() },
                     { "rows", rows },
                     { "master", object ({ { "gain", p.mastering.bus().gain.load() },
                                           { "pan", p.mastering.bus().pan.load() },
                                           { "bypass", p.mastering.chainBypassed() },
                                           { "preset", p.mastering.preset() },
                                           { "chain", sv::plugin::Mastering::chainToVar (p.mastering.chain()) } }) },
                     { "newSongCount", p.housekeeping.newSongs() },
                     { "songBpm", p.songTransport.tempo() },
                     { "limiterGainDb", p.mastering.playbackMakeupDb() },
                     { "songLength", (juce::int64) p.songTransport.length() },
                     { "readers", p.player.getNumReaders() },
                     { "heldCues", (int) p.player.heldCueStarts().size() },
                     { "heldMegabytes", (double) p.player.heldBytes() / 1.0e6 },
                     { "barMasks", masks },
                     { "leadVocal", state.leadVocal },
                     { "pumpBeats", (int) state.kickBeats.size() },
                     { "lastSong", sv::song::lastSongFile (sv::song::appFolder()).loadFileAsString() } });
}
} // namespace svhost

// The open song's other offline renders: the current mix as a file, one track printed with its
// effects for a drag into a DAW, and a run of sections for the voice helper. Each renders through a
// private stem player at 48 kHz; the live one lends only its pump, feel and chains.

#include "plugin/Mastering.h"

#include "plugin/OfflineSong.h"

#include "song/files/LoopAudio.h"
#include "song/render/OfflineBounce.h"
#include "song/render/SongRender.h"

#include <cmath>

namespace
{
// Serves three file requests, each working from one snapshot of the song job's status and giving
// an empty file when no song is open. The mix and the print are reused through a text key of their
// settings: the mix keeps its key in a member, while the print puts a hash of it in a folder name
// and so is found again on disk alone. The section is rendered anew on every call. Only the mix
// runs through the master bus. When rendering or writing fails, the mix and the print fall back to
// audio the song already has, but the section comes back empty.
constexpr double rate = 48000.0;
constexpr float quiet = 0.001f;    // a send at or below this is off
constexpr float toneQuiet = 0.01f; // a tone (or feel) at or below this in size is flat
} // namespace

namespace sv::plugin
{
juce::File Mastering::mixNowFile()
{
    const auto status = processor.song.getStatus();
    if (!status.songOpen)
        return {};

    // Held until return, so a second caller waits out the render and then finds the matching key
    // instead of rendering again; mixNowKey waits on the same lock.
    const juce::ScopedLock hold (mixLock);
    // Masters are keyed with presets from 0 up, so -2 keeps a mix key from ever equalling a
    // master's.
    const auto key = keyNow (-2);
    if (mixKey == key && mixFile.existsAsFile())
        return mixFile;

    auto mix = sv::plugin::offline::mixDown (processor, status);
    if (mix.getNumSamples() == 0)
        return status.rendered.mix;
    runBusOffline (mix, status.song.bpm);
    sv::song::limitMixPeak (mix);

    const auto file =
        processor.song.songFolder().getChildFile (sv::song::songFileName (status.song.title, "untitled") + " - mix (now).wav");
    if (!sv::song::writeWav (file, mix, rate, 24))
        return status.rendered.mix; // the last good mix file stays as it was
    // Set only after a successful write, so a failed attempt is tried again on the next call.
    mixFile = file;
    mixKey = key;
    return file;
}

juce::String Mastering::mixNowKey() const
{
    const juce::ScopedLock hold (mixLock);
    return mixKey;
}

juce::File Mastering::fileToDrag (int t)
{
    const auto status = processor.song.getStatus();
    if (t < 0 || !status.songOpen || t >= (int) status.trackInfos.size())
        return {};
    const auto stems = sv::plugin::offline::stemsOf (status);
    const auto stem = stems[t];
    // Tracks past the player's slots have no mix row to index, so they can only give their stem.
    if (t >= sv::StudioPlayer::numSlots)
        return stem;

    const auto& mix = processor.player.mixes[(size_t) t];
    if (mix.dragDry.load() || mix.fxBypass.load())
        return stem;

    // Gain and pan alone don't call for a print, though both go into its key. Tone is signed,
    // hence its size: -0.3 counts, -0.005 doesn't.
    const bool effects = mix.printFx.load() || mix.chainOn.load() || mix.space.load() > quiet || mix.echo.load() > quiet ||
                         mix.warmth.load() > quiet || mix.nostalgia.load() > quiet || mix.chorus.load() > quiet ||
                         std::abs (mix.tone.load()) > toneQuiet;
    const bool feel = std::abs (processor.player.feelBright.load()) > toneQuiet || processor.player.feelSparse.load() > toneQuiet ||
                      processor.player.feelPunch.load() > toneQuiet;
    if (!effects && !feel)
        return stem;

    const std::lock_guard<std::mutex> hold (printLock);
    const auto chainHash = sv::song::textHash64 (sv::song::chainText (processor.player.chainParamsOf (t)));
    juce::String key;
    // Three decimals make tiny moves share a print: gains of 0.5001 and 0.5004 both become
    // "0.500".
    for (float v : { mix.gain.load(), mix.pan.load(), mix.tone.load(), mix.space.load(), mix.echo.load(), mix.warmth.load(),
                     mix.nostalgia.load(), mix.chorus.load() })
        key << juce::String (v, 3) << ",";
    // The stem's modification time makes a rewritten stem miss its old print.
    key << (stem.existsAsFile() ? stem.getLastModificationTime().toMilliseconds() : (juce::int64) 0) << ",";
    key << juce::String (processor.songTransport.tempo()) << "," << juce::String (processor.player.pump.load()) << ","
        << juce::String (processor.player.feelBright.load()) << "," << juce::String (processor.player.feelSparse.load()) << ","
        << juce::String (processor.player.feelPunch.load()) << ",";
    key << (processor.player.autoMix.load() ? "1" : "0") << "," << t << "," << (juce::int64) chainHash << ",";

    const auto printed = processor.song.songFolder().getChildFile ("printed");
    const auto folder = printed.getChildFile (sv::song::printFolderName (sv::song::textHash64 (key)));
    const auto print = folder.getChildFile (stem.getFileNameWithoutExtension() + " fx.wav");
    if (print.existsAsFile())
        return print;

    sv::song::deleteOldPrints (printed, print.getFileName(), folder);
    if (sv::StudioPlayer::printTrack (stem, mix, processor.songTransport.tempo(), print, &processor.player, t))
        return print;
    return stem;
}

juce::File Mastering::renderSectionForVoice (int first, int count)
{
    const auto status = processor.song.getStatus();
    if (!status.songOpen)
        return {};
    const auto span = sv::song::sectionSpanOf (status.song.sections, first, count, status.song.bpm);
    if (!span.has_value() || span->length < 1 || span->start < 0)
        return {};

    // The render starts a pre-roll early so effects are already sounding when the section begins.
    // With a pre-roll of 96000 and a length of 384000 samples, 480000 are rendered and the copy
    // below starts at 96000.
    const auto total = span->preRoll + span->length;
    auto audio = sv::StudioPlayer::bounce (sv::plugin::offline::stemsOf (status), processor.player.mixes, status.song.bpm, nullptr,
                                           span->start - span->preRoll, total);
    // The copy reads up to total, so a shorter render would be read past its end.
    if (audio.getNumChannels() < 1 || audio.getNumSamples() < total)
        return {};

    juce::AudioBuffer<float> section (2, (int) span->length);
    // A mono render feeds both sides, as the channel index is capped at the last one there is.
    for (int ch = 0; ch < 2; ++ch)
        section.copyFrom (ch, 0, audio, std::min (ch, audio.getNumChannels() - 1), (int) span->preRoll, (int) span->length);
    audio = {};
    // Runs after the pre-roll is cut, so a loud bar before the section can't affect its level.
    sv::song::normaliseSection (section);

    const auto file = processor.song.songFolder().getChildFile ("voice").getChildFile (sv::song::sectionFileName (*span));
    return sv::song::writeWav (file, section, rate, 24) ? file : juce::File();
}
} // namespace sv::plugin

// Draw & sing's melody from audio: a dropped file heard at the marker, a recording over the section
// (the MIDI keys first, else what came in at the input) and a take handed over, whose notes become
// the section's sung take. Message thread; reading, transcribing and writing run on counted workers
// with copies of what they need, and their results land only while the page still exists.

#include "ui/pages/drawsing/DrawSing.h"

#include "base/AudioIn.h"
#include "song/analysis/Melody.h"
#include "ui/pages/drawsing/DrawSingFollowRules.h"
#include "ui/pages/drawsing/DrawSingRecordRules.h"
#include "ui/pages/drawsing/DrawSingRules.h"
#include "ui/pages/drawsing/DrawSingTakeFile.h"
#include "ui/pages/drawsing/DrawSingVoiced.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace
{
namespace ds = sv::ui::drawsing;
using PagePointer = juce::Component::SafePointer<DrawSing>;
using Options = sv::song::transcribe::Options;

constexpr const char* recordText = "record melody";
constexpr const char* stopRecordingText = "stop recording";
constexpr const char* playText = "play section";
constexpr const char* stopText = "stop";

/** The start of an audio file as two channels (a mono file on both) and its rate. */
struct Read
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    bool ok = false;
};

/** Reads count (rate, frames) samples from the file's start; not ok when it can't be read or would
    take more memory than any read may. */
Read readStart (const juce::File& file, const std::function<juce::int64 (double, juce::int64)>& count)
{
    Read r;
    auto opened = sv::audioin::openChecked (file);
    if (opened.reader == nullptr || opened.sampleRate <= 0.0)
        return r;
    r.rate = opened.sampleRate;
    const int n = (int) std::clamp (count (r.rate, opened.frames), (juce::int64) 0, (juce::int64) std::numeric_limits<int>::max());
    if ((juce::int64) n * 2 * (juce::int64) sizeof (float) > sv::audioin::mostDecodedBytes)
        return r;
    r.audio.setSize (2, n);
    r.audio.clear();
    if (n > 0 && !opened.reader->read (&r.audio, 0, n, 0, true, true))
        return r;
    if (opened.channels == 1 && n > 0)
        r.audio.copyFrom (1, 0, r.audio, 0, 0, n);
    r.ok = true;
    return r;
}

/** The notes of a mono signal, scaled to the transcriber's level when it holds any sound. */
std::vector<sv::song::Note> melodyIn (std::vector<float> mono, double rate, const Options& options)
{
    ds::scaleToPeak (mono, ds::silentPeak);
    return sv::song::transcribe::melodyOf (mono.data(), (int) mono.size(), rate, options);
}

/** What the take's worker hands back. */
struct Heard
{
    std::vector<sv::song::Note> found;
    std::vector<float> levels;
    double frameSeconds = 0.0;
    bool written = false;
};

/** Reads the take, hears it from the section's start and writes it as the take file: resampled to
    48 kHz after the silence up to start. */
Heard hearTake (const juce::File& take, const juce::File& file, const Options& options, double sectionStart, double start)
{
    Heard h;
    const auto read = readStart (take, [&] (double rate, juce::int64 frames)
                                 { return (juce::int64) ds::takeSpan (sectionStart, start, rate, frames).n; });
    if (!read.ok)
        return h;
    const double sr = read.rate;
    const int n = read.audio.getNumSamples();
    const auto span = ds::takeSpan (sectionStart, start, sr, n);
    auto mono = ds::monoOf (read.audio, span.skip, span.n);
    ds::scaleToPeak (mono, ds::silentPeak);
    h.found = sv::song::transcribe::melodyOf (mono.data(), (int) mono.size(), sr, options);
    h.levels = ds::levelFrames (mono, sr);
    h.frameSeconds = ds::levelFrameLength (sr) / sr;

    const int out = ds::resampledLength (n, sr);
    juce::AudioBuffer<float> resampled (2, out);
    for (int c = 0; c < 2; ++c)
    {
        juce::LagrangeInterpolator interpolator;
        interpolator.process (sr / ds::songRate, read.audio.getReadPointer (c), resampled.getWritePointer (c), out, n, 0);
    }
    h.written = ds::writeTakeFile (file, resampled, ds::leadSilence (start));
    return h;
}

/** The take's notes on the page: its words split where it breathes, then the section's sung take. */
void landTake (DrawSing& page, Heard heard, const juce::File& file, const juce::String& section, const juce::String& id, double bpm)
{
    if (!heard.written)
    {
        page.status = "Couldn't read your take";
        page.repaint();
        return;
    }
    auto notes = ds::pageNotesOf (heard.found, 0.0);
    std::stable_sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
    ds::splitWords (notes, heard.levels, heard.frameSeconds, bpm, page.lyricWords().size());
    page.useMelody (std::move (notes), "in your take");
    if (page.notes.empty())
        return;

    page.sungNotes[id] = page.notes;
    page.sungVoices[id] = page.takeVoice;
    page.context.setDrawTakeFile (id, file.getFullPathName());
    page.jobToken = id;
    page.loadedToken.clear(); // the next tick loads it as the section's sung take
    page.voiced.reset();
    page.sungKey = page.handledKey = page.noteKey();
    page.context.addSungVocal (file, "drawn, " + section, "your take, to edit in Draw & sing", true, "drawn and sung", true);
    page.status = juce::String ((int) page.notes.size()) +
                  " notes from your take: drag one to change its pitch or timing, stretch it, or option-drag to copy. It plays your own "
                  "recording.";
    page.repaint();
}
} // namespace

bool DrawSing::isInterestedInFileDrag (const juce::StringArray& files)
{
    return ds::firstMelodyFile (files) >= 0;
}

void DrawSing::filesDropped (const juce::StringArray& files, int, int)
{
    calls.add ("filesDropped", files);
    const int first = ds::firstMelodyFile (files);
    // A relative path names no file here (and the framework refuses to make one of it).
    if (first < 0 || !juce::File::isAbsolutePath (files[first]))
        return;
    const juce::File file (files[first]);
    const auto& s = context.status();
    if (!file.existsAsFile() || !s.songOpen)
        return;

    const auto name = file.getFileName();
    status = "Listening to the melody in " + name + "...";
    repaint();
    const bool started = context.launchCounted (
        [page = PagePointer (this), file, options = ds::melodyOptions (s), marker = markerBeat, name] (sv::ui::ProcessorJobs& jobs)
        {
            const auto read = readStart (file, [] (double rate, juce::int64 frames)
                                         { return std::min ((juce::int64) (ds::dropSeconds * rate), frames); });
            auto found = read.ok ? melodyIn (ds::monoOf (read.audio, 0, read.audio.getNumSamples()), read.rate, options)
                                 : std::vector<sv::song::Note>();
            jobs.postToProcessor (
                [page, found = std::move (found), marker, name] (sv::ui::ProcessorJobs&)
                {
                    if (page != nullptr)
                        page->useMelody (ds::pageNotesOf (found, marker), "in " + name);
                });
        });
    if (!started)
        useMelody ({}, "in " + name);
}

void DrawSing::toggleRecord()
{
    calls.add ("toggleRecord");
    const auto& s = context.status();
    if (!recording)
    {
        if (!s.songOpen)
        {
            status = "Write a song first";
            repaint();
            return;
        }
        recordFrom = ds::recordFrom (sectionStartSeconds(), s.song.bpm);
        // The sound page's recorder shares the input buffer: while it runs, only the keys are taken.
        recordAudio = context.hasAudioInput() && !context.voiceCapture().on;
        if (recordAudio)
            context.startVoiceCapture();
        context.startNoteTake();
        context.playSongFrom (recordFrom * ds::songRate);
        playSectionButton.setButtonText (stopText);
        recording = true;
        recordButton.setButtonText (stopRecordingText);
        recordButton.getProperties().set ("primary", true);
        playSectionButton.repaint();
        recordButton.repaint();
        status = recordAudio
                     ? "Recording: sing, hum or play your melody when the section starts (after a bar)"
                     : "Recording: play your melody on your keys (your MIDI keyboard, or Ableton's computer keys on an armed track) "
                       "when the section starts. To sing it instead: record it in Ableton and drag the clip onto the notes.";
        repaint();
        return;
    }

    recording = false;
    recordButton.setButtonText (recordText);
    recordButton.getProperties().set ("primary", false);
    recordButton.repaint();
    // The flag goes off first: the audio side then no longer writes the buffer read below.
    if (recordAudio)
        context.stopVoiceCapture();
    context.stopSong();
    playSectionButton.setButtonText (playText);
    playSectionButton.repaint();
    context.stopNoteTake();

    const auto capture = context.voiceCapture();
    const double offset = ds::recordOffset (recordFrom, sectionStartSeconds(), s.song.bpm);
    if (auto played = ds::notesOfKeys (context.takeNoteKeys(), capture.rate, s.song.bpm, offset); !played.empty())
    {
        useMelody (std::move (played), "you played");
        return;
    }
    if (!recordAudio)
    {
        status = "Nothing came in: play the melody on your keys while it records (in Ableton: arm Brakkensol's track, or turn on its "
                 "computer keys with M), or record yourself singing it in Ableton and drag the clip onto the notes.";
        repaint();
        return;
    }
    const int n = capture.length;
    const auto take = n >= capture.rate && capture.rate > 0.0 ? context.copyVoiceTake (n) : nullptr;
    if (take == nullptr)
    {
        status = "Too short: let it record at least a bar of the section";
        repaint();
        return;
    }
    auto mono = ds::monoOf (*take, 0, n);
    if (ds::peakOf (mono) < ds::noSoundPeak)
    {
        status = "No sound came in: Options > Audio settings, pick your mic and untick Mute audio input";
        repaint();
        return;
    }
    status = "Listening to your melody...";
    repaint();
    const bool started = context.launchCounted (
        [page = PagePointer (this), mono = std::move (mono), rate = capture.rate, options = ds::melodyOptions (s),
         offset] (sv::ui::ProcessorJobs& jobs) mutable
        {
            auto found = melodyIn (std::move (mono), rate, options);
            jobs.postToProcessor (
                [page, found = std::move (found), offset] (sv::ui::ProcessorJobs&)
                {
                    if (page != nullptr)
                        page->useMelody (ds::pageNotesOf (found, offset), "you sang");
                });
        });
    if (!started)
        useMelody ({}, "you sang");
}

void DrawSing::useRecording (const juce::File& take, int section, const juce::String& words, double seconds, const juce::String& voice)
{
    calls.add ("useRecording", take, section, words, seconds, voice);
    takeVoice = voice;
    const auto& s = context.status();
    const auto* chosen = ds::sectionAt (s, section);
    const auto folder = context.songFolder();
    if (!take.existsAsFile() || chosen == nullptr || folder == juce::File())
        return;
    const auto name = juce::String::fromUTF8 (chosen->name.data(), (int) chosen->name.size());
    const double sectionStart = ds::sectionStartSeconds (s, section);
    const double bpm = std::max (s.song.bpm, ds::minRecordBpm);
    const auto options = ds::melodyOptions (s);

    if (section != sectionBox.getSelectedItemIndex())
        sectionBox.setSelectedItemIndex (section, juce::sendNotificationSync);
    if (words.trim().isNotEmpty())
        lyricsBox.setText (words, false);

    const double start = ds::takeStartFor (seconds, sectionStart);
    juce::String id;
    do
        id = ds::takeId ((juce::uint64) juce::Random::getSystemRandom().nextInt64());
    while (sungNotes.count (id) > 0);
    const auto file = folder.getChildFile ("voice").getChildFile (ds::takeFileName (name, id));
    status = "Finding the notes in your take...";
    repaint();

    const bool started = context.launchCounted (
        [page = PagePointer (this), take, file, options, sectionStart, start, name, id, bpm] (sv::ui::ProcessorJobs& jobs)
        {
            auto heard = hearTake (take, file, options, sectionStart, start);
            jobs.postToProcessor (
                [page, heard = std::move (heard), file, name, id, bpm] (sv::ui::ProcessorJobs&) mutable
                {
                    if (page != nullptr)
                        landTake (*page, std::move (heard), file, name, id, bpm);
                });
        });
    if (!started)
        landTake (*this, {}, file, name, id, bpm);
}

// The pages' four small sound sources. While the song plays, the song-synced preview and the guide
// melody join it before the master; in every block, after the sampler, the one-shot note preview or
// else the pitch tone. Audio thread: the shared buffers are read through their pointers under a
// try-lock (the pages swap them under the same lock and free the old ones after it), so nothing
// here allocates, waits or releases a buffer.

#include "plugin/Previews.h"

#include "audio/studio/StudioPlayer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr double stemRate = sv::StudioPlayer::stemRate;
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double guideGlide = 0.004;   // of the way to the next pitch, per sample
constexpr double guideRise = 0.004;    // of the way to full level, per sample, while a note sounds
constexpr double guideFall = 0.0015;   // of the level lost per sample between notes
constexpr double guideSilent = 0.0001; // below this the guide tone is gone
constexpr double guideLevel = 0.11;
constexpr double toneSeconds = 0.3;
constexpr double toneAttack = 0.008; // seconds to full level
constexpr double toneLevel = 0.16;
constexpr double toneDecay = 7.0; // per second
constexpr int guideCandidateRoom = 64;

double hzOf (int pitch) noexcept
{
    return 440.0 * std::pow (2.0, (pitch - 69) / 12.0);
}

// The guide and the pitch tone share their colour: a sine with a quarter of its octave.
double twoPartials (double phase) noexcept
{
    return std::sin (phase) + 0.25 * std::sin (2.0 * phase);
}

bool sounds (const sv::plugin::Previews::GuideNote& note, double t) noexcept
{
    return note.start <= t && t < note.end;
}

double toneRate (double rate) noexcept
{
    return rate > 0.0 ? rate : stemRate;
}
} // namespace

namespace sv::plugin
{
void Previews::playWithSong (Buffer buffer, std::int64_t at)
{
    {
        const juce::SpinLock::ScopedLockType lock (auditionLock);
        std::swap (audition, buffer);
        auditionPos = at;
    }
}

void Previews::playNote (Buffer buffer)
{
    {
        const juce::SpinLock::ScopedLockType lock (auditionLock);
        std::swap (notePreview, buffer);
        notePos = 0;
        noteDone = false;
    }
}

void Previews::stop()
{
    Buffer song, note; // released outside the lock
    const juce::SpinLock::ScopedLockType lock (auditionLock);
    song.swap (audition);
    note.swap (notePreview);
    auditionPos = 0;
    notePos = 0;
    noteDone = false;
}

void Previews::dropSongPreview()
{
    Buffer song; // released outside the lock
    const juce::SpinLock::ScopedLockType lock (auditionLock);
    song.swap (audition);
    auditionPos = 0;
}

bool Previews::songPreviewHeld() const
{
    const juce::SpinLock::ScopedLockType lock (auditionLock);
    return audition != nullptr;
}

bool Previews::notePreviewHeld() const
{
    const juce::SpinLock::ScopedLockType lock (auditionLock);
    return notePreview != nullptr;
}

void Previews::setGuide (std::vector<GuideNote> notes)
{
    auto next = std::make_unique<std::vector<GuideNote>> (std::move (notes));
    const juce::SpinLock::ScopedLockType hold (guideLock);
    std::swap (guideNotes, next);
}

void Previews::beep (int pitch) noexcept
{
    beepPitch = pitch;
    beepCount.fetch_add (1);
}

void Previews::addSongPreview (float* left, float* right, int n, double start, double speed) noexcept
{
    const juce::SpinLock::ScopedTryLockType hold (auditionLock);
    if (!hold.isLocked())
        return; // silent this block
    const auto* buffer = audition.get();
    if (buffer == nullptr || buffer->getNumChannels() < 1)
        return;

    const int length = buffer->getNumSamples();
    const float* l = buffer->getReadPointer (0);
    const float* r = buffer->getReadPointer (buffer->getNumChannels() - 1);
    const double origin = start - (double) auditionPos;
    for (int i = 0; i < n; ++i)
    {
        // Positions before the buffer or on its last sample add nothing.
        const double x = origin + i * speed;
        const double whole = std::floor (x);
        if (!(whole >= 0.0) || whole + 1.0 >= (double) length)
            continue;
        const auto k = (size_t) whole;
        const auto frac = (float) (x - whole);
        left[i] += l[k] + frac * (l[k + 1] - l[k]);
        right[i] += r[k] + frac * (r[k + 1] - r[k]);
    }
}

void Previews::addGuideMelody (float* left, float* right, int n, double start, double speed, double rate) noexcept
{
    if (!guideOn.load() || n <= 0)
        return;
    const juce::SpinLock::ScopedTryLockType hold (guideLock);
    if (!hold.isLocked() || guideNotes == nullptr)
        return;

    const auto& notes = *guideNotes;
    const int count = (int) notes.size();
    const double phaseStep = twoPi / toneRate (rate);

    // Only notes that overlap the block can sound in it. Gathered once, in list order, they give the
    // per-sample search the same first note the whole list would; too many fall back to the list.
    const double first = start / stemRate, last = (start + (n - 1) * speed) / stemRate;
    std::array<int, guideCandidateRoom> candidates;
    int found = 0;
    bool wholeList = false;
    for (int k = 0; k < count && !wholeList; ++k)
        if (notes[(size_t) k].start <= last && notes[(size_t) k].end > first)
        {
            if (found == guideCandidateRoom)
                wholeList = true;
            else
                candidates[(size_t) found++] = k;
        }

    int targetIndex = -1;
    double target = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = (start + i * speed) / stemRate;
        if (!(guideIndex >= 0 && guideIndex < count && sounds (notes[(size_t) guideIndex], t)))
        {
            guideIndex = -1;
            if (wholeList)
            {
                for (int k = 0; k < count && guideIndex < 0; ++k)
                    if (sounds (notes[(size_t) k], t))
                        guideIndex = k;
            }
            else
            {
                for (int c = 0; c < found && guideIndex < 0; ++c)
                    if (sounds (notes[(size_t) candidates[(size_t) c]], t))
                        guideIndex = candidates[(size_t) c];
            }
        }

        if (guideIndex >= 0)
        {
            if (guideIndex != targetIndex)
            {
                targetIndex = guideIndex;
                target = hzOf (notes[(size_t) guideIndex].pitch);
            }
            guideFreq = guideFreq <= 0.0 ? target : guideFreq + (target - guideFreq) * guideGlide;
            guideAmp += (1.0 - guideAmp) * guideRise;
        }
        else
        {
            guideAmp -= guideAmp * guideFall;
            if (guideAmp < guideSilent)
            {
                guideFreq = 0.0;
                continue;
            }
        }

        guidePhase += guideFreq * phaseStep;
        if (guidePhase > twoPi)
            guidePhase -= twoPi;
        const auto v = (float) (twoPartials (guidePhase) * guideAmp * guideLevel);
        left[i] += v;
        right[i] += v;
    }
}

void Previews::addNotePreviewOrTone (float* left, float* right, int n, double rate) noexcept
{
    if (!playNotePreview (left, right, n, rate))
        playPitchTone (left, right, n, rate);
}

bool Previews::playNotePreview (float* left, float* right, int n, double rate) noexcept
{
    const juce::SpinLock::ScopedTryLockType hold (auditionLock);
    if (!hold.isLocked())
        return false;
    const auto* buffer = notePreview.get();
    if (buffer == nullptr || noteDone || buffer->getNumChannels() < 1)
        return false;

    // Played once at its own 48 kHz, sample by sample.
    const double step = stemRate / toneRate (rate);
    const int length = buffer->getNumSamples();
    const float* l = buffer->getReadPointer (0);
    const float* r = buffer->getReadPointer (buffer->getNumChannels() - 1);
    for (int i = 0; i < n; ++i)
    {
        const int k = (int) (step * notePos);
        if (k + 1 >= length)
            break;
        left[i] += l[k];
        right[i] += r[k];
        ++notePos;
    }
    if ((int) (step * notePos) + 1 >= length)
        noteDone = true;
    beepSeen = beepCount.load(); // a pitch tone asked for meanwhile is dropped
    return true;
}

void Previews::playPitchTone (float* left, float* right, int n, double outputRate) noexcept
{
    const double rate = toneRate (outputRate);
    const int length = (int) (toneSeconds * rate);
    const int asked = beepCount.load();
    if (asked != beepSeen)
    {
        beepSeen = asked;
        beepLeft = length;
        beepFreq = hzOf (beepPitch.load());
        beepPhase = 0.0;
    }

    const double phaseStep = beepFreq * twoPi / rate;
    for (int i = 0; i < n && beepLeft > 0; ++i)
    {
        beepPhase += phaseStep;
        if (beepPhase > twoPi)
            beepPhase -= twoPi;
        const double t = std::max (length - beepLeft, 0) / rate;
        const double envelope = std::min (t / toneAttack, 1.0) * toneLevel * std::exp (-toneDecay * t);
        const auto v = (float) (twoPartials (beepPhase) * envelope);
        left[i] += v;
        right[i] += v;
        --beepLeft;
    }
}
} // namespace sv::plugin

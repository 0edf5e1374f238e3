// Draw & sing's words: put on the notes that are there, a melody written for them on a worker, and a
// melody that came in as notes cut to the section. The rules are DrawSingWordsRules'. Message thread.

#include "ui/pages/drawsing/DrawSing.h"

#include "ui/pages/drawsing/DrawSingWordsRules.h"

#include <algorithm>

namespace
{
namespace ds = sv::ui::drawsing;

const char* const writingText = "Writing a melody for your words...";
} // namespace

void DrawSing::fillFromLyrics()
{
    calls.add ("fillFromLyrics");
    const auto words = lyricWords();
    if (words.isEmpty())
        return;
    // The notes are sorted on the way: the current note stays the same note.
    const int currentId = selected >= 0 && selected < (int) notes.size() ? notes[(size_t) selected].id : -1;
    status = ds::fillWords (notes, words);
    if (currentId >= 0)
    {
        const auto found = std::find_if (notes.begin(), notes.end(), [currentId] (const Note& n) { return n.id == currentId; });
        selected = (int) std::distance (notes.begin(), found);
    }
    repaint();
}

void DrawSing::writeFromLyrics()
{
    calls.add ("writeFromLyrics");
    const int section = sectionBox.getSelectedItemIndex();
    const auto text = lyricsBox.getText();
    if (section < 0 || sv::song::lyricmelody::sungLines (text).isEmpty())
    {
        status = "Type your words first (one line per phrase)";
        repaint();
        return;
    }
    status = writingText;
    repaint();

    // Drawn here, not on the worker: the shared generator belongs to the message thread.
    const auto seed = (std::uint32_t) juce::Random::getSystemRandom().nextInt();
    const juce::Component::SafePointer<DrawSing> page (this);
    const bool started = context.launchCounted (
        [page, read = context.voiceSongReader(), section, text, seed] (sv::ui::ProcessorJobs& jobs)
        {
            const auto song = read();
            auto melody = ds::writtenMelody (song.open, song.song, song.chords, section, text, seed);
            jobs.postToProcessor (
                [page, section, melody = std::move (melody)] (sv::ui::ProcessorJobs&) mutable
                {
                    if (page != nullptr)
                        page->useWrittenMelody (std::move (melody), section);
                });
        });
    if (!started)
    {
        status = "Couldn't write a melody here";
        repaint();
    }
}

void DrawSing::useWrittenMelody (std::vector<sv::song::lyricmelody::Line> melody, int section)
{
    if (section != sectionBox.getSelectedItemIndex())
    {
        // Written for a section no longer shown: its length and chords are another's.
        if (status == writingText)
            status.clear();
        repaint();
        return;
    }
    notes = ds::notesOfWritten (melody, nextId);
    ref = -1;
    picked.clear();
    selected = -1;
    topPitch = ds::topPitchFor (notes);
    status = notes.empty() ? "Couldn't write a melody here" : "Here's a melody: change any note, or press Sing to hear it in your voice";
    untouched = true;
    viewStart = 0.0;
    repaint();
}

void DrawSing::useMelody (std::vector<Note> melody, const juce::String& source)
{
    calls.add ("useMelody", (int) melody.size(), source);
    notes = ds::notesOfTaken (melody, sectionBeats(), nextId);
    ref = -1;
    picked.clear();
    if (notes.empty())
    {
        status = ds::noMelodyMessage (source);
        repaint();
        return;
    }

    status.clear();
    const bool withWords = !lyricWords().isEmpty();
    if (withWords)
        fillFromLyrics();
    topPitch = ds::topPitchFor (notes);
    viewStart = 0.0;
    untouched = true;
    selected = -1;
    if (!withWords || status.isEmpty())
        status = ds::takenMelodyMessage ((int) notes.size(), source, withWords);
    repaint();
}

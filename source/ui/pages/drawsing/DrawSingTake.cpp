// The sung take on the page: its loading into the record, the section's local re-render heard in
// place of the drawn track, the bake of that re-render into the song and the note preview. Message
// thread; the audio work runs on counted workers, whose results come back through posted steps.

#include "ui/pages/drawsing/DrawSing.h"

#include "ui/pages/drawsing/DrawSingNotes.h"
#include "ui/pages/drawsing/DrawSingRecordRules.h"
#include "ui/pages/drawsing/DrawSingRules.h"
#include "ui/pages/drawsing/DrawSingTakeFile.h"
#include "ui/pages/drawsing/DrawSingVoiced.h"

#include <algorithm>

namespace
{
using PagePointer = juce::Component::SafePointer<DrawSing>;
using Buffer = DrawSing::Voiced::Buffer;

// Song positions, the render and the silence before a baked take are all counted at this rate, so
// it has to equal the rate in DrawSingVoiced.cpp and DrawSingTakeFile.cpp.
constexpr double rate = 48000.0;
constexpr double extraSeconds = 2.0; // the take and the render run on past the section's end

const char* const bakedText = "Your changes are in the track (no singing needed: only notes moved).";
const char* const bakeFailedText = "Couldn't save your edited take: change a note to try again";
} // namespace

// Builds a new record for the take and swaps it in only once a worker has read the file. Until
// then, and for good if the read fails, the page keeps the record it had. A token without an entry
// in sungNotes loads nothing, because the pieces are cut by the notes that were sent.
void DrawSing::loadTake (const juce::String& token, const juce::File& file)
{
    // Set before the first return, so a load still running for an earlier take finds its token
    // outdated and drops its result.
    loadedToken = token;
    calls.add ("loadTake", token, file);
    const auto sung = sungNotes.find (token);
    if (sung == sungNotes.end())
        return;

    // No one else sees the record until the posted step hands it to the page, so it is filled here
    // and in load without segLock.
    auto record = std::make_shared<Voiced>();
    record->heardNotes = sung->second;
    // A second copy of the notes: load moves those in heardNotes to where they are heard, while
    // these keep the places they were sent with.
    for (const auto& note : sung->second)
        record->sungById.emplace (note.id, note);
    const auto voice = sungVoices.find (token);
    record->voiceName = voice != sungVoices.end() ? voice->second : voiceBox.getText();
    if (const double bpm = context.status().song.bpm; bpm > 0.0)
        record->bpm = bpm; // else the record's own 120
    const double start = sectionStartSeconds();
    // Tempos below 40 count as 40, which bounds how much is read: 16 beats take 8 + 2 = 10 seconds
    // at 120, and 24 + 2 = 26 seconds at 40 or anything slower.
    const double span = sectionBeats() * 60.0 / std::max (record->bpm, 40.0) + extraSeconds;

    context.launchCounted (
        [page = PagePointer (this), record, file, start, span, token] (sv::ui::ProcessorJobs& jobs)
        {
            if (!record->load (file, start, span))
                return;
            jobs.postToProcessor (
                [page, record, token] (sv::ui::ProcessorJobs&)
                {
                    // A take that comes back after the page moved on to another take stays out.
                    if (page == nullptr || page->loadedToken != token)
                        return;
                    page->voiced = record;
                    page->renderKey.clear();
                    page->repaint();
                });
        });
}

// Renders the section from the loaded take on a worker and plays the result. The worker gets
// copies of the notes, their marks and their key, all taken in this one call, so edits made
// meanwhile can't mix into the render or its key.
void DrawSing::renderVoice()
{
    calls.add ("renderVoice");
    if (voiced == nullptr || voiced->takeAudio == nullptr)
        return;
    auto record = voiced;
    std::vector<bool> marks;
    {
        // Held just for the comparison, since workers may be using the same record.
        const std::scoped_lock lock (record->segLock);
        for (const auto& note : notes)
            marks.push_back (sv::ui::drawsing::stillAsSung (note, record->heardNotes));
    }
    // Raising the number makes an older render of this record give up at its next check. The new
    // value is this job's own, and is compared again before anything is played.
    const int generation = ++record->generation;
    const double span = sectionBeats() * 60.0 / record->bpm + extraSeconds;
    const auto at = (std::int64_t) (sectionStartSeconds() * rate);

    context.launchCounted (
        [page = PagePointer (this), record, copy = notes, marks = std::move (marks), span, at, generation,
         key = noteKey()] (sv::ui::ProcessorJobs& jobs)
        {
            auto out = record->render (copy, marks, span, generation);
            if (out == nullptr)
                return;
            jobs.postToProcessor (
                [page, record, out, at, generation, key] (sv::ui::ProcessorJobs&)
                {
                    // A newer render, a newer take or a page that has gone: nothing to hear.
                    if (page == nullptr || page->voiced != record || record->generation.load() != generation)
                        return;
                    page->context.playSectionPreview (out, at);
                    // These two change together: singIt merges new notes into rendered only when
                    // renderedKey equals the key of the notes as they stand.
                    record->rendered = out;
                    record->renderedKey = key;
                });
        });
}

// Makes the last re-render the section's take under a new token. The page switches to that token
// at once, before the file exists, and goes back to the former tokens if the writing fails.
void DrawSing::bake()
{
    calls.add ("bake");
    const auto* section = sv::ui::drawsing::sectionAt (context.status(), sectionBox.getSelectedItemIndex());
    const auto folder = context.songFolder();
    if (voiced == nullptr || voiced->rendered == nullptr || section == nullptr || folder == juce::File())
        return;
    const auto name = juce::String::fromUTF8 (section->name.data(), (int) section->name.size());

    const auto token = sv::ui::drawsing::takeId ((juce::uint64) juce::Random::getSystemRandom().nextInt64());
    const auto file = folder.getChildFile ("voice").getChildFile (sv::ui::drawsing::takeFileName (name, token));
    const auto label = "drawn, " + name;
    const auto voice = sungVoices.find (jobToken);
    // The new token needs its own voice and notes, or a later loadTake of it would find no notes
    // and stop.
    sungVoices[token] = voice != sungVoices.end() ? voice->second : voiceBox.getText();
    sungNotes[token] = notes;
    // Has to be read before the next line overwrites both tokens.
    const auto before = std::make_pair (jobToken, loadedToken);
    loadedToken = jobToken = token;
    sungKey = handledKey = lastKey;
    status = bakedText;
    repaint();

    // The worker shares ownership of the rendered buffer, so a newer render can replace the
    // record's pointer during the write. The silence puts the take at its place in the song: a
    // section starting at 12.5 seconds gets 600000 samples.
    context.launchCounted (
        [page = PagePointer (this), rendered = voiced->rendered, silence = (juce::int64) (sectionStartSeconds() * rate), file, label, token,
         before] (sv::ui::ProcessorJobs& jobs)
        {
            if (sv::ui::drawsing::writeTakeFile (file, *rendered, silence))
            {
                // This step doesn't touch the page, so the finished take reaches the song even
                // when the page has closed.
                jobs.postToProcessor (
                    [file, label, token] (sv::ui::ProcessorJobs& later)
                    {
                        later.setDrawTakeFile (token, file.getFullPathName());
                        later.addSungVocal (file, label, "your drawn melody, edited", true, "drawn and sung", true);
                    });
                return;
            }
            // Each token goes back only if it is still the one set by this bake; a singing or a
            // load started during the write keeps its own.
            jobs.postToProcessor (
                [page, token, before] (sv::ui::ProcessorJobs&)
                {
                    if (page == nullptr)
                        return;
                    // The section keeps its last good take.
                    if (page->jobToken == token)
                        page->jobToken = before.first;
                    if (page->loadedToken == token)
                        page->loadedToken = before.second;
                    page->status = bakeFailedText;
                    page->repaint();
                });
        });
}

// Plays the note from the take if it is still as sung, else a plain beep at its pitch. An index
// outside the notes does nothing.
void DrawSing::previewFromTake (int i)
{
    if (i < 0 || i >= (int) notes.size())
        return;
    // Copied, because the worker uses it after this call has returned.
    const auto note = notes[(size_t) i];
    bool fromTake = false;
    if (voiced != nullptr && voiced->takeAudio != nullptr)
    {
        const std::scoped_lock lock (voiced->segLock);
        fromTake = sv::ui::drawsing::stillAsSung (note, voiced->heardNotes);
    }
    if (!fromTake)
    {
        context.pitchBeep (note.pitch);
        return;
    }
    // The worker holds the record, so the piece still plays when the page closes meanwhile.
    context.launchCounted (
        [record = voiced, note] (sv::ui::ProcessorJobs& jobs)
        {
            const auto piece = record->piece (note);
            if (piece == nullptr)
                return;
            // The piece can be the cached one, so the player gets a buffer of its own.
            auto copy = std::make_shared<juce::AudioBuffer<float>> (*piece);
            jobs.postToProcessor ([copy, pitch = note.pitch] (sv::ui::ProcessorJobs& later) { later.playNotePreview (copy, pitch); });
        });
}

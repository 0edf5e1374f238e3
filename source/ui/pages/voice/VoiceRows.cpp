/*
 * Keeps the page's version rows in step with the newest job and does what their buttons ask.
 * updateRows reuses or adds a row for each result and calls prepare once the fetched version is
 * there; a worker then reads, resamples and writes it, and rowPrepared takes the result. Only then
 * does the row have the file and audio its controls depend on. Job id and version identify a row
 * throughout: a change resets it, and a late result for another pair is dropped.
 */
#include "ui/pages/voice/VoiceRows.h"

#include "base/AudioIn.h"
#include "song/files/LoopAudio.h"
#include "ui/pages/voice/VoiceRowRules.h"
#include "ui/widgets/Guarded.h"

#include <algorithm>
#include <new>

namespace rules = sv::ui::voicepage;

namespace
{
// playRow, editRow and refreshRow compare the labels with stopText and addedText to learn a row's
// state, so labels must be set from those same constants.
void setText (juce::TextButton& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText (text);
}

// Worker thread: the fetched version read whole, laid on song time and written beside it. Null when
// it can't be read or is too long; a failed write still hands the audio back (the row then has none).
std::shared_ptr<juce::AudioBuffer<float>> prepareVersion (const juce::File& fetched, const juce::File& target, double start)
{
    // Length and rate are checked before the read, so an overlong version is never loaded into
    // memory.
    auto opened = sv::audioin::openChecked (fetched);
    if (opened.reader == nullptr || !rules::preparable (opened.frames, opened.sampleRate))
        return nullptr;
    juce::AudioBuffer<float> read;
    if (!sv::audioin::read (*opened.reader, (int) opened.frames, sv::audioin::Layout::stereo, read))
        return nullptr;
    auto audio = rules::preparedBuffer (read, opened.sampleRate, start);
    if (audio == nullptr)
        return nullptr;
    target.deleteFile(); // an old copy must not pass for this one when the write fails
    sv::song::writeWav (target, *audio, 48000.0, 24);
    return audio;
}
} // namespace

// The pill's function reads pillFiles, which is built after pill, so it may be called only once
// the row is complete.
VoicePage::ResultRow::ResultRow (const sv::ui::Theme*& t)
    : theme (t), playButton (rules::playText), addButton (rules::addText), editButton ("edit in draw & sing"),
      pill ("drag vocal", [this] { return pillFiles; })
{
    playButton.getProperties().set ("primary", true);
    editButton.setTooltip ("Open this version in Draw & sing: move, stretch and re-pitch its notes (like Flex Pitch)");
    for (auto* c : std::initializer_list<juce::Component*>{ &playButton, &addButton, &editButton, &pill })
    {
        c->setWantsKeyboardFocus (false);
        c->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (c);
    }
}

void VoicePage::ResultRow::resized()
{
    const auto places = rules::rowPlaces (getWidth(), getHeight());
    playButton.setBounds (places.play);
    addButton.setBounds (places.add);
    pill.setBounds (places.pill);
    editButton.setBounds (places.edit);
}

bool VoicePage::ResultRow::hasFile() const
{
    // The path test comes first because juce::File expects an absolute path. The disk is asked at
    // each call, so a copy deleted later counts as gone.
    return file.isNotEmpty() && juce::File::isAbsolutePath (file) && juce::File (file).existsAsFile();
}

void VoicePage::ResultRow::reset()
{
    file.clear();
    audio.reset();
    // Lets the next version start its own preparation while the old one may still be running;
    // rowPrepared drops the old result by its job and version.
    preparing = false;
    failedFrom = {};
    startSeconds = 0.0;
    setText (addButton, rules::addText);
    addButton.setEnabled (true);
    setText (playButton, rules::playText);
}

//==================================================================================================
// The page's side.

void VoicePage::updateRows()
{
    for (auto* row : rows)
        row->setVisible (false);
    if (snapshot.jobs.empty())
        return;
    const auto& job = snapshot.jobs.front();
    for (int i = 0; i < (int) job.results.size(); ++i)
    {
        const auto& result = job.results[(size_t) i];
        // One add is enough: i climbs by one from 0, so a new row lands at index i.
        if (i >= rows.size())
        {
            auto* row = rows.add (new ResultRow (theme));
            row->playButton.onClick = [this, row] { playRow (*row); };
            row->addButton.onClick = [this, row] { addRow (*row); };
            row->editButton.onClick = [this, row] { editRow (*row); };
            addChildComponent (row);
        }
        auto& row = *rows[i];
        // Compared before the fields below are overwritten. The same version seen again keeps its
        // file, audio and "added" label.
        if (row.jobId != job.id || row.version != result.n)
            row.reset();
        row.version = result.n;
        row.heard = result.heard;
        row.wordsScore = result.words;
        row.keyScore = result.key;
        row.jobId = job.id;
        row.setTooltip (rules::rowTooltip (result.heard));
        refreshRow (row);
        row.setBounds (rules::rowBounds (placed, i));
        row.setVisible (true);

        // A version waits for the song's jobs: its start and section come from them.
        const auto fetched = snapshot.fetched.find (job.id + "/" + juce::String (result.n));
        // preparing prevents a second start while a worker is busy, and failedFrom keeps a failed
        // file from being tried again at each update until its time changes. A prepared copy that
        // has since vanished is made again.
        if (!jobsUnread && fetched != snapshot.fetched.end() && !row.preparing && !row.hasFile() &&
            fetched->second.getLastModificationTime() != row.failedFrom)
            prepare (row, fetched->second);
    }
}

void VoicePage::refreshRow (ResultRow& row)
{
    const bool exists = row.hasFile();
    const juce::StringArray files = exists ? juce::StringArray (row.file) : juce::StringArray();
    if (row.pillFiles != files)
    {
        row.pillFiles = files;
        row.pill.repaint();
    }
    const int tracks = context.status().songOpen ? (int) context.status().song.parts.size() : 0;
    const auto buttons = rules::rowButtons (row.audio != nullptr, exists, row.addButton.getButtonText() == rules::addedText, tracks);
    row.playButton.setEnabled (buttons.play);
    row.addButton.setEnabled (buttons.add);
    row.addButton.setTooltip (buttons.addTip);
    row.editButton.setEnabled (buttons.edit);
    row.repaint();
}

void VoicePage::prepare (ResultRow& row, const juce::File& fetched)
{
    row.preparing = true;
    const auto found = jobs.find (row.jobId);
    const double start = found != jobs.end() ? found->second.first : 0.0;
    const juce::String section = found != jobs.end() ? found->second.second : juce::String ("vocal");
    const auto title = snapshot.jobs.empty() ? juce::String() : snapshot.jobs.front().title;
    const auto target = rules::preparedFile (fetched, row.jobId, title, row.version, section);
    // Taken before the work starts: a file replaced during the work has another time, so a failure
    // noted under this one doesn't block a new try.
    const auto fetchedTime = fetched.getLastModificationTime();

    // Page and row may be gone when the worker ends, so both are tested in the posted function,
    // right before use; the worker itself uses copies alone.
    juce::Component::SafePointer<VoicePage> self (this);
    juce::Component::SafePointer<ResultRow> weakRow (&row);
    const bool started =
        target != juce::File() &&
        context.launchCounted (
            [self, weakRow, job = row.jobId, version = row.version, fetched, target, start, fetchedTime] (sv::ui::ProcessorJobs& workers)
            {
                std::shared_ptr<juce::AudioBuffer<float>> audio;
                try
                {
                    audio = prepareVersion (fetched, target, start);
                }
                catch (const std::bad_alloc&) // a version too big for memory: no result
                {
                }
                workers.postToProcessor (
                    [self, weakRow, job, version, audio, target, start, fetchedTime] (sv::ui::ProcessorJobs&)
                    {
                        sv::ui::guarded ("the voice page's version",
                                         [&]
                                         {
                                             if (self != nullptr && weakRow != nullptr)
                                                 self->rowPrepared (*weakRow, job, version, audio, target, start, fetchedTime);
                                         });
                    });
            });
    // Nothing will report back when target is empty or the launch is refused, so the row is
    // released here; otherwise it would stay in preparing and not be tried again.
    if (!started)
    {
        row.preparing = false;
        row.failedFrom = fetchedTime;
    }
    calls.add ("prepare", row.version, target.getFileName());
}

void VoicePage::rowPrepared (ResultRow& row, const juce::String& job, int version, std::shared_ptr<juce::AudioBuffer<float>> audio,
                             const juce::File& target, double start, juce::Time fetchedTime)
{
    if (row.jobId != job || row.version != version)
        return; // the row shows another version by now, prepared on its own
    row.preparing = false;
    // Audio without a file means the copy wasn't written or has gone; the row then takes neither.
    if (audio == nullptr || !target.existsAsFile())
    {
        row.failedFrom = fetchedTime;
        calls.add ("prepared", row.version, false);
        return;
    }
    row.file = target.getFullPathName();
    row.audio = std::move (audio);
    row.startSeconds = start;
    row.repaint();
    refreshButtons();
    calls.add ("prepared", row.version, true);
}

void VoicePage::stopRow (ResultRow& row)
{
    context.stopPreviews();
    context.stopSong();
    setText (row.playButton, rules::playText);
}

void VoicePage::playRow (ResultRow& row)
{
    if (row.playButton.getButtonText() == rules::stopText)
        return stopRow (row);
    if (row.audio == nullptr)
        return;
    // All labels go back first, this row's too, so at most one row reads stop.
    for (auto* other : rows)
        setText (other->playButton, rules::playText);
    ++hearings; // a take still being read for "hear it" stays unheard
    if (hearButton.getButtonText() != "hear it")
        hearButton.setButtonText ("hear it");
    // Playback begins half a second before the version's entry, counted in 48 kHz samples: a start
    // of 16 s gives 744000, one of 0.3 s gives 0. The audio already carries its leading silence,
    // so its positions are song positions.
    context.playWithSong (row.audio, std::max (row.startSeconds - 0.5, 0.0) * 48000.0);
    setText (row.playButton, rules::stopText);
}

void VoicePage::addRow (ResultRow& row)
{
    if (!row.hasFile())
        return;
    context.addSungVocal (juce::File (row.file), rules::addedName (row.version),
                          rules::addedDescription (row.version, row.wordsScore, row.keyScore), true, "voice helper", false);
    // The label keeps the version from being added twice: refreshRow turns add off by it until
    // reset restores addText.
    setText (row.addButton, rules::addedText);
    row.addButton.setEnabled (false);
}

void VoicePage::editRow (ResultRow& row)
{
    if (!row.hasFile())
        return;
    if (row.playButton.getButtonText() == rules::stopText)
        stopRow (row);
    const auto& status = context.status();
    const auto* chosen = selectedSection();
    // With no song open the section list is empty, so only the chosen section's index or -1 can
    // come back.
    const int section = rules::editSection (status.songOpen ? status.song.sections : std::vector<sv::song::Section>(), status.song.bpm,
                                            row.startSeconds, chosen != nullptr ? chosen->index : -1);
    if (section < 0)
        return;
    auto voice = context.voiceOfJob (row.jobId);
    if (voice.isEmpty())
        voice = voiceBox.getText();
    openInDrawSing (juce::File (row.file), section, wordsBox.getText(), 0.0, voice);
}

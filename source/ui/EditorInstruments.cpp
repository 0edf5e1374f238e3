// The sound page's instruments: a sample, a one-shot and a chopped vocal. Reading and preparing a
// file, and saving and chopping a take, run on workers counted in processor.jobs; the result is
// handed to the processor in a posted call, which touches the editor only while it still exists.

#include "ui/SkyvendaleEditor.h"

#include "plugin/ProcessorWorkers.h"
#include "song/files/AppFolder.h"
#include "ui/Guarded.h"
#include "ui/SoundLoadWorker.h"
#include "ui/pages/sound/VoiceCapture.h"

namespace
{
using EditorPointer = juce::Component::SafePointer<SkyvendaleEditor>;
using Ticket = std::shared_ptr<std::atomic<unsigned>>;

// The ids start at 1 because JUCE reports 0 for a menu closed without a choice. recordInDaw
// belongs to a disabled item, so chopMenuChosen has no branch for it.
enum ChopItem
{
    recordNow = 1,
    fromFile = 2,
    recordInDaw = 3
};

/** Posts step, behind the editor's exception boundary; editor is null when it has gone by then. */
void handOver (SkyvendaleProcessor& processor, EditorPointer editor, const char* where,
               std::function<void (SkyvendaleProcessor&, SkyvendaleEditor*)> step)
{
    // The safe pointer is resolved when the step runs, not when it is posted, so an editor closed
    // in between arrives as null. where is captured as a bare pointer and must outlive the post;
    // the callers here pass string literals.
    sv::plugin::postToProcessor (processor, [editor, where, step = std::move (step)] (SkyvendaleProcessor& p)
                                 { sv::ui::guarded (where, [&] { step (p, editor.getComponent()); }); });
}

// A cancelled chooser gives an empty File, which the path test turns away; the second test rejects
// folders and files that have gone.
bool isChosenFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

/** Hands prepared chops to the sampler, with "keymode" to Play when there are any, while ticket is
    still the newest load of the sampler; the number of chops found either way. Message thread. */
int publishChopsIfNewest (SkyvendaleProcessor& p, sv::song::PreparedChops& chops, const Ticket& ticket, unsigned mine)
{
    // Example: a take started with ticket 5, then the user picks "Off", which raises the counter
    // to 6. 6 is not 5, so the chops are not published and the sampler stays off, but their number
    // is still returned for the note.
    if (ticket->load() != mine)
        return (int) chops.layers.size(); // a newer choice plays; this take stays saved
    // The count comes from the sounds once they have taken the chops, since chops is moved from
    // here and must not be read again. With none found, the key mode stays as it is.
    const int n = p.sounds.publishChops (std::move (chops));
    if (n > 0)
        sv::ui::keyModeToPlay (p);
    return n;
}
} // namespace

//==================================================================================================
// "Load sample"

void SkyvendaleEditor::chooseSample()
{
    // The chooser must live until its callback has run, so the sound page owns it. chopFromFile
    // uses the same slot, and opening either chooser destroys the one before it.
    soundPage.fileChooser =
        std::make_unique<juce::FileChooser> ("Choose a sound to play", juce::File(), "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg");
    soundPage.fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        [editor = EditorPointer (this)] (const juce::FileChooser& chooser)
                                        {
                                            sv::ui::guarded ("Load sample",
                                                             [&]
                                                             {
                                                                 if (editor != nullptr)
                                                                     editor->sampleChosen (chooser.getResult());
                                                             });
                                        });
}

void SkyvendaleEditor::sampleChosen (const juce::File& file)
{
    if (!isChosenFile (file))
        return;
    sv::ui::SoundRequest request;
    request.file = file;
    // The callback only repaints, so an editor that closed during the load loses nothing but that
    // repaint.
    sv::ui::loadSoundOnWorker (processor, request, soundPage.sampleTicket,
                               [editor = EditorPointer (this)] (const sv::ui::SoundLoaded&)
                               {
                                   if (editor != nullptr)
                                       editor->repaint();
                               });
}

//==================================================================================================
// "One-shot instrument"

sv::ui::OneShotMenuModel SkyvendaleEditor::currentOneShotMenu() const
{
    auto& job = processor.song;
    auto& work = processor.songWork;
    // The lock is held only to copy the library and then to read each pack's switch once; the job
    // thread need not wait while the menu is filtered and built.
    const auto candidates = sv::ui::oneShotCandidates (work.libraryCopy (job).entries);
    // The packs are listed before the lock is taken, so the locked part is one switch lookup per
    // pack.
    const auto packs = sv::ui::oneShotPacks (candidates);
    // Keyed by both halves of the pack's pair, so two packs that share a number or a name still
    // count as different ones.
    std::set<std::pair<int, juce::String>> on;
    job.withLock (
        [&] (auto&, auto&)
        {
            for (const auto& pack : packs)
                if (work.packOn (job, pack.first, pack.second))
                    on.insert (pack);
        });
    return sv::ui::oneShotMenuModel (sv::ui::groupOneShots (candidates, on), processor.sounds.samplerIsOn());
}

juce::PopupMenu SkyvendaleEditor::oneShotMenu (const sv::ui::OneShotMenuModel& model)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (model.header);
    // The way back to the built-in instrument is offered only when the model says so;
    // currentOneShotMenu builds the model with the sampler's on or off state.
    if (model.offItem)
        menu.addItem (sv::ui::oneShotOffId, "Off: back to the built-in instrument");
    for (const auto& pack : model.packs)
    {
        juce::PopupMenu sub;
        for (const auto& item : pack.items)
            sub.addItem (item.id, item.text);
        // This row and the notice below are information only: they are disabled, so their shared
        // id of -1 is never returned as a choice.
        if (pack.more.isNotEmpty())
            sub.addItem (-1, pack.more, false);
        menu.addSubMenu (pack.title, sub, true);
    }
    if (model.notice.isNotEmpty())
        menu.addItem (-1, model.notice, false);
    return menu;
}

void SkyvendaleEditor::showOneShotMenu()
{
    auto model = currentOneShotMenu();
    // The callback keeps the path list this menu was built from. An item's id is an index into
    // that list, so rebuilding the list on answering could load another file if the library had
    // changed meanwhile.
    oneShotMenu (model).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&soundPage.oneShotButton),
                                       [editor = EditorPointer (this), paths = model.paths] (int result)
                                       {
                                           sv::ui::guarded ("One-shot instrument",
                                                            [&]
                                                            {
                                                                if (editor != nullptr)
                                                                    editor->oneShotChosen (result, paths);
                                                            });
                                       });
}

void SkyvendaleEditor::oneShotChosen (int result, const juce::StringArray& paths)
{
    // Sorts the raw result before it is used as an index: only loadInstrument goes on to read
    // paths[result].
    switch (sv::ui::oneShotChoice (result, paths.size()))
    {
        case sv::ui::OneShotChoice::nothing:
            return;
        case sv::ui::OneShotChoice::samplerOff:
            // Raising the counter makes the tickets handed out earlier stale, so it comes before
            // the sampler is switched off.
            ++*soundPage.samplerTicket; // a one-shot still loading must not switch it back on
            processor.sounds.samplerOff();
            repaint();
            return;
        case sv::ui::OneShotChoice::loadInstrument:
            break;
    }

    // An index may hold a path written on another system, which is no file here.
    const auto file = juce::File::isAbsolutePath (paths[result]) ? juce::File (paths[result]) : juce::File();
    sv::ui::SoundRequest request;
    request.kind = sv::ui::SoundKind::samplerInstrument;
    request.file = file;
    sv::ui::loadSoundOnWorker (processor, request, soundPage.samplerTicket,
                               [&p = processor, editor = EditorPointer (this)] (const sv::ui::SoundLoaded&)
                               {
                                   sv::ui::keyModeToPlay (p);
                                   if (editor != nullptr)
                                       editor->repaint();
                               });
}

//==================================================================================================
// "Chop my vocal"

juce::PopupMenu SkyvendaleEditor::chopMenu (bool hasInput)
{
    juce::PopupMenu menu;
    // Without an input there is nothing to record from, so the item becomes a disabled hint.
    // Chopping from a file is offered either way.
    if (hasInput)
        menu.addItem (recordNow, "Record now (from your mic)");
    else
        menu.addItem (recordInDaw, "Record in your DAW, then drop the file here", false);
    menu.addItem (fromFile, "From a file...");
    return menu;
}

void SkyvendaleEditor::chopMyVocal()
{
    // The button is a toggle: while a capture runs, a press ends it and goes on to the chopping,
    // and no menu opens.
    if (processor.takes.voiceCaptureOn())
    {
        endVocalCapture();
        return;
    }
    chopMenu (processor.getTotalNumInputChannels() > 0)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&soundPage.chopVocalButton),
                        [editor = EditorPointer (this)] (int result)
                        {
                            sv::ui::guarded ("Chop my vocal",
                                             [&]
                                             {
                                                 if (editor != nullptr)
                                                     editor->chopMenuChosen (result);
                                             });
                        });
}

void SkyvendaleEditor::chopMenuChosen (int result)
{
    if (result == recordNow)
    {
        processor.takes.startVoiceCapture();
        // Remembers that this page began a capture, so that checkVocalCapture can notice one that
        // ended without a press of the button.
        soundPage.vocalCaptureStarted = true;
        // An earlier take's note would otherwise stay up during the new recording.
        soundPage.soundNote.clear();
        repaint();
    }
    else if (result == fromFile)
    {
        chopFromFile();
    }
}

void SkyvendaleEditor::chopFromFile()
{
    soundPage.fileChooser = std::make_unique<juce::FileChooser> ("Choose a recording of your voice to chop", juce::File(),
                                                                 "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.m4a");
    soundPage.fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        [editor = EditorPointer (this)] (const juce::FileChooser& chooser)
                                        {
                                            sv::ui::guarded ("Chop my vocal",
                                                             [&]
                                                             {
                                                                 if (editor != nullptr)
                                                                     editor->vocalFileChosen (chooser.getResult());
                                                             });
                                        });
}

void SkyvendaleEditor::vocalFileChosen (const juce::File& file)
{
    if (!isChosenFile (file))
        return;
    sv::ui::SoundRequest request;
    request.kind = sv::ui::SoundKind::vocalChops;
    request.file = file;
    // With no song open the request carries no key of its own and keeps its default.
    if (polled.songOpen)
        request.key = sv::song::ChopKey{ polled.song.key, polled.song.minor };
    // The processor is captured apart from the editor, so a successful load still sets the key
    // mode after the window has closed; only the repaint needs the editor.
    sv::ui::loadSoundOnWorker (processor, request, soundPage.samplerTicket,
                               [&p = processor, editor = EditorPointer (this)] (const sv::ui::SoundLoaded& result)
                               {
                                   if (result.loaded)
                                       sv::ui::keyModeToPlay (p);
                                   if (editor != nullptr)
                                       editor->repaint();
                               });
}

void SkyvendaleEditor::endVocalCapture()
{
    // The flag off before the count is read, and the buffer read only after that.
    processor.takes.stopVoiceCapture();
    const int count = processor.takes.voiceCaptureLength();
    soundPage.vocalCaptureStarted = false;
    const double rate = processor.takes.voiceCaptureRate();
    const bool standalone = processor.loadedAs == juce::AudioProcessor::wrapperType_Standalone;

    // Compared first so that the text is set, and the button repainted, only when it has changed.
    if (soundPage.chopVocalButton.getButtonText() != "Chop my vocal")
        soundPage.chopVocalButton.setButtonText ("Chop my vocal"); // repaints the button
    repaint();

    const auto& buffer = processor.takes.voiceCapture();
    // Keeps the copy inside the buffer: with room for 480000 samples, a count of 500000 copies
    // 480000, and a negative count copies none.
    const int kept = juce::jlimit (0, buffer.getNumSamples(), count);
    // Settles takes that are too short, or have no samples to read, here on the message thread,
    // before anything is copied. The peak is passed as 0 because it has not been measured.
    if (count < sv::ui::shortestCapture (rate) || buffer.hasBeenCleared() || buffer.getNumChannels() < 1)
    {
        soundPage.showSoundNote (sv::ui::judgeCapture (count, rate, 0.0f, standalone).sentence);
        return;
    }

    // Copied here, so a capture started next can't overwrite the take while the worker reads it.
    auto take = std::make_shared<juce::AudioBuffer<float>> (buffer.getNumChannels(), kept);
    // Copies each channel from the start of the capture; kept is within both buffers, so neither
    // is overrun.
    for (int c = 0; c < take->getNumChannels(); ++c)
        take->copyFrom (c, 0, buffer, c, 0, kept);

    // The ticket is drawn now and not when the worker finishes, so the user's latest choice wins
    // whatever order the loads end in.
    const auto mine = ++*soundPage.samplerTicket;
    const auto folder = sv::song::appFolder().getChildFile ("Recordings");
    // Taken here so that the recording carries the moment the capture ended, however late the
    // worker starts.
    const auto when = juce::Time::getCurrentTime();
    auto& p = processor;
    // The worker gets everything it needs by value, apart from the processor: its own hold on the
    // take, the shared counter and a safe pointer that it only passes on. It touches no component;
    // notes go back through handOver.
    sv::plugin::launchCounted (
        p,
        [&p, take, count, rate, standalone, folder, when, ticket = soundPage.samplerTicket, mine, editor = EditorPointer (this)]() mutable
        {
            // A sentence in the verdict means the take is refused, and the sentence is the reason
            // to show. An empty one means it is usable, with verdict.gain as the level change to
            // apply.
            const auto verdict = sv::ui::judgeCapture (count, rate, sv::ui::capturePeak (*take, count), standalone);
            if (verdict.sentence.isNotEmpty())
            {
                handOver (p, editor, "Chop my vocal",
                          [sentence = verdict.sentence] (SkyvendaleProcessor&, SkyvendaleEditor* e)
                          {
                              if (e != nullptr)
                                  e->soundPage.showSoundNote (sentence);
                          });
                return;
            }
            // Applied before saving, so the file on disk and the chops made from it have the same
            // level.
            take->applyGain (verdict.gain);
            const auto file = sv::ui::saveRecording (folder, *take, rate, when);
            // The chops are prepared from the saved file, so the worker gives up the samples
            // before that work begins.
            take.reset();
            // An unsaved take leaves nothing to chop, and is told as no syllables.
            auto chops = std::make_shared<sv::song::PreparedChops> (
                file == juce::File() ? sv::song::PreparedChops{} : sv::song::prepareChops (file, p.sounds.chopKey()));
            // The chops travel in a shared pointer because a std::function must be copyable, and
            // because the step moves them out through it.
            handOver (p, editor, "Chop my vocal",
                      [chops, ticket, mine] (SkyvendaleProcessor& q, SkyvendaleEditor* e)
                      {
                          // Publishing comes before the editor test, so chops still reach the
                          // sampler when the window has closed; only the sentence is lost then.
                          const int n = publishChopsIfNewest (q, *chops, ticket, mine);
                          if (e != nullptr)
                              e->soundPage.showSoundNote (sv::ui::chopsSentence (n));
                      });
        });
}

void SkyvendaleEditor::checkVocalCapture()
{
    // Both conditions are needed: the page started a capture, and the takes no longer report one.
    // endVocalCapture clears the first, so repeated checks finish a take only once, and a capture
    // ended by the button is not handled again.
    if (soundPage.vocalCaptureStarted && !processor.takes.voiceCaptureOn())
        endVocalCapture();
}

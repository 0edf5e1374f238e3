// The sound page's instruments: a sample, a one-shot and a chopped vocal. The context reads and
// prepares a file, and saves and chops a take, on a worker and publishes the result; the page hears
// of it in a posted call that touches the page only while it still exists.

#include "ui/pages/sound/SoundPage.h"

#include "ui/pages/sound/VoiceCapture.h"
#include "ui/widgets/Guarded.h"

namespace sv::ui::sound
{
namespace
{
    using PagePointer = juce::Component::SafePointer<SoundPage>;

    // Ids start at 1 because a menu dismissed without a choice returns 0. recordInDaw is added as
    // a disabled item, so it never comes back as a result.
    enum ChopItem
    {
        recordNow = 1,
        fromFile = 2,
        recordInDaw = 3
    };

    // A cancelled dialog gives an empty File, which fails the first test; a folder, or a file
    // deleted meanwhile, fails the second.
    bool isChosenFile (const juce::File& file)
    {
        return file.getFullPathName().isNotEmpty() && file.existsAsFile();
    }

    /** done for a load: the page repaints, when it is still there. */
    std::function<void (const SoundLoaded&)> repaintAfter (SoundPage& page)
    {
        // The callback holds a SafePointer rather than a reference, because the load may finish
        // after the page is deleted; the pointer then reads as null.
        return [self = PagePointer (&page)] (const SoundLoaded&)
        {
            if (self != nullptr)
                self->repaint();
        };
    }
} // namespace

//==================================================================================================
// "Load sample"

void SoundPage::chooseSample()
{
    // launchAsync returns at once, so the chooser is kept in a member to outlive this call.
    // chopFromFile uses the same member: opening either dialog destroys the chooser of the other.
    fileChooser = std::make_unique<juce::FileChooser> ("Choose a sound to play", juce::File(), "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg");
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self = PagePointer (this)] (const juce::FileChooser& chooser)
                              {
                                  guarded ("Load sample",
                                           [&]
                                           {
                                               if (self != nullptr)
                                                   self->sampleChosen (chooser.getResult());
                                           });
                              });
}

void SoundPage::sampleChosen (const juce::File& file)
{
    if (!isChosenFile (file))
        return;
    SoundRequest request;
    request.file = file;
    // Samples have their own ticket, apart from the samplerTicket that one-shots and vocal chops
    // share, so loading a sample doesn't cancel a one-shot still on its way.
    context.loadSound (request, sampleTicket, repaintAfter (*this));
}

//==================================================================================================
// "One-shot instrument"

OneShotMenuModel SoundPage::currentOneShotMenu() const
{
    // The library is copied, then each pack's switch read once; the song job need not wait while the
    // menu is filtered and built.
    const auto candidates = oneShotCandidates (context.libraryCopy().entries);
    const auto on = context.packsOn (oneShotPacks (candidates));
    // The sampler's state decides whether the menu offers "Off".
    return oneShotMenuModel (groupOneShots (candidates, on), context.instruments().samplerOn);
}

// Item ids come from the model and index model.paths. The two empty entries there keep files clear
// of 0 (dismissed) and 1 (off), so the first file has id 2.
juce::PopupMenu SoundPage::oneShotMenu (const OneShotMenuModel& model)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (model.header);
    if (model.offItem)
        menu.addItem (oneShotOffId, "Off: back to the built-in instrument");
    for (const auto& pack : model.packs)
    {
        juce::PopupMenu sub;
        for (const auto& item : pack.items)
            sub.addItem (item.id, item.text);
        // Disabled rows use -1, since 0 is reserved for a dismissed menu. They can't be picked, so
        // the id never reaches oneShotChosen.
        if (pack.more.isNotEmpty())
            sub.addItem (-1, pack.more, false);
        menu.addSubMenu (pack.title, sub, true);
    }
    if (model.notice.isNotEmpty())
        menu.addItem (-1, model.notice, false);
    return menu;
}

void SoundPage::showOneShotMenu()
{
    auto model = currentOneShotMenu();
    // The paths are copied into the callback because the menu stays open after this returns. The
    // chosen id then indexes the very list the menu was built from, even if the library changes
    // meanwhile.
    oneShotMenu (model).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&oneShotButton),
                                       [self = PagePointer (this), paths = model.paths] (int result)
                                       {
                                           guarded ("One-shot instrument",
                                                    [&]
                                                    {
                                                        if (self != nullptr)
                                                            self->oneShotChosen (result, paths);
                                                    });
                                       });
}

void SoundPage::oneShotChosen (int result, const juce::StringArray& paths)
{
    // With two packs of 150 files, paths holds 302 entries: 2 to 301 load a file, 1 switches the
    // sampler off, and 0 or 302 does nothing.
    switch (oneShotChoice (result, paths.size()))
    {
        case OneShotChoice::nothing:
            return;
        case OneShotChoice::samplerOff:
            ++*samplerTicket; // a one-shot still loading must not switch it back on
            context.samplerOff();
            repaint();
            return;
        case OneShotChoice::loadInstrument:
            break;
    }

    // An index may hold a path written on another system, which is no file here.
    SoundRequest request;
    request.kind = SoundKind::samplerInstrument;
    // The path is tested first because juce::File expects an absolute one. The empty File is still
    // passed on, and a file that no longer exists isn't caught here, so loadSound receives both
    // cases.
    request.file = juce::File::isAbsolutePath (paths[result]) ? juce::File (paths[result]) : juce::File();
    context.loadSound (request, samplerTicket, repaintAfter (*this));
}

//==================================================================================================
// "Chop my vocal"

juce::PopupMenu SoundPage::chopMenu (bool hasInput)
{
    juce::PopupMenu menu;
    if (hasInput)
        menu.addItem (recordNow, "Record now (from your mic)");
    else
        menu.addItem (recordInDaw, "Record in your DAW, then drop the file here", false);
    menu.addItem (fromFile, "From a file...");
    return menu;
}

// One button starts and stops: while a capture runs, a click ends it and no menu opens.
void SoundPage::chopMyVocal()
{
    if (context.voiceCapture().on)
    {
        endVocalCapture();
        return;
    }
    chopMenu (context.hasAudioInput())
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&chopVocalButton),
                        [self = PagePointer (this)] (int result)
                        {
                            guarded ("Chop my vocal",
                                     [&]
                                     {
                                         if (self != nullptr)
                                             self->chopMenuChosen (result);
                                     });
                        });
}

// A dismissed menu (0) matches neither branch and changes nothing.
void SoundPage::chopMenuChosen (int result)
{
    if (result == recordNow)
    {
        context.startVoiceCapture();
        // Marks the capture as this page's own, which is what lets checkVocalCapture end it.
        vocalCaptureStarted = true;
        // Drops an earlier sentence, so it doesn't linger over the new recording.
        soundNote.clear();
        repaint();
    }
    else if (result == fromFile)
    {
        chopFromFile();
    }
}

void SoundPage::chopFromFile()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Choose a recording of your voice to chop", juce::File(),
                                                       "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.m4a");
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self = PagePointer (this)] (const juce::FileChooser& chooser)
                              {
                                  guarded ("Chop my vocal",
                                           [&]
                                           {
                                               if (self != nullptr)
                                                   self->vocalFileChosen (chooser.getResult());
                                           });
                              });
}

// Loads the file as vocal chops under the ticket shared with one-shots: both fill the sampler, so
// whichever was chosen last wins.
void SoundPage::vocalFileChosen (const juce::File& file)
{
    if (!isChosenFile (file))
        return;
    SoundRequest request;
    request.kind = SoundKind::vocalChops;
    request.file = file;
    const auto& status = context.status();
    // Without an open song there is no key to pass, and request.key keeps its default.
    if (status.songOpen)
        request.key = sv::song::ChopKey{ status.song.key, status.song.minor };
    context.loadSound (request, samplerTicket, repaintAfter (*this));
}

// Reached by a click on the button or from checkVocalCapture, when the capture is already off. A
// usable take goes to a worker; otherwise a sentence is shown at once.
void SoundPage::endVocalCapture()
{
    // The flag off before the count is read, and the take read only after that.
    context.stopVoiceCapture();
    const auto capture = context.voiceCapture();
    // Cleared before the early return below. Left set, it would make checkVocalCapture end the
    // same capture again on each call.
    vocalCaptureStarted = false;

    if (chopVocalButton.getButtonText() != "Chop my vocal")
        chopVocalButton.setButtonText ("Chop my vocal"); // repaints the button
    repaint();

    const bool standalone = context.loadedAs() == juce::AudioProcessor::wrapperType_Standalone;
    VoiceTake take;
    take.count = capture.length;
    take.rate = capture.rate;
    // A take below the shortest length isn't copied, so take.audio stays null.
    if (take.count >= shortestCapture (take.rate))
        take.audio = context.copyVoiceTake (take.count);
    // Covers both a take that was too short and a copy that returned nothing.
    if (take.audio == nullptr)
    {
        showSoundNote (judgeCapture (take.count, take.rate, 0.0f, standalone).sentence);
        return;
    }
    // take is given away here and must not be read afterwards. The callback may come after the
    // page has gone, hence the SafePointer; otherwise it shows the sentence the work ended with.
    context.chopVoiceTake (std::move (take), samplerTicket,
                           [self = PagePointer (this)] (const juce::String& sentence)
                           {
                               if (self != nullptr)
                                   self->showSoundNote (sentence);
                           });
}

// A capture ended by a click has already cleared the flag, so it isn't ended twice. One that was
// started elsewhere never set the flag and is left alone.
void SoundPage::checkVocalCapture()
{
    if (vocalCaptureStarted && !context.voiceCapture().on)
        endVocalCapture();
}
} // namespace sv::ui::sound

// Where the grains page's sound comes from: a file (the chooser or a drop), the user's library and
// the open song's tracks. Every file is read on a counted worker; the page changes only once the
// newest load has landed.

#include "ui/pages/grains/GrainsPage.h"

#include "ui/widgets/Guarded.h"

namespace
{
namespace rules = sv::ui::grains;

juce::String couldNotPlay (const juce::String& fileName)
{
    return "couldn't play " + fileName + ": WAV, AIFF, FLAC, MP3 and OGG work";
}

void addItems (juce::PopupMenu& menu, const std::vector<rules::MenuItem>& items)
{
    for (const auto& item : items)
        menu.addItem (item.id, item.text, item.enabled);
}
} // namespace

// The page's load counter goes along with the request, and the answer comes back through a safe
// pointer, as the page may close before the sound is ready. Only the file's name is kept, for the
// failure message.
void GrainsPage::loadFile (const juce::File& file, double tempo, const juce::String& told)
{
    juce::Component::SafePointer<GrainsPage> self (this);
    context.loadGrainSound (file, tempo, grainLoads,
                            [self, name = file.getFileName(), told] (bool loaded)
                            {
                                if (self != nullptr)
                                    self->soundLoaded (loaded, name, told);
                            });
}

// A failed load returns before beginChange, so it adds no undo step and leaves the trim alone.
void GrainsPage::soundLoaded (bool loaded, const juce::String& fileName, const juce::String& told)
{
    if (!loaded)
    {
        onMessage (couldNotPlay (fileName));
        return;
    }
    // The settings before the load are the undo step; the sound itself is not undone.
    beginChange();
    // The old trim belonged to the previous sound, so the new one starts with its whole length
    // playing, 0 to 1.
    settings().trimStart = 0.0f;
    settings().trimEnd = 1.0f;
    context.publishGrainSettings();
    syncControls();
    repaint();
    if (told.isNotEmpty())
        onMessage (told);
}

void GrainsPage::chooseSound()
{
    // Held in a member because launchAsync returns at once and the chooser has to outlive the open
    // dialog.
    chooser = std::make_unique<juce::FileChooser> ("A sound for Grains", juce::File(), "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg");
    juce::Component::SafePointer<GrainsPage> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          sv::ui::guard ("Load sound",
                                         [self] (const juce::FileChooser& picked)
                                         {
                                             // Cancelling yields an empty file, which existsAsFile
                                             // turns away.
                                             const auto file = picked.getResult();
                                             if (self != nullptr && file.existsAsFile())
                                                 self->loadFile (file);
                                         }));
}

// Runs in two steps: a question for the search text, then a menu of what was found. The search is
// built first so that askLibrary, when set, can take it in place of the dialog.
void GrainsPage::showLibrary()
{
    juce::Component::SafePointer<GrainsPage> self (this);
    auto search = [self] (const juce::String& text)
    {
        if (self == nullptr)
            return;
        const auto results = self->context.librarySearch (text, rules::libraryLimit);
        juce::PopupMenu menu;
        addItems (menu, rules::libraryMenuItems (results));
        // The menu's callback holds its own copy of the results, so the id is looked up in the
        // very list the menu was built from.
        self->popUp (menu, &self->libraryButton,
                     [self, results] (int id)
                     {
                         if (self != nullptr)
                             self->libraryChosen (results, id);
                     });
    };
    if (askLibrary)
    {
        askLibrary (std::move (search));
        return;
    }

    askText ("Your library", "Search for a sound: a word from its name or pack (pad, vocal, guitar, texture...)", "q", {}, "Search",
             std::move (search));
}

// Returns at once; answer runs later, and only for the ok button. The text is passed on as typed,
// even when blank, so each answer has to deal with that itself.
void GrainsPage::askText (const juce::String& title, const juce::String& text, const juce::String& field, const juce::String& start,
                          const juce::String& ok, std::function<void (const juce::String&)> answer)
{
    auto* alert = new juce::AlertWindow (title, text, juce::MessageBoxIconType::NoIcon);
    alert->addTextEditor (field, start);
    if (auto* editor = alert->getTextEditor (field); editor != nullptr && start.isNotEmpty())
        editor->setSelectAllWhenFocused (true); // typing replaces the offered text
    alert->addButton (ok, 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<juce::AlertWindow> window (alert);
    // The last argument makes the window delete itself when it is dismissed, which is why nothing
    // here owns it and the callback reaches it through a safe pointer.
    alert->enterModalState (true,
                            juce::ModalCallbackFunction::create (sv::ui::guard ("a grains dialog",
                                                                                [window, field, answer] (int result)
                                                                                {
                                                                                    if (result == 1 && window != nullptr)
                                                                                        answer (window->getTextEditorContents (field));
                                                                                })),
                            true);
}

// Ids start at 1, so 0 from a dismissed menu is dropped, and the path test keeps an entry that
// isn't a full path from becoming a juce::File.
void GrainsPage::libraryChosen (const juce::StringArray& results, int id)
{
    if (id < 1 || id > results.size() || !juce::File::isAbsolutePath (results[id - 1]))
        return;
    loadFile (juce::File (results[id - 1]));
}

void GrainsPage::showSongMenu()
{
    const auto& status = context.status();
    juce::PopupMenu menu;
    addItems (menu, rules::songMenuItems (status.songOpen, status.trackInfos));
    juce::Component::SafePointer<GrainsPage> self (this);
    popUp (menu, &songButton,
           [self] (int id)
           {
               // The ids are track indexes plus one; 0 means the menu was dismissed.
               if (self != nullptr && id >= 1)
                   self->loadTrack (id - 1);
           });
}

// Cuts the track's sound on a worker and hands the result to trackCut. What the job needs from the
// status is copied out first, since the job runs on after this call has returned.
void GrainsPage::loadTrack (int track)
{
    calls.add ("loadTrack", track);
    const auto& status = context.status();
    // The song may have changed while the menu was open, so the index is tested against the
    // current tracks.
    if (track < 0 || track >= (int) status.trackInfos.size())
        return;
    const auto& info = status.trackInfos[(size_t) track];
    if (!juce::File::isAbsolutePath (info.file))
    {
        onMessage (rules::cutFailure (rules::TrackCut::Outcome::unreadable));
        return;
    }
    const juce::File stem (info.file);
    const auto name = info.name;
    const double tempo = rules::tempoOr120 (status.song.bpm);
    juce::StringArray played; // the files the song's parts play: never replaced
    for (const auto& t : status.trackInfos)
        if (t.samplePath.isNotEmpty())
            played.add (t.samplePath);

    // The cut counts as a load: a newer load (or cut) started before it lands wins.
    const unsigned call = ++*grainLoads;
    juce::Component::SafePointer<GrainsPage> self (this);
    const bool started = context.launchCounted (
        [self, loads = grainLoads, call, stem, name, tempo, played] (sv::ui::ProcessorJobs& jobs)
        {
            // Spares the file work when a newer load has already begun; the same test runs again
            // before trackCut, since one may begin during the cut.
            if (loads->load() != call)
                return;
            const auto folder = jobs.songFolder();
            // An empty folder leaves nowhere to write the cut, so it counts as unwritable without
            // trying.
            auto cut = folder == juce::File() ? rules::TrackCut{ rules::TrackCut::Outcome::unwritable, {}, {} }
                                              : rules::cutTrack (stem, name, tempo, folder.getChildFile ("grains"), played);
            jobs.postToProcessor (
                [self, loads, call, cut = std::move (cut), tempo] (sv::ui::ProcessorJobs&)
                {
                    sv::ui::guarded ("From your song",
                                     [&]
                                     {
                                         if (self != nullptr && loads->load() == call)
                                             self->trackCut (cut, tempo);
                                     });
                });
        });
    if (!started)
        onMessage (rules::cutFailure (rules::TrackCut::Outcome::unreadable));
}

void GrainsPage::trackCut (const sv::ui::grains::TrackCut& cut, double tempo)
{
    switch (cut.outcome)
    {
        case rules::TrackCut::Outcome::whole:
            // Loaded with loadFile's default tempo and message, whereas a taken part carries the
            // song's tempo and is announced once it has loaded.
            loadFile (cut.file);
            return;
        case rules::TrackCut::Outcome::taken:
            loadFile (cut.file, tempo, "took " + cut.name + " from your song");
            return;
        // These three leave the page's sound and settings alone and only show their message.
        case rules::TrackCut::Outcome::unreadable:
        case rules::TrackCut::Outcome::silent:
        case rules::TrackCut::Outcome::unwritable:
            onMessage (rules::cutFailure (cut.outcome));
            return;
    }
}

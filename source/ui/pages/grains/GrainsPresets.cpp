// The grains page's presets: the factory list followed by the user's files, stepped through, picked
// from the preset menu and saved under a name.

#include "ui/pages/grains/GrainsPage.h"

#include "audio/grains/GrainPresets.h"
#include "song/files/GrainPresetFiles.h"
#include "ui/widgets/Guarded.h"

namespace
{
namespace rules = sv::ui::grains;

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}
} // namespace

// The list is read afresh on every call, factory presets first and then the user's files, and n is
// wrapped into it, so stepping can run off either end. With 12 factory presets and 3 files, -1
// becomes 14 and reaches the third file, while 15 comes back to 0.
void GrainsPage::pickPreset (int n)
{
    calls.add ("pickPreset", n);
    const auto factory = sv::grains::presets();
    const auto files = sv::song::userPresetFiles (context.grainPresetFolder());
    const int index = rules::wrapPreset (n, (int) factory.size() + files.size());

    // Must come before the settings are overwritten: s refers to the live record, and the undo
    // step is the state before the preset.
    beginChange();
    auto& s = settings();
    const auto outputDb = s.outputDb, trimStart = s.trimStart, trimEnd = s.trimEnd;
    juce::String name, unreadable;
    if (index < (int) factory.size())
    {
        s = factory[(size_t) index].settings;
        name = factory[(size_t) index].name;
    }
    else
    {
        const auto& file = files.getReference (index - (int) factory.size());
        // A file that can't be read doesn't stop the change: its settings and name are taken all
        // the same, and the message waits until the page is up to date.
        auto preset = sv::song::readUserPreset (file);
        s = preset.settings;
        name = preset.name;
        if (!preset.readable)
            unreadable = file.getFileName();
    }
    // A preset never moves the output level or the part of the sound that plays.
    s.outputDb = outputDb;
    s.trimStart = trimStart;
    s.trimEnd = trimEnd;

    presetIndex = index;
    // With 8 chops the cells are 0 to 7, so a selected cell 12 moves to 7; -1, for no cell, passes
    // through unchanged.
    selectedCell = juce::jmin (selectedCell, s.chops == 16 ? 15 : 7);
    // Published only once the kept level and trim are back in place, so the preset's own values
    // for them don't go out.
    context.publishGrainSettings();
    changed = false;
    if (presetButton.getButtonText() != name)
    {
        presetButton.setButtonText (name);
        presetButton.repaint();
    }
    syncControls();
    repaint();
    if (unreadable.isNotEmpty())
        onMessage ("couldn't read the preset " + quoted (unreadable));
}

// Id 0 marks a header here and can't be picked, which leaves 0 free to mean a menu closed without
// a choice.
void GrainsPage::popUpEntries (const std::vector<rules::MenuEntry>& entries, juce::Component& target, std::function<void (int)> chosen)
{
    juce::PopupMenu menu;
    for (const auto& entry : entries)
    {
        if (entry.id == 0)
            menu.addSectionHeader (entry.text);
        else
            menu.addItem (entry.id, entry.text, true, entry.ticked);
    }
    popUp (menu, &target, std::move (chosen));
}

void GrainsPage::showPresetMenu()
{
    calls.add ("showPresetMenu");
    std::vector<juce::String> factory;
    for (const auto& preset : sv::grains::presets())
        factory.push_back (preset.name);
    juce::StringArray userFiles; // no file is read: the menu shows the files' names
    for (const auto& file : sv::song::userPresetFiles (context.grainPresetFolder()))
        userFiles.add (file.getFileNameWithoutExtension());

    juce::Component::SafePointer<GrainsPage> self (this);
    // The ids are list indexes plus one, so the callback takes one off again and ignores 0. The
    // page may be gone by the time a choice arrives, hence the safe pointer.
    popUpEntries (rules::presetMenu (factory, userFiles, presetIndex), presetButton,
                  [self] (int id)
                  {
                      if (self != nullptr && id >= 1)
                          self->pickPreset (id - 1);
                  });
}

// When askPresetName is set, it gets the same start text and callback in place of the dialog.
void GrainsPage::showSaveDialog()
{
    const auto start = presetButton.getButtonText().trimCharactersAtEnd ("*").trim();
    juce::Component::SafePointer<GrainsPage> self (this);
    auto save = [self] (const juce::String& typed)
    {
        if (self != nullptr)
            self->savePreset (typed);
    };
    if (askPresetName)
    {
        askPresetName (start, std::move (save));
        return;
    }

    askText ("Save preset", "A name for it:", "name", start, "Save", std::move (save));
}

void GrainsPage::savePreset (const juce::String& typed)
{
    calls.add ("savePreset", typed);
    // A name that comes out empty ends the call without a message.
    const auto name = sv::song::userPresetName (typed);
    if (name.isEmpty())
        return;

    // Written on a worker: the message thread never waits for the disk.
    juce::Component::SafePointer<GrainsPage> self (this);
    // The settings are copied here, so the worker writes the values of this moment whatever the
    // dials do meanwhile. self travels through the worker untouched and is looked at only in the
    // posted part.
    const bool started = context.launchCounted (
        [self, folder = context.grainPresetFolder(), name, copy = settings()] (sv::ui::ProcessorJobs& jobs)
        {
            const bool ok = sv::song::writeUserPreset (folder, name, copy);
            jobs.postToProcessor (
                [self, name, ok] (sv::ui::ProcessorJobs&)
                {
                    sv::ui::guarded ("Save preset",
                                     [&]
                                     {
                                         if (self == nullptr)
                                             return;
                                         // A failed write leaves the button's name and the changed
                                         // mark as they were.
                                         if (!ok)
                                         {
                                             self->onMessage ("couldn't save the preset " + quoted (name));
                                             return;
                                         }
                                         if (self->presetButton.getButtonText() != name)
                                         {
                                             self->presetButton.setButtonText (name);
                                             self->presetButton.repaint();
                                         }
                                         self->changed = false;
                                         self->syncControls();
                                         self->onMessage ("saved the preset " + quoted (name));
                                     });
                });
        });
    // No posted part follows when the job wasn't started, so the failure is told from here.
    if (!started)
        onMessage ("couldn't save the preset " + quoted (name));
}

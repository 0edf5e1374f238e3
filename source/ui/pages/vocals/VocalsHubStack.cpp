// The hub's vocal stacks: the menu of a row's "Stack it...", and the stack sung on a counted worker,
// added to the song as a new track even when the hub has gone by then.

#include "ui/pages/vocals/VocalsHub.h"

#include "song/model/Song.h"
#include "song/render/StackRender.h"
#include "ui/pages/vocals/StackRules.h"
#include "ui/widgets/Guarded.h"

// Item ids are the stack kind plus one, because a popup menu reports 0 when it is dismissed: kind
// 0 becomes item 1. Kinds 0 to 2 go under the first header and the rest, up to kindCount, under
// the choir header, so a kind added at the end lands in the choir part. makeStack turns the id
// back into a kind with kindOfItem.
juce::PopupMenu VocalsHub::stackMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("STACK THIS VOCAL (A NEW TRACK)");
    for (int kind = 0; kind < 3; ++kind)
        menu.addItem (kind + 1, sv::song::stack::kindItem (kind));
    menu.addSectionHeader ("CHOIR (YOUR NOTES AND WORDS, LOW, MIDDLE AND HIGH)");
    for (int kind = 3; kind < sv::song::stack::kindCount; ++kind)
        menu.addItem (kind + 1, sv::song::stack::kindItem (kind));
    return menu;
}

// The menu answers after this method has returned, and the hub may be deleted while it is open, so
// the callback holds a SafePointer and the track number instead of a plain this.
void VocalsHub::showStackMenu (int track, juce::Component& button)
{
    calls.add ("showStackMenu", track);
    juce::Component::SafePointer<VocalsHub> self (this);
    showMenu (stackMenu(), button,
              sv::ui::guard ("stack menu",
                             [self, track] (int item)
                             {
                                 // Item 0 is a menu closed without a choice.
                                 if (self != nullptr && item >= 1)
                                     self->makeStack (track, item);
                             }));
}

// Checks and copies what it needs here, lets a worker sing the stack, and has the result posted
// back, where the track is added and stackMade reports it.
void VocalsHub::makeStack (int track, int menuItem)
{
    calls.add ("makeStack", track, menuItem);
    const auto& song = context.status();
    // The track number was taken when the menu opened, so it is checked against the song as it is
    // now. The shared flag lets one stack be made at a time.
    if (track < 0 || track >= (int) song.trackInfos.size() || stacking->load())
        return;
    if ((int) song.trackInfos.size() >= sv::song::maxTracks)
    {
        status = sv::ui::stack::songFull;
        repaint();
        return;
    }

    const int kind = sv::song::stack::kindOfItem (menuItem);
    const auto tuning = sv::song::stack::tuningFor (song.song.key, song.song.minor);
    // Copied, not referenced: the values below are captured by a worker that runs on after this
    // method returns.
    const auto info = song.trackInfos[(size_t) track];
    const auto vocal = juce::File (info.file);
    const auto folder = context.songFolder();
    const auto label = sv::ui::stack::label (kind, info.name);
    const auto target =
        folder.getChildFile ("voice").getChildFile (sv::ui::stack::fileName (kind, info.name, juce::Time::currentTimeMillis()));

    status = sv::ui::stack::making (kind, info.name);
    // Set before the launch. Set afterwards, it could overwrite the false that a quick job had
    // already stored, and no further stack could be started.
    stacking->store (true);
    repaint();

    juce::Component::SafePointer<VocalsHub> self (this);
    // Without a song folder the launch is skipped by the short circuit, and the request ends in
    // the not-started branch below.
    const bool started = folder != juce::File() &&
                         context.launchCounted (
                             [self, flag = stacking, vocal, target, tuning, kind, label] (sv::ui::ProcessorJobs& jobs)
                             {
                                 bool ok = false;
                                 juce::File made;
                                 // A throw of any kind, memory running out included, ends as a stack not made.
                                 sv::ui::guarded ("vocal stack",
                                                  [&]
                                                  {
                                                      const auto result = sv::song::stack::makeStackFile (vocal, target, kind, tuning,
                                                                                                          sv::song::stack::stackThreads());
                                                      ok = result.ok;
                                                      made = result.file;
                                                  });
                                 // Counted again, because tracks may have been added while the
                                 // stack was being sung.
                                 const bool full = ok && (int) jobs.songStatus().trackInfos.size() >= sv::song::maxTracks;
                                 jobs.postToProcessor (
                                     [self, flag, ok, full, made, label] (sv::ui::ProcessorJobs& processor)
                                     {
                                         // Cleared before anything else and outside the check of
                                         // self, so the flag is freed even when the stack failed
                                         // or the hub is gone.
                                         flag->store (false);
                                         if (ok && !full)
                                             processor.addSungVocal (made, label, "made here from your vocal: " + label, true,
                                                                     "stacked from your vocal", false);
                                         sv::ui::guarded ("vocal stack",
                                                          [&]
                                                          {
                                                              if (self != nullptr)
                                                                  self->stackMade (ok, full, label);
                                                          });
                                     });
                             });
    // No job exists that would clear the flag, so it is cleared here and the request is reported
    // as failed.
    if (!started)
    {
        stacking->store (false);
        stackMade (false, false, label);
    }
}

void VocalsHub::stackMade (bool ok, bool full, const juce::String& label)
{
    calls.add ("stackMade", ok, full, label);
    // A failure outranks a full song, and success empties the line, which removes the "making"
    // text set by makeStack.
    status = !ok ? sv::ui::stack::failed (label) : full ? juce::String (sv::ui::stack::songFull) : juce::String();
    repaint();
}

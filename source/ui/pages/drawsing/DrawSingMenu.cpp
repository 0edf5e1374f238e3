// What a press on Draw & sing's notes opens: the note menu and the word editor's call-out. Both are
// transient and reach the page only through a safe pointer. Message thread.

#include "ui/pages/drawsing/DrawSing.h"

#include "ui/pages/drawsing/DrawSingWordEditor.h"
#include "ui/pages/drawsing/DrawSingWordsRules.h"
#include "ui/widgets/Guarded.h"

#include <algorithm>

namespace
{
namespace ds = sv::ui::drawsing;

// PopupMenu hands back the id of the item chosen, so these values have to pair with the ids
// ds::noteMenuItems gives out. 0 stays free: it marks a separator in that list and a dismissed
// menu in the callback.
enum MenuResult
{
    duplicateItem = 1,
    deleteItem = 2,
    selectAllItem = 3,
    inTuneItem = 4,
    halfWayItem = 5,
    asSungItem = 6
};
} // namespace

void DrawSing::noteMenu (int i)
{
    calls.add ("noteMenu", i);
    // A press on a note that is already picked keeps the whole selection, so the menu acts on all
    // of it; a press on any other note picks that one alone first. A negative i, no note, leaves
    // the selection as it was.
    if (i >= 0 && !isPicked (i))
        pickOnly (i);
    repaint();

    juce::PopupMenu menu;
    for (const auto& item : ds::noteMenuItems (i >= 0, (int) selection().size(), (int) notes.size()))
    {
        if (item.id == 0)
            menu.addSeparator();
        else
            menu.addItem (item.id, item.text, item.enabled);
    }
    const SafePointer<DrawSing> page (this);
    auto chosen = sv::ui::guard ("Draw & sing's note menu",
                                 [page] (int result)
                                 {
                                     if (page != nullptr && result != 0)
                                         page->noteMenuChosen (result);
                                 });
    // A set showMenu takes the place of JUCE's own menu. Both ways receive the same callback, so a
    // choice ends in noteMenuChosen either way.
    if (showMenu)
    {
        showMenu (menu, std::move (chosen));
        return;
    }
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), std::move (chosen));
}

void DrawSing::noteMenuChosen (int result)
{
    // Writes one straighten value to every picked note, matched by id: 0 is in tune, 1 as sung.
    const auto setStraighten = [this] (float value)
    {
        const auto ids = selection();
        for (auto& n : notes)
            if (ids.count (n.id) > 0)
                n.st = value;
    };
    // The straighten items go through the toggle, which needs a current note: without one nothing changes.
    const bool current = selected >= 0 && selected < (int) notes.size();
    switch (result)
    {
        case duplicateItem:
            duplicateSelection();
            break;
        case deleteItem:
            deleteSelection();
            break;
        case selectAllItem:
            pickAll();
            break;
        case inTuneItem:
            if (current)
            {
                setStraighten (0.0f);
                toggle (3);
            }
            break;
        case halfWayItem:
            toggle (4);
            break;
        case asSungItem:
            if (current)
            {
                setStraighten (1.0f);
                toggle (3);
            }
            break;
        default:
            break;
    }
}

void DrawSing::pickAll()
{
    picked.clear();
    for (const auto& n : notes)
        picked.insert (n.id);
    // picked holds ids but selected is an index, so the first note becomes the current one and -1
    // stands for none.
    selected = notes.empty() ? -1 : 0;
    showTools();
    repaint();
}

void DrawSing::showWordEditor (int i)
{
    calls.add ("showWordEditor", i);
    if (i < 0 || i >= (int) notes.size())
        return;
    selected = i;
    const auto& note = notes[(size_t) i];
    const SafePointer<DrawSing> page (this);
    // The call-out outlives this call and the notes may change or move meanwhile, so the callback
    // keeps the note's id, not its index or the reference.
    auto editor = std::make_unique<ds::WordEditor> (note.word, note.g, note.r,
                                                    [page, id = note.id] (juce::String word, float gain, float ring)
                                                    {
                                                        if (page != nullptr)
                                                            page->wordEdited (id, word, gain, ring);
                                                    });
    const auto area = noteRect (note).toNearestInt();
    repaint();
    if (showCallOut)
    {
        showCallOut (std::move (editor), area);
        return;
    }
    // The area is in the page's own coordinates, which is why the page goes along as the parent.
    // The box takes ownership of the editor.
    juce::CallOutBox::launchAsynchronously (std::move (editor), area, this);
}

void DrawSing::wordEdited (int id, const juce::String& word, float gain, float ring)
{
    ds::applyWordEdit (notes, id, word, gain, ring);
    lastEditMs = juce::Time::getMillisecondCounter();
    repaint();
}

/*
 * Swaps the panel in a holder and gives the new one a close callback that can outlive it. The
 * callback is made before the panel exists, so it finds the panel through a shared pointer filled
 * in once make has returned.
 */
#include "ui/pages/pads/PanelOpener.h"

namespace sv::ui::pads
{
juce::Component* openPanel (juce::Component& owner, std::unique_ptr<juce::Component>& holder, juce::Component* editor,
                            const PanelMaker& make, bool grabFocus)
{
    auto* host = editor != nullptr && editor->isParentOf (&owner) ? editor : owner.getTopLevelComponent();

    // The close removes only the panel that asked: one opened since stays.
    auto asking = std::make_shared<juce::Component::SafePointer<juce::Component>>();
    juce::Component::SafePointer<juce::Component> alive (&owner);
    auto* slot = &holder;
    auto close = [alive, slot, asking]
    {
        juce::MessageManager::callAsync (
            [alive, slot, asking]
            {
                // alive is tested first because slot points into the owner. A panel already
                // replaced reads as null or differs from the holder's, so a late or repeated close
                // does nothing.
                if (alive != nullptr && *asking != nullptr && slot->get() == asking->getComponent())
                    slot->reset();
            });
    };

    holder.reset();
    holder = make (std::move (close));
    if (holder == nullptr)
        return nullptr;
    *asking = holder.get();
    holder->setVisible (true);
    host->addChildComponent (*holder);
    holder->setBounds (host->getLocalBounds());
    holder->toFront (true);
    if (grabFocus && holder->isShowing())
        holder->grabKeyboardFocus();
    return holder.get();
}
} // namespace sv::ui::pads

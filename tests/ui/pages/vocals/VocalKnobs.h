#pragma once

// The vocal chain panel's knob of a module by its (lower-case) name, as the tests turn it.

#include "ui/pages/vocals/VocalPanel.h"

#include <gtest/gtest.h>

namespace svtest
{
inline VocalPanel::Knob& knobOf (VocalPanel& panel, int module, const char* name)
{
    for (auto& k : panel.knobs)
        if (k->module == module && k->getName() == name)
            return *k;
    ADD_FAILURE() << "no knob " << name;
    return *panel.knobs.front();
}
} // namespace svtest

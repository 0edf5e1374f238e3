/*
 * Logs each tick; the processor passed in plays no part.
 */
#include "ui/pages/AutoAdd.h"

namespace sv::ai
{
void AutoAdd::tick (SkyvendaleProcessor&)
{
    calls.add ("tick");
}
} // namespace sv::ai

#include "ui/pages/drawsing/AutoAdd.h"

namespace sv::ai
{
void AutoAdd::tick (sv::ui::PageContext&)
{
    calls.add ("tick");
}
} // namespace sv::ai

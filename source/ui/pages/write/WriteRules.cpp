#include "ui/pages/write/WriteRules.h"

namespace sv::ui::write
{
int songKeyTarget (int keyChoice, int modeChoice, const sv::song::job::Status& status)
{
    const bool fromReference = status.reference.valid;
    const int key = keyChoice > 0 ? keyChoice - 1 : (fromReference ? status.reference.key : status.song.key);
    const bool minor = modeChoice > 0 ? modeChoice == 2 : (fromReference ? status.reference.minor : status.song.minor);
    return minor ? key + 12 : key;
}
} // namespace sv::ui::write

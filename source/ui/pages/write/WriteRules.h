#pragma once

// The WRITE page's rules, as pure functions: what the song key boxes ask of the open song.

#include "song/job/SongJobStatus.h"

namespace sv::ui::write
{
/** The key change's track field for the song key and mode parameters' choice indices: the key (0 =
    C) plus 12 when minor, each Auto taken from the analysed reference, else from the open song. */
int songKeyTarget (int keyChoice, int modeChoice, const sv::song::job::Status& status);
} // namespace sv::ui::write

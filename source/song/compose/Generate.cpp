/*
 * Plans a song inside one Composition, has its parts written after that and moves the finished
 * song out.
 */
#include "song/compose/Generate.h"

#include "song/compose/PartWriter.h"
#include "song/compose/SongPlan.h"

namespace sv::song::inline compose
{
Song generate (const Profile& profile, const Weather& weather, const Options& options)
{
    compose::Composition c (profile, weather, options);
    compose::planSong (c);
    compose::writeParts (c);
    return std::move (c.song);
}
} // namespace sv::song::compose

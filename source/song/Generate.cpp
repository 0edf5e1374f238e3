/*
 * Turns a profile, weather and options into a song through one local composition: planned first,
 * then written, then moved out.
 */
#include "Generate.h"

#include "PartWriter.h"
#include "SongPlan.h"

namespace sv::song
{
Song generate (const Profile& profile, const Weather& weather, const Options& options)
{
    compose::Composition c (profile, weather, options);
    compose::planSong (c);
    compose::writeParts (c);
    return std::move (c.song);
}
} // namespace sv::song

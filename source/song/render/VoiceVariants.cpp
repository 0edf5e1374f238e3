#include "song/render/VoiceVariants.h"

namespace sv::song::variants
{
const std::vector<Variant>& all()
{
    static const std::vector<Variant> table{
        { "Deep", "low, full, baritone", 0.86f, -2.0f, 0 }, { "Warm", "soft, round, mellow", 0.95f, -1.0f, 3 },
        { "Raspy", "gritty, rock, rap", 0.97f, 0.0f, 2 },   { "Bright", "light, pop, forward", 1.10f, 2.0f, 0 },
        { "Airy", "high, breathy, r&b", 1.18f, 3.0f, 1 },
    };
    return table;
}
} // namespace sv::song::variants

#include "song/model/Song.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace sv::song::inline model
{
bool VoiceFx::isDefault() const noexcept
{
    // the last five dials are compared signed: a negative amount means "none" as well
    return std::abs (volume) < 0.05f && std::abs (pan) < 0.005f && std::abs (tone) < 0.005f && space < 0.002f && echo < 0.002f &&
           warmth < 0.002f && nostalgia < 0.002f && chorus < 0.002f;
}

int songBars (const std::vector<Section>& sections)
{
    if (sections.empty())
        return 0;
    const auto end = (std::int64_t) sections.back().startBar + sections.back().bars;
    return (int) std::clamp<std::int64_t> (end, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}
} // namespace sv::song::model

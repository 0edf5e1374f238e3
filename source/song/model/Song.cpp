#include "song/model/Song.h"

#include <cmath>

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
    return sections.empty() ? 0 : sections.back().startBar + sections.back().bars;
}
} // namespace sv::song::model

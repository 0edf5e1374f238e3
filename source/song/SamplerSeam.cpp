#include "song/SamplerSeam.h"

namespace sv::song
{
void renderSamplerRow (SamplerRow, const Part&, const SourceContext&, juce::AudioBuffer<float>&)
{
    // The sampler sources are not in this build yet: such tracks render silent until they land.
}
} // namespace sv::song

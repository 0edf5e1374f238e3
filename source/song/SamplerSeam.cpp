#include "song/SamplerSeam.h"

// The sampler sources are built alongside this renderer; until their header is in the tree, such
// tracks render silent rather than failing the song.
#if __has_include("song/SamplerSources.h")
#include "song/SamplerSources.h"
#define SV_HAS_SAMPLER_SOURCES 1
#endif

namespace sv::song
{
void renderSamplerRow (SamplerRow row, const Part& track, const SourceContext& context, juce::AudioBuffer<float>& out)
{
#if SV_HAS_SAMPLER_SOURCES
    switch (row)
    {
        case SamplerRow::resound:
            renderResoundSource (track, context, out);
            break;
        case SamplerRow::oneShot:
            renderOneShotSource (track, context, out);
            break;
        case SamplerRow::chops:
            renderChopSource (track, context, out);
            break;
    }
#else
    juce::ignoreUnused (row, track, context, out);
#endif
}
} // namespace sv::song

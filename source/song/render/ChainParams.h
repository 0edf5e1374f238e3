#pragma once

// A part's chain record as the chain processor's parameters.

#include "audio/chain/VocalParams.h"
#include "song/model/Song.h"

namespace sv::song::inline render
{
/** The copy every owner of a chain makes before handing it to a processor: field for field, no unit
    changes. Any thread. */
sv::chain::Params paramsFrom (const VocalChain& chain) noexcept;
} // namespace sv::song::render

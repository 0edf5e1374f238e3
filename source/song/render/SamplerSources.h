#pragma once

// The part renderer's sources that play a track's notes on the track's own sample, resampled per
// note with linear interpolation: a bass line or hook on a one-shot (with glides between sliding
// notes), any note track re-sounded on a sample of the user's, and a chop track playing slices of
// a recording. Each adds into a silent stereo buffer of the render length; a missing or too short
// sample adds nothing. Song job thread (or any thread rendering a part); nothing is shared.

#include "song/render/ChopSource.h"
#include "song/render/OneShotSource.h"
#include "song/render/ResoundSource.h"
#include "song/render/SamplerRoot.h"

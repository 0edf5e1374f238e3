#pragma once

// The part renderer's sources that play audio files: a library loop fitted to the song, a vocal
// or layer recording, and effect hits placed on beats. Each adds into a silent stereo buffer of
// the render length; a missing or unreadable file leaves it silent. Song job thread (or any
// thread rendering a part); nothing is shared between calls.

#include "song/render/FxHitSource.h"
#include "song/render/LoopSource.h"
#include "song/render/RecordingSource.h"
#include "song/render/SourceContext.h"

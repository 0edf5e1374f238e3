/*
 * Translates a part's stored chain settings into the parameter struct of the chain processor, by
 * plain assignment without range checks, so values outside a control's range pass through
 * unchanged.
 */
#include "song/render/ChainParams.h"

namespace sv::song::inline render
{
sv::chain::Params paramsFrom (const VocalChain& c) noexcept
{
    sv::chain::Params p;
    p.on = c.on;
    // The module switches are matched by position: the order of `mods` must stay EQ, compressor,
    // saturation, de-esser, width, delay, reverb, or a switch would turn on another module. The
    // limiter is outside this array and has its own flag.
    p.eqOn = c.mods[0];
    p.compOn = c.mods[1];
    p.satOn = c.mods[2];
    p.deessOn = c.mods[3];
    p.widthOn = c.mods[4];
    p.delayOn = c.mods[5];
    p.reverbOn = c.mods[6];
    p.pingPong = c.delayPingPong;
    p.lowCut = c.eqLowCutHz;
    p.mud = c.eqMudDb;
    p.presence = c.eqPresenceDb;
    p.air = c.eqAirDb;
    p.compAmount = c.compAmount;
    p.compSpeed = c.compSpeed;
    p.satDrive = c.satDrive;
    p.satTone = c.satTone;
    p.satMix = c.satMix;
    p.deessAmount = c.deessAmount;
    p.deessFreq = c.deessWhereHz;
    p.width = c.width;
    p.widthFocus = c.widthFocusHz;
    p.delayMix = c.delayMix;
    p.delayFeedback = c.delayFeedback;
    p.delayTone = c.delayTone;
    p.delayDuck = c.delayDuck;
    p.reverbSize = c.reverbSize;
    p.reverbMix = c.reverbMix;
    p.reverbPreDelay = c.reverbPreDelayMs;
    p.reverbTone = c.reverbTone;
    p.reverbDuck = c.reverbDuck;
    p.mudFreq = c.mudHz;
    p.presenceFreq = c.presenceHz;
    p.airFreq = c.airHz;
    p.limitOn = c.limitOn;
    p.limitGain = c.limitGainDb;
    p.limitCeiling = c.limitCeilingDb;
    p.limitRelease = c.limitReleaseMs;
    p.delayNote = c.delayNote;
    return p;
}
} // namespace sv::song::render

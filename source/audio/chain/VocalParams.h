#pragma once

// The chain processor's parameters: plain values, filled in by whoever owns a chain.

namespace sv::chain
{
/** The chain processor's parameters, in the units the chain record stores. */
struct Params
{
    bool on = false;
    bool eqOn = true, compOn = true, satOn = false, deessOn = true, widthOn = true, delayOn = false, reverbOn = true;
    bool pingPong = true;
    float lowCut = 90.0f;  // Hz
    float mud = 0.0f;      // dB
    float presence = 0.0f; // dB
    float air = 0.0f;      // dB
    float compAmount = 0.4f;
    float compSpeed = 0.5f;
    float satDrive = 0.2f;
    float satTone = 0.0f;
    float satMix = 1.0f;
    float deessAmount = 0.35f;
    float deessFreq = 6500.0f; // Hz
    float width = 0.25f;
    float widthFocus = 220.0f; // Hz
    float delayMix = 0.18f;
    float delayFeedback = 0.35f;
    float delayTone = 0.0f;
    float delayDuck = 0.5f;
    float reverbSize = 0.5f;
    float reverbMix = 0.16f;
    float reverbPreDelay = 20.0f; // ms
    float reverbTone = 0.0f;
    float reverbDuck = 0.3f;
    float mudFreq = 300.0f;
    float presenceFreq = 3000.0f;
    float airFreq = 10000.0f;
    bool limitOn = false;
    float limitGain = 0.0f;      // dB
    float limitCeiling = -1.0f;  // dB
    float limitRelease = 120.0f; // ms
    int delayNote = 1;           // 0 quarter, 1 dotted eighth, 2 eighth
};
} // namespace sv::chain

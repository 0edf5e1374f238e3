#pragma once

// The grids' audition loop on the processor: its song transport, the drum player and the stem
// player's preview track. Message thread.

#include "ui/pages/common/GridTransport.h"

class SkyvendaleProcessor;

namespace sv::ui
{
class EditorGridTransport final : public GridTransport
{
public:
    explicit EditorGridTransport (SkyvendaleProcessor& p) : processor (p) {}

    bool songRolling() const override;
    bool playSwitch() const override;
    double songPosition() const override;
    double songBpm() const override;
    int loopTrack() const override;
    int previewTrack() const override;
    void setAuditionPattern (std::vector<LiveDrums::Hit> hits, double loopStart, double loopLength) override;
    void setLoopRange (double start, double length) override;
    void startLoop (int track, double start, double length, double from) override;
    void endLoop() override;

private:
    SkyvendaleProcessor& processor;
};
} // namespace sv::ui

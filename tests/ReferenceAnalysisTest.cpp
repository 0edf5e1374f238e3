/*
 * Renders synthetic bands, analyses their mono and side signals and prints the estimates beside
 * the settings that produced them. Nothing is asserted, so the output is meant to be read.
 */
#include "SignalFixtures.h"

#include "song/ReferenceAnalysis.h"

#include <gtest/gtest.h>

using namespace sv::song;

namespace
{
// With stereo false the side pointer is null and the analysis gets the mono signal alone.
Profile analyseBand (const fixtures::Band& band, double hint = 0.0, bool stereo = true)
{
    const auto audio = band.render();
    const auto mono = audio.mono();
    const auto side = audio.side();
    return analyse (mono.data(), (int) mono.size(), band.rate, hint, stereo ? side.data() : nullptr);
}

TEST (ReferenceAnalysis, DevPrint)
{
    for (double bpm : { 70.0, 85.0, 90.0, 100.0, 110.0, 120.0, 128.0, 140.0, 150.0, 170.0 })
        for (bool sixteenths : { false, true })
        {
            fixtures::Band band;
            band.bpm = bpm;
            band.bars = 20;
            band.sixteenthHats = sixteenths;
            const auto p = analyseBand (band);
            printf ("%g %d -> %g valid %d nb? key %d%s swing %g busy %g sections %d\n", bpm, sixteenths, p.bpm, p.valid, p.key, p.minor ? "m" : "", p.groove.swing16, p.busy, (int) p.sections.size());
        }
    // A separate run with swung sixteenth hats at 100 bpm, printing the groove figures the sweep
    // above mostly leaves out.
    fixtures::Band band;
    band.sixteenthHats = true;
    band.hatSwing = 1.0 / 3.0;
    band.bpm = 100;
    const auto p = analyseBand (band);
    printf ("swing %g %g %g %g valid %d\n", p.groove.swing16, p.groove.swing8, p.groove.snareLate, p.groove.kickLate, p.groove.valid);
}
} // namespace

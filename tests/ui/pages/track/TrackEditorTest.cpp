// The dock's track editor: the track it opens and the drum loop it stops.

#include "ui/pages/PageFixture.h"

#include "ui/pages/track/TrackEditor.h"

namespace
{
using svtest::PageTest;

TEST_F (PageTest, TheDockOpensTracksClampedAndStopsTheLoopOnlyForAnotherTrack)
{
    openSong ("dock");
    TrackEditor dock (context, theme);
    EXPECT_EQ (dock.dockTab, -1);
    EXPECT_TRUE (dock.bigDrums);
    EXPECT_TRUE (dock.bigNotes);
    dock.select (2);
    EXPECT_EQ (dock.track, 2);
    EXPECT_EQ (dock.drumGrid.calls.count ("stopLoop"), 1);
    dock.select (2);
    EXPECT_EQ (dock.drumGrid.calls.count ("stopLoop"), 1) << "the open track again keeps the loop";
    dock.select (40);
    EXPECT_EQ (dock.track, 3);
    dock.select (-5);
    EXPECT_EQ (dock.track, 0);
    EXPECT_EQ (dock.calls.last ("select"), "-5");
}
} // namespace

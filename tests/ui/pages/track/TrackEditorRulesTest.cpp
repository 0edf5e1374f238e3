// The track editor dock's rules: its header at several widths, which grid opens a part, when edits
// are sent, and when the open track's printed file is warmed up.

#include "ui/pages/track/TrackEditorRules.h"

#include <gtest/gtest.h>

namespace
{
namespace dock = sv::ui::trackdock;
using Mix = sv::ui::PageContext::RackMix;
using R = juce::Rectangle<int>;

TEST (TrackEditorRules, TheHeaderSitsFromTheRightEdgeAndANarrowDockCentresItsShortSlots)
{
    const auto wide = dock::headerLayout (1000, 300);
    EXPECT_EQ (wide.prev, R (0, 7, 40, 40));
    EXPECT_EQ (wide.next, R (960, 7, 40, 40));
    // The slots follow from the right: 960 - 12 - 40 = 908 for solo, 908 - 6 - 40 = 862 for mute
    // and 862 - 16 - 140 = 706 for swap. The pitch buttons leave 70 px between them.
    EXPECT_EQ (wide.solo, R (908, 7, 40, 40));
    EXPECT_EQ (wide.mute, R (862, 7, 40, 40));
    EXPECT_EQ (wide.swap, R (706, 7, 140, 40));
    EXPECT_EQ (wide.pitchUp, R (574, 7, 40, 40));
    EXPECT_EQ (wide.pitchDown, R (464, 7, 40, 40));

    // A height of 54 is the 40 px button with 7 above and below. One less gives (53 - 40) / 2 = 6
    // after truncation.
    EXPECT_EQ (dock::headerLayout (1000, 54).next.getY(), 7);
    EXPECT_EQ (dock::headerLayout (1000, 53).next.getY(), 6) << "a short dock centres the row";
    EXPECT_EQ (dock::headerLayout (1000, 40).next.getY(), 0);

    // 200 wide: after "<", 160 remain; the swap button's slot is 6 wide and the pitch buttons' empty
    const auto narrow = dock::headerLayout (200, 300);
    EXPECT_EQ (narrow.next, R (160, 7, 40, 40));
    EXPECT_EQ (narrow.solo, R (108, 7, 40, 40));
    EXPECT_EQ (narrow.mute, R (62, 7, 40, 40));
    // The slot runs from the end of "<" at 40 to 62 - 16 = 46, and its centre is 43. The button
    // keeps its width of 140 and so sticks out on both sides.
    EXPECT_EQ (narrow.swap, R (43 - 70, 7, 140, 40));
    // The empty slots collapse to x = 40, and a 40 px button centred there starts at 20, so both
    // pitch buttons share one place.
    EXPECT_EQ (narrow.pitchUp, R (20, 7, 40, 40));
    EXPECT_EQ (narrow.pitchDown, R (20, 7, 40, 40));
    // These docks are narrower than a single button, where sizes taken from the remaining width
    // would run out or turn negative.
    for (int w : { 0, 1, 39 })
        EXPECT_EQ (dock::headerLayout (w, 300).pitchDown.getWidth(), 40) << "buttons keep their size at " << w;

    // 62 px above the band and 32 below it leave 306 of 400. At a height of 120 only 26 would
    // remain, so the minimum of 60 applies and the band ends past the dock's bottom.
    EXPECT_EQ (dock::bandBounds (900, 400), R (0, 62, 900, 306));
    EXPECT_EQ (dock::bandBounds (900, 120), R (0, 62, 900, 60)) << "the band is at least 60 high";
    EXPECT_EQ (dock::sliceBounds (900), R (750, 72, 138, 28));
}

TEST (TrackEditorRules, EachPartOpensInItsOwnGrid)
{
    using sv::song::PartKind;
    // Builds a part from what the choice depends on. The notes are copies of one note, since only
    // whether there are any matters.
    const auto view = [] (PartKind kind, const char* name, int notes, bool midi = false, bool valid = true)
    {
        sv::song::job::PartView v;
        v.valid = valid;
        v.kind = kind;
        v.name = name;
        v.midi = midi;
        v.notes.assign ((size_t) notes, sv::song::Note{ 0.0, 1.0, 60, 0.8f, false, -1 });
        return v;
    };
    const struct
    {
        // Empty for a track that has no part, as in the last case. The kind is handed over apart
        // from the one inside the view.
        std::optional<PartKind> kind;
        sv::song::job::PartView view;
        // The expected pair is the drum grid first, then the roll. The MIDI flag opens the roll
        // for drums as well and for a layer that stays closed without it, while a vocal stays
        // closed even with notes.
        dock::Editors editors;
    } cases[] = {
        { PartKind::drums, view (PartKind::drums, "Drums", 4), { true, false } },
        { PartKind::drums, view (PartKind::drums, "Drums", 4, true), { true, true } },
        { PartKind::lead, view (PartKind::lead, "Keys", 3), { false, true } },
        { PartKind::bass, view (PartKind::bass, "808", 1), { false, true } },
        { PartKind::lead, view (PartKind::lead, "Keys", 0), { false, false } },
        { PartKind::lead, view (PartKind::lead, "vocal (lead)", 3), { false, false } },
        { PartKind::lead, view (PartKind::lead, "layer (pad)", 3), { false, false } },
        { PartKind::lead, view (PartKind::lead, "layer (pad)", 3, true), { false, true } },
        { PartKind::libraryLoop, view (PartKind::libraryLoop, "Loop", 3), { false, false } },
        { std::nullopt, view (PartKind::libraryLoop, "", 0, false, false), { false, false } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (dock::editorsFor (c.kind, c.view), c.editors) << c.view.name << " with " << c.view.notes.size() << " notes";
}

TEST (TrackEditorRules, APartIsTheSameOnlyWithItsTrackSongAndName)
{
    sv::song::job::PartView v;
    v.title = "Song";
    v.name = "Drums";
    // The first three arguments describe the open part, the other two the track asked for and what
    // is there now. Each check below changes just one of them.
    EXPECT_TRUE (dock::samePart (2, "Song", "Drums", 2, v));
    EXPECT_FALSE (dock::samePart (1, "Song", "Drums", 2, v));
    EXPECT_FALSE (dock::samePart (2, "Other", "Drums", 2, v));
    EXPECT_FALSE (dock::samePart (2, "Song", "Keys", 2, v)) << "a part removed before it moved another onto the index";
}

TEST (TrackEditorRules, TwoEditsAFifthOfASecondApartAreSentOnceAfterTheQuietSpell)
{
    // The second start lies 256 ms before the 32-bit counter returns to 0. The second edit at +200
    // comes before that and the commit after it, so the wait spans the wrap.
    for (juce::uint32 t0 : { 1000u, 0xffffff00u }) // and across the counter's wrap
    {
        juce::uint32 lastEdit = t0;
        bool dirty = true;
        int sent = 0;
        juce::uint32 sentAt = 0;
        // Compares with != because the end is a smaller number than the start once the counter has
        // wrapped; with < the loop would not run at all.
        for (juce::uint32 at = t0; at != t0 + 2000; at += 1)
        {
            if (at == t0 + 200)
                lastEdit = at; // the second edit
            // Imitates a timer that ticks every 33 ms. The first edit alone would be due from
            // +351, but the second one at +200 puts that off to +551.
            if (at % 33 == 0 && dock::commitDue (dirty, false, lastEdit, at))
            {
                // Clears the flag as the dock does on sending. Left set, it would make each later
                // tick send again.
                dirty = false;
                ++sent;
                sentAt = at;
            }
        }
        EXPECT_EQ (sent, 1);
        EXPECT_GT (sentAt - (t0 + 200), 350u);
        // The edits are due from 351 ms on, and a tick follows within the next 33 values, so 383
        // is the latest.
        EXPECT_LE (sentAt - (t0 + 200), 350u + 33u);
    }
    EXPECT_FALSE (dock::commitDue (true, false, 1000, 1350)) << "350 ms is not yet more than 350";
    EXPECT_TRUE (dock::commitDue (true, false, 1000, 1351));
    EXPECT_FALSE (dock::commitDue (true, true, 1000, 9000)) << "held while the roll's drag lasts";
    EXPECT_FALSE (dock::commitDue (false, false, 1000, 9000));
    // As unsigned numbers 1000 - 2000 is 4294966296, which would look like a very long quiet
    // spell. The difference has to count as negative, yet still work across the wrap.
    EXPECT_FALSE (dock::commitDue (true, false, 2000, 1000)) << "a stamp taken after the tick";
}

TEST (TrackEditorRules, ATrackIsPrintedByItsEffectsUnlessItsDragIsDryOrBypassed)
{
    // Starts from a default mix and lets the case change it, so each row of the table names only
    // what differs.
    const auto mix = [] (auto change)
    {
        Mix m;
        change (m);
        return m;
    };
    const struct
    {
        // Rows with tiny values show that tone and space need more than a trace to count, and tone
        // counts in either direction. In the last two rows dragDry and fxBypass outweigh effects
        // that are on.
        const char* what;
        Mix mix;
        bool printed;
    } cases[] = {
        { "defaults", Mix(), false },
        { "tone 0.005", mix ([] (Mix& m) { m.tone = 0.005f; }), false },
        { "tone -0.02", mix ([] (Mix& m) { m.tone = -0.02f; }), true },
        { "printFx alone", mix ([] (Mix& m) { m.printFx = true; }), true },
        { "the vocal chain", mix ([] (Mix& m) { m.chainOn = true; }), true },
        { "space 0.001", mix ([] (Mix& m) { m.space = 0.001f; }), false },
        { "space 0.5", mix ([] (Mix& m) { m.space = 0.5f; }), true },
        { "echo", mix ([] (Mix& m) { m.echo = 0.2f; }), true },
        { "warmth", mix ([] (Mix& m) { m.warmth = 0.2f; }), true },
        { "nostalgia", mix ([] (Mix& m) { m.nostalgia = 0.2f; }), true },
        { "chorus", mix ([] (Mix& m) { m.chorus = 0.2f; }), true },
        { "gain and pan only", mix ([] (Mix& m) { m.gain = -6.0f, m.pan = 0.5f; }), false },
        { "dragDry", mix ([] (Mix& m) { m.space = 0.5f, m.printFx = true, m.dragDry = true; }), false },
        { "fxBypass", mix ([] (Mix& m) { m.chorus = 0.5f, m.chainOn = true, m.fxBypass = true; }), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (dock::printed (c.mix), c.printed) << c.what;
}

TEST (TrackEditorRules, ThePrintSignatureNamesEveryValueTheTrackAndTheEdits)
{
    Mix m;
    m.gain = -3.0f;
    m.pan = 0.25f;
    // The fourth decimal is there to be dropped: the signature keeps three, so this tone reads
    // -0.123 and smaller changes may leave the signature as it was.
    m.tone = -0.1234f;
    m.space = 0.5f;
    m.echo = 0.1f;
    m.warmth = 0.2f;
    m.nostalgia = 0.3f;
    m.chorus = 0.4f;
    EXPECT_EQ (dock::printSignature (m, 2, 7, true), "-3.000,0.250,-0.123,0.500,0.100,0.200,0.300,0.400,2,7,1");
    EXPECT_EQ (dock::printSignature (Mix(), 0, -1, false), "0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0,-1,0");

    // The arguments are whether the track is printed, whether this signature is done, when it last
    // changed, the time now and the number of running jobs. Each check that fails below breaks one
    // condition only.
    EXPECT_FALSE (dock::warmUpDue (true, false, 1000, 2200, 0)) << "1200 ms is not yet more than 1200";
    EXPECT_TRUE (dock::warmUpDue (true, false, 1000, 2201, 0));
    EXPECT_FALSE (dock::warmUpDue (true, true, 1000, 9000, 0)) << "once per signature";
    EXPECT_FALSE (dock::warmUpDue (true, false, 1000, 9000, 1)) << "not while a kit load or any job runs";
    EXPECT_FALSE (dock::warmUpDue (false, false, 1000, 9000, 0));
}
} // namespace

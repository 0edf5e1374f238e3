// The hub's drawing and layout: its three cards, the helper's status, the empty list and the rows
// with their waveform lanes.

#include "ui/pages/vocals/VocalsHub.h"

#include "ui/widgets/VoiceArt.h"

namespace
{
/** A rounded rectangle at whole pixels, filled as plain rectangles with only its corners as paths: a
    large rounded fill otherwise runs the edge table over every pixel. The pieces never overlap, so a
    translucent colour blends once. */
void fillRounded (juce::Graphics& g, juce::Rectangle<int> r, int radius)
{
    // The radius is capped at half the shorter side so that opposite corners can't cross: an area
    // 10 pixels high asked for a radius of 14 gets 5.
    const int c = std::min (radius, std::min (r.getWidth(), r.getHeight()) / 2);
    if (r.isEmpty())
        return;
    // The middle block takes the full height between the corner columns, and the two side strips
    // take the height between the corners. That leaves four c by c squares for the pie segments.
    g.fillRect (r.reduced (c, 0));
    g.fillRect (r.getX(), r.getY() + c, c, r.getHeight() - 2 * c);
    g.fillRect (r.getRight() - c, r.getY() + c, c, r.getHeight() - 2 * c);
    if (c <= 0)
        return;
    juce::Path corners;
    // JUCE measures these angles clockwise from twelve o'clock. Each box bounds a whole circle of
    // diameter d, of which only the outer quarter is filled.
    const float d = 2.0f * (float) c, pi = juce::MathConstants<float>::pi;
    const auto box = [d] (float x, float y) { return juce::Rectangle<float> (x, y, d, d); };
    const float left = (float) r.getX(), top = (float) r.getY(), right = (float) r.getRight() - d, bottom = (float) r.getBottom() - d;
    corners.addPieSegment (box (left, top), 1.5f * pi, 2.0f * pi, 0.0f);
    corners.addPieSegment (box (right, top), 0.0f, 0.5f * pi, 0.0f);
    corners.addPieSegment (box (right, bottom), 0.5f * pi, pi, 0.0f);
    corners.addPieSegment (box (left, bottom), pi, 1.5f * pi, 0.0f);
    g.fillPath (corners);
}

void paintCard (juce::Graphics& g, juce::Rectangle<int> area, const sv::ui::Theme& t)
{
    if (area.isEmpty())
        return;
    const auto card = area.toFloat();
    g.setColour (t.panel);
    fillRounded (g, area, 14);
    {
        // The sheen fades out 120 pixels down: only that strip is filled.
        const juce::Graphics::ScopedSaveState saved (g);
        // The clip cuts the strip, not the shape: the whole card is still filled under it, so the
        // sheen follows the card's rounded top corners and gets no rounded edge of its own at 120
        // pixels.
        g.reduceClipRegion (card.withHeight (std::min (card.getHeight(), 120.0f)).getSmallestIntegerContainer());
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha ((juce::uint8) 0x09), card.getY(),
                                                           juce::Colours::transparentWhite, card.getY() + 120.0f));
        g.fillRoundedRectangle (card, 14.0f);
    }
    g.setColour (t.line);
    // Half a pixel inward puts the one-pixel outline on pixel centres, inside the card.
    g.drawRoundedRectangle (card.reduced (0.5f), 14.0f, 1.0f);
}

void paintLane (juce::Graphics& g, juce::Rectangle<int> lane, const std::vector<float>* envelope, const sv::ui::Theme& t)
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0A));
    fillRounded (g, lane, 4);
    // Without an envelope the lane keeps its plain background; a silent one ends the same way,
    // because laneBars returns nothing for it.
    if (envelope == nullptr)
        return;
    const auto bars = sv::ui::hub::laneBars (*envelope, lane.getWidth());
    if (bars.empty())
        return;
    g.setColour (t.accentLight.withAlpha ((juce::uint8) 0xCC));
    // Half of the 18 pixels that laneOf gives a lane. Bars reach at most 7 up and down from here,
    // which leaves 2 pixels free at each edge.
    const float middle = (float) lane.getY() + 9.0f;
    // One rectangle list filled at once: a bar per pixel column.
    juce::RectangleList<float> columns;
    columns.ensureStorageAllocated ((int) bars.size());
    for (size_t i = 0; i < bars.size(); ++i)
        columns.addWithoutMerging ({ (float) (lane.getX() + 1 + (int) i), middle - bars[i], 1.0f, 2.0f * bars[i] });
    g.fillRectList (columns);
}
} // namespace

// Joins what the picture depends on into one string for paint to compare. Anything new that
// paintHub reads has to be added here, or a change to it alone won't mark the drawing stale. The
// theme counts by its address, and the size is left out because paint passes the bounds
// separately.
juce::String VocalsHub::drawnKey()
{
    juce::String key;
    key << juce::String::toHexString ((juce::pointer_sized_int) theme) << (context.status().songOpen ? "+" : "-")
        << (chip.isVisible() ? "c" : "") << (context.voiceHelperRuns() ? "a" : "") << helperInstalled->load() << "|" << status << "|";
    {
        // The lock is held just long enough to read the count. An added envelope changes the count
        // and so the key, which gets the lanes drawn again.
        const std::scoped_lock held (waves->lock);
        key << (int) waves->peaks.size() << "|";
    }
    // A row's file version too: a stem rendered again is read and drawn again.
    for (const auto& row : rows)
        key << row->area.toString() << row->name << row->source
            << (juce::File::isAbsolutePath (row->file) ? sv::ui::hub::waveKey (juce::File (row->file)) : row->file) << ";";
    return key;
}

void VocalsHub::paint (juce::Graphics& g)
{
    auto key = drawnKey();
    // Compared before the move below, which gives the new key's text to drawingKey.
    const bool stale = key != drawingKey;
    drawingKey = std::move (key);
    drawing.draw (g, getLocalBounds(), stale, [this] (juce::Graphics& into) { paintHub (into); });
}

void VocalsHub::paintHub (juce::Graphics& g)
{
    const auto& t = *theme;
    const int w = getWidth(), h = getHeight();
    const bool songOpen = context.status().songOpen;

    // The list card leaves 400 pixels on the right: a 14-pixel gap and the 386 of the side column.
    // At a width of 1200 the list is 800 wide and the side cards start at 814. The layout function
    // repeats these offsets as plain numbers, so the two must change together.
    paintCard (g, { 0, 0, std::max (0, w - 400), h }, t);
    paintCard (g, { w - 386, 0, 386, 126 }, t);
    paintCard (g, { w - 386, 140, 386, std::max (0, h - 140) }, t);

    // The list card's width less 22 pixels of padding on each side; the rows get the same width
    // from layout.
    const int textWidth = std::max (0, w - 444);
    const int titleHeight = std::min (30, std::max (0, h - 36));
    g.setColour (t.text);
    g.setFont (sv::ui::font (22.0f, sv::ui::medium, -0.01f));
    g.drawText ("Your vocals", 22, 18, textWidth, titleHeight, juce::Justification::centredLeft, true);

    if (!rows.empty())
    {
        const auto pill = sv::ui::hub::pillText ((int) rows.size());
        const auto pillFont = sv::ui::mono (10.0f, true, 0.12f);
        // The left edge is a fixed offset, not measured from the title, so a longer title would
        // run under the pill. The 20 extra pixels of width give 10 on each side, matching the
        // corner radius.
        const juce::Rectangle<float> box (162.0f, (float) (titleHeight - 8), pillFont.getStringWidthFloat (pill) + 20.0f, 20.0f);
        g.setColour (t.accent.withAlpha ((juce::uint8) 0x40));
        g.fillRoundedRectangle (box, 10.0f);
        g.setColour (t.accentLight);
        g.setFont (pillFont);
        g.drawText (pill, box, juce::Justification::centred, false);
    }

    g.setFont (sv::ui::font (12.5f, sv::ui::light, 0.0f));
    g.setColour (t.textDim);
    g.drawText (songOpen ? "Every vocal in this song: stack it, its chain, its pads and its auto-tune"
                         : "Write a song first, then add vocals to it here",
                22, titleHeight + 18, textWidth, std::min (20, std::max (0, h - 36) - titleHeight), juce::Justification::centredLeft, true);

    const auto cardHeading = sv::ui::mono (10.0f, true, 0.16f);
    g.setFont (cardHeading);
    g.setColour (t.accentLight);
    g.drawText ("YOUR VOICE", w - 366, 16, 346, 16, juce::Justification::centredLeft, false);
    // The chip's place overlaps this sentence, so the sentence is drawn only while the chip is
    // hidden.
    if (!chip.isVisible() && songOpen)
    {
        const auto platform = sv::ui::hub::platformOf (context.voiceHelperRuns());
        // Only the value 1 counts as installed; any other value gives the text for a Mac without
        // the helper.
        const bool installed = platform == sv::ui::hub::Platform::appleSiliconMac && helperInstalled->load() == 1;
        g.setFont (sv::ui::font (12.5f, sv::ui::light, 0.0f));
        g.setColour (t.textDim);
        g.drawFittedText (sv::ui::hub::helperCardText (platform, installed), w - 366, 46, 346, 24, juce::Justification::topLeft, 2, 1.0f);
    }
    g.setFont (cardHeading);
    g.setColour (t.accentLight);
    g.drawText ("ADD A VOCAL", w - 366, 156, 346, std::min (16, std::max (0, h - 172)), juce::Justification::centredLeft, false);

    if (rows.empty() && songOpen)
    {
        // Centred in the list card and a little below its middle: at 1200 by 690 the centre is x
        // 400, y 350.
        const juce::Point<float> centre ((float) (w - 400) / 2.0f, (float) (std::max (0, h - 90) / 2 + 50));
        g.setColour (t.accent.withAlpha ((juce::uint8) 0x2E));
        g.fillEllipse (juce::Rectangle<float> (100.0f, 100.0f).withCentre (centre));
        HubTile::drawIcon (g, juce::Rectangle<float> (36.0f, 36.0f).withCentre (centre), 2, t.accentLight);
        const int listWidth = std::max (0, w - 400);
        // The disc's radius of 50 plus a gap of 8, so the text starts at 408 in that example.
        const int below = (int) centre.y + 58;
        g.setFont (sv::ui::font (17.0f, sv::ui::medium, 0.0f));
        g.setColour (t.text);
        g.drawText ("No vocals in this song yet", 0, below, listWidth, 24, juce::Justification::centred, true);
        g.setFont (sv::ui::font (13.0f, sv::ui::light, 0.0f));
        g.setColour (t.textDim);
        g.drawText ("Draw & sing a melody, write one with AI, or bring your own on the right.", 0, below + 24, listWidth, 20,
                    juce::Justification::centred, true);
    }

    const auto nameFont = sv::ui::font (16.0f, sv::ui::medium, 0.0f);
    const auto sourceFont = sv::ui::mono (9.5f, false, 0.1f);
    for (const auto& row : rows)
    {
        const auto area = row->area;
        // Rows that no longer fit the page get a height of 0 from layout and are skipped here.
        if (area.isEmpty())
            continue;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0A));
        fillRounded (g, area, 12);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
        g.drawRoundedRectangle (area.toFloat().reduced (0.5f), 12.0f, 1.0f);

        const int art = std::max (0, area.getHeight() - 24);
        if (art > 0)
            sv::ai::drawVoiceArt (g, juce::Rectangle<int> (area.getX() + 12, area.getY() + 12, art, art).toFloat(),
                                  row->name + row->source);
        // The left margin, the square art and a gap: a 92-pixel row has 68 pixels of art, so its
        // text starts 94 from the row's left. laneOf repeats this sum and the text width of 260 to
        // find where the lane may begin.
        const int textX = area.getX() + 12 + art + 14;
        const int nameHeight = std::min (22, area.getHeight() / 2);
        // Centres name and source as one block: 22 + 16 = 38 pixels, so the text starts 19 above
        // the middle of a full row.
        const int textTop = area.getCentreY() - (nameHeight + std::min (16, area.getHeight() / 2)) / 2;
        g.setFont (nameFont);
        g.setColour (t.text);
        // The capital is made for drawing only; row->name keeps its own spelling.
        g.drawText (row->name.substring (0, 1).toUpperCase() + row->name.substring (1), textX, textTop, 260, nameHeight,
                    juce::Justification::centredLeft, true);
        g.setFont (sourceFont);
        g.setColour (t.textDim);
        g.drawText (row->source.toUpperCase(), textX, textTop + nameHeight, 260, std::min (16, area.getHeight() / 2),
                    juce::Justification::centredLeft, true);

        const auto lane = sv::ui::hub::laneOf (area);
        // Only an absolute path is turned into a juce::File, which expects one; for other rows the
        // lane is drawn without bars.
        if (!lane.isEmpty())
            paintLane (g, lane,
                       row->file.isNotEmpty() && juce::File::isAbsolutePath (row->file) ? waveOf (juce::File (row->file)) : nullptr, t);
    }

    if (status.isNotEmpty())
    {
        const int s = std::min (20, std::max (0, h - 28));
        g.setFont (sv::ui::font (12.5f, sv::ui::medium, 0.0f));
        // The wording picks the colour: a message shows in red only if it starts with exactly
        // "Couldn't", so a failure text has to keep that beginning.
        g.setColour (status.startsWith ("Couldn't") ? juce::Colour (0xFFFF8F8F) : t.accentLight);
        g.drawText (status, 22, h - 14 - s, textWidth, s, juce::Justification::centredLeft, true);
    }
}

void VocalsHub::resized()
{
    // A row's optional buttons count as present when they are children of this component, visible
    // or not. They must therefore be added or removed before this runs, or the row is laid out for
    // the wrong set.
    std::vector<sv::ui::hub::RowShape> shapes;
    shapes.reserve (rows.size());
    for (const auto& row : rows)
        shapes.push_back ({ row->tuneButton.getParentComponent() == this, row->padsButton.getParentComponent() == this });
    const auto plan = sv::ui::hub::layout (getWidth(), getHeight(), shapes, tiles.size());

    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto& row = *rows[i];
        // The plan has one entry per row in the order of shapes, which is why one index serves
        // both. paintHub reads the area stored here, so a rebuilt list of rows needs this method
        // to run before it is painted in place.
        row.area = plan.rows[i];
        const auto& at = plan.buttons[i];
        row.stackButton.setBounds (at[sv::ui::hub::stackButton]);
        row.chainButton.setBounds (at[sv::ui::hub::chainButton]);
        row.tuneButton.setBounds (at[sv::ui::hub::tuneButton]);
        row.padsButton.setBounds (at[sv::ui::hub::padsButton]);
        row.studioButton.setBounds (at[sv::ui::hub::studioButton]);
    }
    // These three get bounds whether they show or not. Their places overlap, so visibility has to
    // decide which one is seen.
    chip.setBounds (plan.chip);
    getButton.setBounds (plan.getButton);
    openButton.setBounds (plan.openButton);
    for (int i = 0; i < tiles.size(); ++i)
        tiles[i]->setBounds (plan.tiles[(size_t) i]);
    calls.add ("resized", getWidth(), getHeight());
}

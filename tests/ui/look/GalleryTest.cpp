// Every look and state in every theme, written to look-gallery/ in the build tree for people to look
// at. Nothing here compares pixels: the other tests check the drawing's facts.

#include "LookTestSupport.h"

namespace
{
using Lnf = SkyvendaleLookAndFeel;

// Ties the look to the graphics context it paints on, for the functions that each fill one area of
// the sheet. It holds references only, so it must not outlive the draw callback in which it is
// made.
struct Canvas
{
    Lnf& lnf;
    juce::Graphics& g;

    // Moves the origin so that the paint callback can work from (0, 0), as a component does. The
    // saved state puts the origin back afterwards, along with any colour, font or clip the
    // callback changed, so neighbours don't affect each other.
    template <typename Paint> void at (int x, int y, Paint&& paint)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (x, y);
        paint();
    }

    void caption (int x, int y, const juce::String& text)
    {
        g.setColour (lnf.theme->textDim);
        g.setFont (sv::ui::mono (10.0f, false, 0.1f));
        g.drawText (text, x, y, 300, 14, juce::Justification::left);
    }
};

// One row for each look and one column for each state. Columns are 140 px apart and rows 44, which
// leaves 12 and 8 px around a 128 x 36 button. The last column ends at 130 + 3 * 140 + 128 = 678,
// left of the menu at 700.
void paintButtons (Canvas& c, int top)
{
    const struct
    {
        const char* look;
        std::vector<const char*> properties;
        bool on;
    } looks[] = {
        { "default", {}, false },        { "default on", {}, true },
        { "warn on", { "warn" }, true }, { "primary", { "primary" }, false },
        { "glass", { "glass" }, false }, { "glass primary", { "glass", "primary" }, false },
        { "ai", { "ai" }, false },
    };
    // The order is tied to the index tests below: 1 is highlighted, 2 is down, 3 is disabled.
    // Reordering the names alone would put wrong captions over the columns.
    const char* states[] = { "normal", "highlighted", "down", "disabled" };
    for (int s = 0; s < 4; ++s)
        c.caption (130 + s * 140, top, states[s]);
    int y = top + 18;
    for (const auto& look : looks)
    {
        c.caption (10, y + 12, look.look);
        for (int s = 0; s < 4; ++s)
        {
            // Compares the first word of the look's name. A name without a space comes back whole,
            // so "ai" matches and "glass primary" becomes "glass".
            juce::TextButton button (juce::String (look.look).upToFirstOccurrenceOf (" ", false, false) == "ai" ? "Ask the AI"
                                                                                                                : "Write song");
            button.setBounds (0, 0, 128, 36);
            for (auto* p : look.properties)
                button.getProperties().set (p, true);
            button.setToggleState (look.on, juce::dontSendNotification);
            button.setEnabled (s != 3);
            c.at (130 + s * 140, y,
                  [&]
                  {
                      // The background goes first because the text is painted over it. Both calls
                      // get the same mouse flags.
                      c.lnf.drawButtonBackground (c.g, button, {}, s == 1, s == 2);
                      c.lnf.drawButtonText (c.g, button, s == 1, s == 2);
                  });
        }
        y += 44;
    }
}

void paintToggles (Canvas& c, int left, int top)
{
    const struct
    {
        const char* label;
        bool on, enabled, highlighted;
    } toggles[] = { { "Loop off", false, true, false },
                    { "Loop on", true, true, false },
                    { "Hovered", true, true, true },
                    { "Disabled", true, false, false },
                    { "Narrow", true, true, false } };
    int y = top;
    for (const auto& t : toggles)
    {
        juce::ToggleButton toggle (t.label);
        // "Narrow" is recognised by its label. At 30 px there is room for the switch only, so that
        // word never appears in the picture.
        toggle.setBounds (0, 0, juce::String (t.label) == "Narrow" ? 30 : 170, 24);
        toggle.setToggleState (t.on, juce::dontSendNotification);
        toggle.setEnabled (t.enabled);
        c.at (left, y, [&] { c.lnf.drawToggleButton (c.g, toggle, t.highlighted, false); });
        y += 30;
    }
}

// One column for each size and one row for each position. With top at 360, the tallest column ends
// at 360 + 3 * 170 + 2 * 6 = 882, inside the 900 px sheet.
void paintKnobs (Canvas& c, int left, int top)
{
    const struct
    {
        // The asked size of the knob, then the area it is drawn in. 40 shows its value below the
        // name, while 60 and 91 show it inside the body.
        int size, width, height;
    } sizes[] = { { 40, 80, 110 }, { 60, 110, 130 }, { 91, 130, 170 } };
    int x = left;
    for (const auto& s : sizes)
    {
        int y = top;
        for (float position : { 0.0f, 0.45f, 1.0f })
        {
            juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            slider.setName (s.size == 40 ? "drive" : "cutoff");
            slider.setRange (20.0, 20000.0);
            // Keeps the text in step with the arc: position 0.45 gives about 9011 Hz and 1.0 gives
            // 20000 Hz.
            slider.setValue (20.0 + position * 19980.0, juce::dontSendNotification);
            slider.textFromValueFunction = [] (double v) { return juce::String ((int) v) + " Hz"; };
            slider.getProperties().set ("size", s.size);
            // Just one knob is disabled, size 60 at the last position, so the dimmed state can be
            // seen beside enabled ones.
            slider.setEnabled (position != 1.0f || s.size != 60);
            slider.setBounds (0, 0, s.width, s.height);
            c.at (x, y, [&] { c.lnf.drawRotarySlider (c.g, 0, 0, s.width, s.height, position, -2.4f, 2.4f, slider); });
            y += s.height + 6;
        }
        x += s.width + 10;
    }
}

void paintMenu (Canvas& c, int left, int top)
{
    const int width = 240, rows = 8;
    // Seven rows of 26, a separator of 11, the 7 px border twice and 10 spare. The header takes 30
    // rather than 26, so the rows end at 7 + 30 + 5 * 26 + 11 + 26 = 204 and 6 px remain above the
    // bottom border of the 217 px panel.
    const int height = 26 * (rows - 1) + 11 + 14 + 10;
    c.at (left, top,
          [&]
          {
              c.lnf.drawPopupMenuBackground (c.g, width, height);
              // Starts below the 7 px border. The items keep the same distance at both sides,
              // hence width - 14.
              int y = 7;
              c.lnf.drawPopupMenuSectionHeader (c.g, { 0, y, width, 30 }, "Song");
              y += 30;
              const struct
              {
                  const char* text;
                  // "Delete" is highlighted but not active, to show a disabled row under the
                  // mouse.
                  bool active, highlighted, ticked, sub;
                  const char* shortcut;
              } items[] = {
                  { "Open song", true, false, false, false, "" },     { "Save", true, true, false, false, "Ctrl+S" },
                  { "Keep the tempo", true, false, true, false, "" }, { "Delete", false, true, false, false, "" },
                  { "Export", true, false, false, true, "Ctrl+E" },
              };
              for (const auto& item : items)
              {
                  c.lnf.drawPopupMenuItem (c.g, { 7, y, width - 14, 26 }, false, item.active, item.highlighted, item.ticked, item.sub,
                                           item.text, item.shortcut, nullptr, nullptr);
                  y += 26;
              }
              // The first flag makes this a separator, so it is only 11 px high and has no text.
              c.lnf.drawPopupMenuItem (c.g, { 7, y, width - 14, 11 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
              y += 11;
              c.lnf.drawPopupMenuItem (c.g, { 7, y, width - 14, 26 }, false, true, false, false, false, "Quit", {}, nullptr, nullptr);
          });
}

TEST (LookGallery, EveryLookInEveryThemeIsWrittenToTheBuildFolder)
{
    const auto folder = svtest::galleryFolder();
    ASSERT_TRUE (folder.createDirectory());
    for (int i = 0; i < 4; ++i)
    {
        // A new look for each theme, so that nothing set for one picture can reach the next.
        Lnf lnf;
        lnf.applyTheme (i);
        const auto& t = *lnf.theme;
        auto d = svtest::draw (
            1180, 900,
            [&] (juce::Graphics& g)
            {
                // Fills the sheet from top to bottom before anything else, because translucent
                // looks need the theme's own background behind them.
                g.setGradientFill ({ t.backgroundTop, 0.0f, 0.0f, t.backgroundBottom, 0.0f, 900.0f, false });
                g.fillAll();
                Canvas c{ lnf, g };
                paintButtons (c, 10);
                paintToggles (c, 20, 360);
                paintKnobs (c, 220, 360);
                paintMenu (c, 700, 10);

                const juce::String tip = "The AI plays a new instrument over the sections you picked";
                // Only the size of these bounds is used. The tooltip is painted at a fixed place
                // on the sheet, wherever the mouse rule would have put it.
                const auto box = lnf.getTooltipBounds (tip, { 700, 330 }, { 0, 0, 1180, 900 });
                c.at (700, 330, [&] { lnf.drawTooltip (g, tip, box.getWidth(), box.getHeight()); });

                // Declared before the call-out box, which refers to both, so they are destroyed
                // after it.
                juce::Component parent, content;
                parent.setSize (400, 300);
                content.setSize (150, 60);
                juce::CallOutBox callOut (content, { 100, 10, 10, 10 }, &parent);
                juce::Path bubble;
                // The body starts 22 px in, the look's call-out border size, and the arrow's tip
                // lies 22 px above its top edge (32 - 10). 12 is the corner radius and 20 the
                // width of the arrow's base.
                bubble.addBubble ({ 22.0f, 32.0f, 240.0f, 90.0f }, { 0.0f, 0.0f, 290.0f, 140.0f }, { 140.0f, 10.0f }, 12.0f, 20.0f);
                juce::Image unused;
                c.at (720, 420,
                      [&]
                      {
                          lnf.drawCallOutBoxBackground (callOut, g, bubble, unused);
                          g.setColour (t.text);
                          g.setFont (sv::ui::font (13.5f, sv::ui::light, 0.0f));
                          g.drawFittedText ("A call-out bubble, as the help dots open it.", 40, 50, 200, 50,
                                            juce::Justification::centredLeft, 3);
                      });
            });
        EXPECT_FALSE (d.runs.empty());
        const auto file = folder.getChildFile (juce::String ("look-") + t.name + ".png");
        // A JUCE output stream opens an existing file at its end. Without this, a second run would
        // append its picture to the old one.
        file.deleteFile();
        {
            // The stream lives in its own block so that it is flushed and closed before the file's
            // size is read below.
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (d.image, out));
        }
        EXPECT_GT (file.getSize(), 10000) << file.getFullPathName();
    }
}
} // namespace

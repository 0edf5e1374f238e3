/*
 * Shows the editor in a resizable window, scales it with a transform and stores the size it is
 * left at. The constructor applies the stored size while ready still holds writing back, then
 * arranges two later steps, the focus grab and the scripted demo, which both check that the window
 * still exists. From then on resized() lays out first and writes only when the size differs from
 * the last one written. The key and click handlers run guarded, so an exception stays inside them.
 */
#include "ui/SkyvendaleWindow.h"

#include "plugin/SkyvendaleProcessor.h"
#include "ui/EditorSettings.h"
#include "ui/Guarded.h"
#include "ui/demo/DemoStart.h"

#include <cstdio>
#include <cstdlib>

namespace window = sv::ui::window;

namespace
{
// The message printed when the script is set spells this out as 2.5 s, so the two change together.
constexpr int demoDelayMs = 2500;
}

SkyvendaleWindow::SkyvendaleWindow (SkyvendaleProcessor& processor) : juce::AudioProcessorEditor (processor), editor (processor)
{
    const auto start = window::startSize (sv::ui::settings::get ("uiScale", {}), sv::ui::settings::get ("uiWidth", {}),
                                          sv::ui::settings::get ("uiHeight", {}));
    addAndMakeVisible (editor);
    editor.setBounds (0, 0, window::designWidth, window::designHeight);

    setResizable (true, true);
    setResizeLimits (window::minWidth, window::minHeight, window::maxWidth, window::maxHeight);
    // startSize keeps the stored size inside the limits already; this lays the editor out and writes nothing
    setSize (start.width, start.height);
    // Any resized() before this line only lays out, so lastWidth is still 0 here and the first
    // later size change is compared with -1, 0, 0.
    ready = true;

    if (standalone())
    {
        setWantsKeyboardFocus (true);
        // Listening to nested children as well brings clicks on the editor's controls to
        // mouseDown.
        addMouseListener (this, true);
        juce::Component::SafePointer<SkyvendaleWindow> self (this);
        // The window isn't on screen while it is being built, and only a showing component can
        // take the focus, so the grab waits for the message loop.
        juce::MessageManager::callAsync (
            [self]
            {
                sv::ui::guarded ("the window's focus grab",
                                 [&]
                                 {
                                     if (self != nullptr && self->isShowing())
                                         self->grabKeyboardFocus();
                                 });
            });
    }

    // The demo drives the editor; the window keeps the director so it goes before the editor.
    if (std::getenv ("SV_DEMO_SCRIPT") != nullptr)
    {
        std::fputs ("demo: script set, starting in 2.5 s\n", stderr);
        sizedWord = sv::demo::Word::condition ("sized", [this] { return lastWidth > 0; });
        juce::Component::SafePointer<SkyvendaleWindow> self (this);
        juce::Timer::callAfterDelay (demoDelayMs,
                                     [self]
                                     {
                                         sv::ui::guarded ("the demo start",
                                                          [&]
                                                          {
                                                              if (auto* window = self.getComponent())
                                                                  sv::demo::startDemo (&window->editor, window->director);
                                                              else
                                                              {
                                                                  // A window closed during the delay still leads to a
                                                                  // startDemo call, with no editor and an empty
                                                                  // holder.
                                                                  std::unique_ptr<sv::demo::Director> none;
                                                                  sv::demo::startDemo (nullptr, none);
                                                              }
                                                          });
                                     });
    }
}

SkyvendaleWindow::~SkyvendaleWindow()
{
    // Members go in reverse order of declaration, which would take sizedWord away before the
    // director; resetting here ends the director while sizedWord and the editor are still whole.
    director.reset();
    removeMouseListener (this);
}

bool SkyvendaleWindow::standalone() const
{
    // The constructor accepts only a SkyvendaleProcessor, so the base class's reference can be
    // cast down without a check.
    return static_cast<const SkyvendaleProcessor&> (processor).loadedAs == juce::AudioProcessor::wrapperType_Standalone;
}

void SkyvendaleWindow::mouseDown (const juce::MouseEvent&)
{
    sv::ui::guarded ("a click on the window",
                     [this]
                     {
                         // Passing true counts focus held by a child, so a click doesn't pull it
                         // out of a text field in use.
                         if (standalone() && !hasKeyboardFocus (true) && isShowing())
                             grabKeyboardFocus();
                     });
}

void SkyvendaleWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (window::background));
}

bool SkyvendaleWindow::keyPressed (const juce::KeyPress& key)
{
    return sv::ui::guardedOr ("a key on the window", false,
                              [&]
                              {
                                  const auto mods = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier |
                                                    juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;
                                  // Only a bare space is taken here; Shift+space, for one, goes on
                                  // to the editor's own keyPressed.
                                  if (standalone() && key.getKeyCode() == juce::KeyPress::spaceKey && !key.getModifiers().testFlags (mods))
                                  {
                                      if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
                                          return false;
                                      if (editor.page == sv::ui::Page::vocals && editor.drawSing.isShowing())
                                          editor.drawSing.playSectionButton.triggerClick();
                                      else
                                          editor.playButton.toggle();
                                      return true;
                                  }
                                  return editor.keyPressed (key);
                              });
}

void SkyvendaleWindow::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto scale = window::scaleFor (width, height);
    editor.setBounds (window::editorBounds (width, height, scale));
    // The editor keeps its unscaled coordinates; the transform scales drawing and mouse positions
    // alike.
    editor.setTransform (juce::AffineTransform::scale (scale));
    if (!ready || !window::needsWrite ({ lastScale, lastWidth, lastHeight }, scale, width, height))
        return;
    lastScale = scale;
    lastWidth = width;
    lastHeight = height;
    sv::ui::settings::set ("uiScale", (double) scale);
    sv::ui::settings::set ("uiWidth", width);
    sv::ui::settings::set ("uiHeight", height);
}

#pragma once

// A vocal track's effect chain over the whole editor: seven modules with their switches and 22 knobs,
// every change heard at once through the live chain and stored in the song after a pause on an
// ordered worker, the track's live signal from the stem player's tap (scopes, spectrum, level and the
// compressor's and de-esser's reduction) and "Analyze", whose chain comes back by itself. Its owner
// deletes it. Message thread.

#include "ui/pages/common/PageContext.h"
#include "ui/pages/vocals/VocalPanelRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sv::ui
{
struct Theme;
}

class VocalPanel : public juce::Component, private juce::Timer, private juce::AsyncUpdater
{
public:
    /** A knob of one module's row, editing one float of the panel's chain. */
    class Knob : public juce::Slider
    {
    public:
        int module = 0;
        float* value = nullptr; // into VocalPanel::chain, for the panel's life
        const sv::ui::vocalchain::KnobInfo* info = nullptr;
    };

    VocalPanel (sv::ui::PageContext& context, int track, std::function<void()> onClose);
    ~VocalPanel() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** The chain heard on the track now: the live chain and the track's chain switch. */
    void pushLive();
    /** The chain handed to the song job's ordered worker; the version it leaves comes back later. */
    void commit();
    /** "Analyze": a waiting change stored first, then the vocal analysis queued after it. */
    void analyze();
    /** The job's analysis taken over, knobs and all, once its chain version moved while analysing. */
    void takeAnalysis();
    /** The newest tapped audio into the scopes, spectrum, level and reductions. */
    void readScope();
    /** One 33 ms step: the store, the analysis, the live signal, the buttons and the picture. */
    void tick (juce::uint32 now);
    /** Whether a store of this panel's has not come back yet. */
    bool storing() const { return storesInFlight > 0; }

    /** The selected module's knobs shown and placed under the picture, and the delay's buttons. */
    void layoutDetail();
    /** The static card, as background caches it: drawn only when needsRedraw or the size changes. */
    void paintCard (juce::Graphics& g);
    /** The selected module's live picture in area (drawn over the cached card on every paint). */
    void paintVisual (juce::Graphics& g, juce::Rectangle<float> area);

    sv::ui::PageContext& context;
    const int track;
    std::function<void()> onClose; // the owner removes the panel (never inside this call)

    sv::song::VocalChain chain; // the working copy every knob points into: assigned, never replaced
    std::vector<std::unique_ptr<Knob>> knobs;
    int selected = 0;
    int hovered = -1;
    bool closeHover = false;
    juce::Rectangle<int> closeBox;
    int dragPoint = -1; // the EQ point dragged: 0 CUT, 1 MUD, 2 PRESENCE, 3 AIR
    int seenChainVersion = 0;
    bool dirty = false;
    bool analysing = false;
    juce::uint32 lastEdit = 0;
    juce::Image background; // the card as last drawn, redrawn when needsRedraw
    bool needsRedraw = true;
    int cardDraws = 0;                       // how often the card was drawn into background
    std::optional<juce::Point<int>> pointer; // the mouse over the panel, for the EQ points' labels

    // The live signal: what the pictures draw.
    std::vector<float> spectrum;              // dB per bin of a 4096-point transform, floor -100
    std::vector<float> scopeLeft, scopeRight; // the 1024 newest tapped samples, oldest first
    std::array<float, 2> reduction{};         // dB, 0 or below: the compressor's, the de-esser's
    float level = sv::ui::vocalchain::levelFloor;
    int lastTapPos = 0;
    bool wasPlaying = false;

    juce::TextButton analyzeButton{ "Analyze" };
    juce::TextButton chainButton{ "Chain: on" };
    juce::TextButton playButton{ "Play" };
    juce::TextButton soloButton{ "Solo vocal" };
    juce::TextButton pingPongButton{ "Ping-pong" };
    std::array<juce::TextButton, 3> noteButtons;

    juce::String partName; // the part the panel opened on: a store never lands on another

    /** The millisecond counter the panel reads (a test sets its own). */
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void buildKnobs();
    /** Every knob shows the chain's value again, without telling anyone. */
    void showChain();
    /** What every chain change ends with: heard, marked to store and redrawn. */
    void changed();
    void mirrorButtons();
    void playClicked();
    void soloClicked();
    bool knobHeld() const;
    /** A store of this panel's came back with the version it left. */
    void stored (int version);
    void paintAnalysis (juce::Graphics& g, const sv::ui::Theme& theme);

    /** What every picture of one paint shares: the theme, the dim factor and the module's colour. */
    struct Picture
    {
        const sv::ui::Theme& theme;
        float dim;
        juce::Colour colour;
    };
    void paintEq (juce::Graphics& g, juce::Rectangle<float> area, const Picture& p) const;
    void paintCompressor (juce::Graphics& g, juce::Rectangle<float> area, const Picture& p) const;
    void paintSaturation (juce::Graphics& g, juce::Rectangle<float> area, const Picture& p) const;
    void paintDeesser (juce::Graphics& g, juce::Rectangle<float> area, const Picture& p) const;
    void paintWidth (juce::Graphics& g, juce::Rectangle<float> area, const Picture& p) const;
    void paintDelay (juce::Graphics& g, juce::Rectangle<float> area, const Picture& p) const;
    void paintReverb (juce::Graphics& g, juce::Rectangle<float> area, const Picture& p) const;

    int storesInFlight = 0;
    bool analysisQueued = false; // the analysis of the last "Analyze" is in the job's queue
    int tapToken = 0;
    std::vector<float> work; // the transform's buffer
};

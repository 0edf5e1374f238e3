// The studio's lanes: a MIDI track's clips of whole bars with their notes, an audio track's clips with
// waveforms from the cached envelopes, the ghost lanes of tracks still being made and a clip drag's
// preview. Every clip drawn gets its hit in clipHits, in drawing order. Nothing here reads audio: an
// envelope not yet read leaves its lane empty until the reader repaints the view. An audio lane is drawn
// into a kept image and only blitted while nothing it shows changes.

#include "ui/pages/studio/StudioPaintParts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rules = sv::ui::studio;
using rules::alphaOf;
using namespace sv::ui::studio::paint;

namespace
{
const juce::Colour labelInk (0xff101014);
const juce::Colour noteInk (0xff121216);

/** A clip's label strip: rounded top corners only, the track's name in it. */
void labelStrip (juce::Graphics& g, juce::Rectangle<float> strip, float corner, juce::Colour colour, const juce::String& name, float inset)
{
    g.setColour (colour);
    g.fillRoundedRectangle (strip, corner);
    // Squares off the lower half over the rounded bottom corners, so the strip joins the clip's
    // body flat; the corner radius has to stay within half the strip's height.
    g.fillRect (strip.withTrimmedTop (strip.getHeight() / 2));
    g.setColour (alphaOf (labelInk, 0.9f));
    g.setFont (fonts().clipLabel);
    g.drawText (name, strip.reduced (inset, 0), juce::Justification::centredLeft, true);
}
} // namespace

// Returns the track's cached notes, clips and pitch span, read again when the song version or the
// name differs. The clips and the span are worked out from lane.notes, so the notes are moved in
// first. The reference points into midiLanes, which must already hold an entry for the track.
const StudioView::MidiLane& StudioView::midiLaneOf (int track, int version, const juce::String& name)
{
    auto& lane = midiLanes[(size_t) track];
    if (lane.version != version || lane.name != name)
    {
        auto view = context.partView (track);
        lane.notes = std::move (view.notes);
        rules::midiClips (lane.notes, lane.clips);
        lane.pitches = rules::pitchSpan (lane.notes);
        lane.version = version;
        lane.name = name;
    }
    return lane;
}

void StudioView::paintMidiLane (juce::Graphics& g, const Frame& f, int i, juce::Rectangle<float> b)
{
    const auto& lane = midiLaneOf (i, f.status.songVersion, f.status.trackInfos[(size_t) i].name);
    const juce::Graphics::ScopedSaveState keep (g);
    // This cuts the painting but not the hits: clipHits gets the full box of each clip, also one
    // scrolled out of view.
    g.reduceClipRegion (juce::Rectangle<float> (rules::laneLeft, b.getY(), f.lanes, b.getHeight()).getSmallestIntegerContainer());
    if (lane.notes.empty())
    {
        g.setColour (alphaOf (juce::Colours::white, 0.35f));
        g.setFont (fonts().emptyMidi);
        g.drawText ("an empty MIDI track: double-click its lane to write notes",
                    juce::Rectangle<float> (320, b.getY(), f.lanes - 20, b.getHeight()), juce::Justification::centredLeft, true);
        return;
    }

    const auto& info = f.status.trackInfos[(size_t) i];
    const auto ct = rules::trackColour (info.colour, f.theme.accent);
    const bool muted = context.trackMix (i).mute;
    // Refilled in the order of lane.clips, one box a clip, because the note loop below uses one
    // index for both.
    clipBoxes.clear();
    for (const auto& clip : lane.clips)
    {
        // Ticks over 1024 are bars, so tick 2048 lies at bar 2. Taking 1.5 px off each side leaves
        // 3 px between clips that touch.
        const float x0 = f.xOf (clip.first / 1024.0), x1 = f.xOf (clip.end / 1024.0);
        auto box = juce::Rectangle<float> (x0 + 1.5f, b.getY() + 3, x1 - x0 - 3, b.getHeight() - 6);
        // The hit is stored before the label strip is cut off the box, so a press on the label
        // counts as well, while the notes are laid out below it. MIDI clips carry -1 for the
        // section.
        clipHits.push_back ({ i, -1, clip.first, clip.end, box });
        const bool picked = pickedClips.count ({ i, clip.first, clip.end }) > 0;
        g.setColour (alphaOf (ct.brighter (picked ? 0.45f : 0.25f), muted ? 0.14f : 0.9f));
        g.fillRoundedRectangle (box, 3.0f);
        if (picked)
        {
            g.setColour (juce::Colours::white);
            g.drawRoundedRectangle (box.reduced (0.75f), 3.0f, 1.5f);
        }
        if (b.getHeight() >= 32 && box.getWidth() > 30)
            labelStrip (g, box.removeFromTop (12), 3.0f, alphaOf (ct, 0.75f), info.name, 5.0f);
        clipBoxes.push_back (box);
    }

    // Each note lies in the one clip holding its first bar (runs of bars never share a note).
    const auto [lo, hi] = lane.pitches;
    g.setColour (alphaOf (noteInk, 0.78f));
    for (const auto& note : lane.notes)
    {
        const double from = note.start / 4.0, to = (note.start + note.length) / 4.0;
        // Notes count beats and clips count ticks: a note at beat 9 lasting 2 runs from bar 2.25
        // to 2.75 and is looked up at tick 2048. The clamp keeps the conversion to int in range
        // for extreme starts.
        const int tick = (int) std::clamp (std::floor (from) * 1024.0, -1.0e9, 1.0e9);
        // Finds the first clip starting after the tick; the one before it is the candidate. The
        // search needs the clips in ascending order, and a note ahead of the first clip is
        // skipped.
        auto at = std::upper_bound (lane.clips.begin(), lane.clips.end(), tick, [] (int t, const auto& c) { return t < c.first; });
        if (at == lane.clips.begin())
            continue;
        const auto k = (size_t) (std::prev (at) - lane.clips.begin());
        const auto& clip = lane.clips[k];
        // The candidate may end before the note: with clips on bars 0 and 4, a note in bar 2 gets
        // the first one and is dropped here.
        if (!(from < clip.end / 1024.0 && to > clip.first / 1024.0))
            continue;
        const auto& box = clipBoxes[k];
        // The height of one pitch row, with 2 px free above and below: a 44 px box over pitches 60
        // to 69 gives 40 / 10 = 4 px a row, and pitch 60 sits on the lowest. The minimum sizes
        // keep notes visible in low or crowded lanes.
        const float e = std::max (1.5f, (box.getHeight() - 4) / (float) (hi - lo + 1));
        const float x1 = f.xOf (from), x2 = f.xOf (to);
        g.fillRect (x1, box.getBottom() - 2 - (float) (note.pitch - lo + 1) * e, std::max (1.5f, x2 - x1 - 0.5f),
                    std::max (1.2f, e - 0.6f));
    }
}

// Draws one audio lane in three steps: bring the cached loudest point and means up to date, record
// the hits and build laneKey, then paint directly or through the kept layer. A lane without a
// usable envelope, or with nothing above zero in it, gets the ground alone and no hits.
void StudioView::paintAudioLane (juce::Graphics& g, const Frame& f, int i, juce::Rectangle<float> b, juce::Colour ground)
{
    const auto fillGround = [&] (juce::Graphics& to)
    {
        to.setColour (ground);
        to.fillRect (rules::laneLeft, b.getY(), f.lanes, b.getHeight());
    };
    const auto& info = f.status.trackInfos[(size_t) i];
    const auto* env = envelopeOf (stemOf (info));
    if (env == nullptr || env->peak.empty() || !(env->sampleRate > 0.0))
        return fillGround (g);
    const double sb = rules::framesPerBar (f.status.song.bpm, env->sampleRate);

    // The loudest point and the sections' means change only with the envelope or the song.
    auto& cached = audioLanes[(size_t) i];
    if (cached.env != env || cached.version != f.status.songVersion)
    {
        cached.env = env;
        cached.version = f.status.songVersion;
        cached.loudest = 0.0f;
        for (const float v : env->peak)
            cached.loudest = std::max (cached.loudest, v);
        cached.means.clear();
        for (const auto& section : f.status.song.sections)
            cached.means.push_back (rules::sectionMean (*env, sb, section.startBar, section.bars));
    }
    const float p = cached.loudest;
    // Also keeps paintAudioClips from dividing by zero when it scales the waveform by the loudest
    // point.
    if (!(p > 0.0f))
        return fillGround (g);

    const auto ct = rules::trackColour (info.colour, f.theme.accent);
    const bool muted = context.trackMix (i).mute;
    const float right = rules::laneLeft + f.lanes;
    // Fills the shared laneClips, which both the hit loop and paintAudioClips read, so it has to
    // run for this track right before them.
    rules::audioClips (f.status.song.sections, cached.means, info.silent, info.splits, laneClips);

    // The hits every paint; the drawing only when something it shows has changed since the last one.
    laneKey.assign ({ (double) reinterpret_cast<std::uintptr_t> (env), (double) p, sb, b.getY(), b.getHeight(), (double) getWidth(),
                      (double) f.songBars, f.firstBar, f.shownBars, (double) ct.getARGB(), (double) ground.getARGB(), muted ? 1.0 : 0.0 });
    // Each clip in view adds its edges and its pick to the key, so moving, cutting or picking a
    // clip makes the image stale. Whatever else paintAudioClips comes to depend on has to join the
    // key, or the old image stays up.
    for (const auto& clip : laneClips)
    {
        const float x1 = f.xOf (clip.first / 1024.0) + 1.5f, x2 = f.xOf (clip.end / 1024.0) - 1.5f;
        if (!rules::audioClipShown (x1, x2, right))
            continue;
        const bool picked = pickedClips.count ({ i, clip.first, clip.end }) > 0;
        clipHits.push_back ({ i, clip.section, clip.first, clip.end, { x1, b.getY() + 3, x2 - x1, b.getHeight() - 6 } });
        laneKey.insert (laneKey.end(), { (double) x1, (double) x2, picked ? 1.0 : 0.0 });
    }

    const auto area = juce::Rectangle<float> (rules::laneLeft, b.getY(), f.lanes, b.getHeight()).getSmallestIntegerContainer();
    const juce::Graphics::ScopedSaveState keep (g);
    g.reduceClipRegion (area);
    if (!laneLayers)
    {
        fillGround (g);
        paintAudioClips (g, f, i, b, cached);
        return;
    }
    const bool stale = cached.drawn != laneKey || cached.drawnName != info.name;
    cached.layer.draw (g, area, stale,
                       [&] (juce::Graphics& into)
                       {
                           fillGround (into);
                           paintAudioClips (into, f, i, b, cached);
                       });
    if (stale)
    {
        cached.drawn = laneKey;
        cached.drawnName = info.name;
    }
}

// Draws the clips left in laneClips by paintAudioLane. cached.env must not be null and
// cached.loudest must be above 0; the early returns there see to both.
void StudioView::paintAudioClips (juce::Graphics& g, const Frame& f, int i, juce::Rectangle<float> b, const AudioLane& cached)
{
    const auto& info = f.status.trackInfos[(size_t) i];
    const auto& env = *cached.env;
    const float p = cached.loudest;
    const double sb = rules::framesPerBar (f.status.song.bpm, env.sampleRate);
    const auto ct = rules::trackColour (info.colour, f.theme.accent);
    const bool muted = context.trackMix (i).mute;
    const float right = rules::laneLeft + f.lanes;
    for (const auto& clip : laneClips)
    {
        const float x1 = f.xOf (clip.first / 1024.0) + 1.5f, x2 = f.xOf (clip.end / 1024.0) - 1.5f;
        if (!rules::audioClipShown (x1, x2, right))
            continue;
        const juce::Rectangle<float> box (x1, b.getY() + 3, x2 - x1, b.getHeight() - 6);
        const bool picked = pickedClips.count ({ i, clip.first, clip.end }) > 0;
        g.setColour (alphaOf (ct, muted ? 0.12f : picked ? 0.75f : 0.5f));
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (alphaOf (ct.brighter (0.2f), muted ? 0.2f : 0.75f));
        g.drawRoundedRectangle (box.reduced (0.5f), 5.0f, 1.0f);

        auto body = box;
        if (b.getHeight() >= 32 && box.getWidth() > 30)
            labelStrip (g, body.removeFromTop (14), 5.0f,
                        alphaOf (ct.brighter (0.25f), muted    ? 0.25f
                                                      : picked ? 1.0f
                                                               : 0.92f),
                        info.name, 6.0f);

        // The waveform, a column every half pixel of the lanes in view.
        const auto area = body.reduced (0, 2);
        const float cy = area.getCentreY(), h = area.getHeight() * 0.5f - 1.5f;
        // Columns outside the lanes are left out, so a long clip zoomed in costs no more than the
        // view's width.
        const float from = std::max (area.getX() + 1, rules::laneLeft), to = std::min (right, area.getRight() - 1);
        wave.clear();
        lowerEdge.clear();
        const auto barAt = [&f, this] (float x) { return rules::barAtX (x, getWidth(), f.songBars, f.window); };
        // Each column starts at the bar where the last one ended, so the ranges join without a gap
        // and each edge is worked out once.
        double barA = barAt (from);
        for (float x = from; x <= to; x += 0.5f)
        {
            const double barB = barAt (x + 0.5f);
            const auto [hi, lo] = rules::columnRange (env, sb, barA, barB);
            barA = barB;
            // Peaks are scaled to the loudest point and take up 0.6 of the half height: with h at
            // 20 the loudest reaches 12 px. The 0.3 px minimum leaves a thin line in silence.
            const float up = cy - std::max (0.3f, h * std::min (1.0f, hi / p) * 0.6f);
            lowerEdge.push_back (cy + std::max (0.3f, -h * std::max (-1.0f, lo / p) * 0.6f));
            if (lowerEdge.size() == 1)
                wave.startNewSubPath (x, up);
            else
                wave.lineTo (x, up);
        }
        if (lowerEdge.size() >= 2)
        {
            // The path ran along the top from left to right and comes back along the lower edge.
            // The x positions must use the same start and half pixel step as the loop above: from
            // 100, three columns return over 101, 100.5 and 100.
            for (size_t k = lowerEdge.size(); k-- > 0;)
                wave.lineTo (from + 0.5f * (float) k, lowerEdge[k]);
            wave.closeSubPath();
            g.setColour (alphaOf (ct.brighter (0.6f), muted ? 0.3f : 0.85f));
            g.fillPath (wave);
        }

        if (picked)
        {
            g.setColour (juce::Colours::white);
            g.drawRoundedRectangle (box.reduced (0.75f), 5.0f, 1.5f);
            if (box.getWidth() > 24)
                for (const float x : { box.getX() + 2, box.getRight() - 5 })
                    g.fillRoundedRectangle (x, box.getCentreY() - 7, 3, 14, 1.5f);
        }
    }
}

void StudioView::paintGhosts (juce::Graphics& g, const Frame& f)
{
    if (f.trackCount < 1)
        return;
    const auto lanes = ghosts();
    if (lanes.empty())
    {
        ghostScrolled = false;
        return;
    }
    if (!ghostScrolled)
    {
        // Once, so the user may scroll away while they are made; this paint keeps its rows.
        ghostScrolled = true;
        firstRow = rules::lastFirstRow ((int) rows.size(), f.shown);
    }
    if (!rowShown (f.trackCount))
        return;
    const auto row = rules::rowBox (rowIndexOf (f.trackCount), firstRow, laneHeight, getWidth());
    // Swings between 0 and 1, which takes the fill's alpha from 0.18 to 0.5 and the outline's from
    // 0.5 to 1.
    const float u = (float) std::sin (f.now * 0.004) * 0.5f + 0.5f;
    // Four beats of 60 / bpm seconds: 120 bpm gives 2 s a bar, so a ghost starting at 8 s stands
    // at bar 4. The floor of 40 avoids a division by zero.
    const double secondsPerBar = 240.0 / std::max (f.status.song.bpm, 40.0);
    const juce::Rectangle<float> lanesArea (rules::laneLeft, row.getY(), f.lanes, row.getHeight());
    for (const auto& ghost : lanes)
    {
        const float x1 = f.xOf (ghost.start / secondsPerBar), x2 = f.xOf ((ghost.start + ghost.length) / secondsPerBar);
        const auto box =
            juce::Rectangle<float> (x1 + 1, row.getY() + 1, std::max (8.0f, x2 - x1 - 2), row.getHeight() - 2).getIntersection (lanesArea);
        if (box.isEmpty())
            continue;
        g.setColour (alphaOf (f.theme.accent, u * 0.32f + 0.18f));
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (alphaOf (f.theme.accentLight, u * 0.5f + 0.5f));
        g.drawRoundedRectangle (box.reduced (0.5f), 3.0f, 1.0f);

        // The fractional part runs from 0 to 1 over and over, moving the 80 px band from the box's
        // left edge to its right; the band is cut to the box so it does not spill over.
        const double sweep = f.now * 0.0004;
        const float sx = (float) (sweep - std::floor (sweep)) * box.getWidth() + box.getX();
        juce::ColourGradient shimmer (alphaOf (juce::Colours::white, 0.0f), sx - 40, 0, alphaOf (juce::Colours::white, 0.0f), sx + 40, 0,
                                      false);
        shimmer.addColour (0.5, alphaOf (juce::Colours::white, 0.22f));
        g.setGradientFill (shimmer);
        const auto lit = juce::Rectangle<float> (sx - 40, box.getY(), 80, box.getHeight()).getIntersection (box);
        if (!lit.isEmpty())
            g.fillRoundedRectangle (lit, 3.0f);

        g.setColour (alphaOf (juce::Colours::white, 0.92f));
        g.setFont (fonts().medium105);
        g.drawText (ghost.label, box.reduced (8, 0), juce::Justification::centredLeft, true);
    }
}

void StudioView::paintClipDrag (juce::Graphics& g, const Frame& f)
{
    if (!clipDragging || dragTrack < 0 || newStart < 0 || newStart >= newEnd || dragTrack >= f.trackCount || !rowShown (dragTrack))
        return;
    const auto lane = rules::rowBox (rowIndexOf (dragTrack), firstRow, laneHeight, getWidth());
    const float x1 = f.xOf (newStart / 1024.0), x2 = f.xOf (newEnd / 1024.0);
    const auto box = juce::Rectangle<float> (x1 + 1, lane.getY(), x2 - x1 - 2, lane.getHeight())
                         .getIntersection ({ rules::laneLeft, lane.getY(), f.lanes, lane.getHeight() });
    if (box.isEmpty())
        return;
    const bool unchanged = newStart == dragStart && newEnd == dragEnd;
    g.setColour (alphaOf (juce::Colours::white, unchanged ? 0.05f : 0.16f));
    g.fillRoundedRectangle (box, 3.0f);

    juce::Path outline, dashed;
    outline.addRoundedRectangle (box.reduced (1), 3.0f);
    const float dashes[] = { 5.0f, 4.0f };
    // createDashedStroke gives the shapes of the dashes themselves, so the result is filled and
    // not stroked.
    juce::PathStrokeType (1.5f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (alphaOf (juce::Colours::white, unchanged ? 0.3f : 0.9f));
    g.fillPath (dashed);
    if (unchanged)
        return;
    g.setFont (fonts().button11);
    g.drawText (rules::dragText (newStart, newEnd, dragEdge != 0, clipCopy), box.reduced (8, 0), juce::Justification::centredLeft, true);
}

// True when each audio track whose stem file exists has its envelope; MIDI tracks and missing
// files are left out, and with no such track it is false. Two of three read gives false. The loop
// does not stop early, so envelopeOf is asked about each of these stems.
bool StudioView::envelopesReady()
{
    const auto& infos = context.status().trackInfos;
    int lanes = 0, ready = 0;
    for (const auto& info : infos)
    {
        const auto stem = stemOf (info);
        if (info.midi || !stem.existsAsFile())
            continue;
        ++lanes;
        ready += envelopeOf (stem) != nullptr ? 1 : 0;
    }
    return lanes > 0 && ready == lanes;
}

/*
 * Turns a planned song into notes. A Writer first picks the sounds, then goes through the sections
 * bar by bar, collecting notes in its own six parts, and at the end moves the parts that have
 * notes into the song and edits them there. Two things carry over between bars: the last voicing,
 * which the next chord is fitted to, and one motif per plan name, so repeated sections share their
 * tune. The random choices draw from the composition's one generator, so adding, dropping or
 * reordering a draw changes what follows.
 */
#include "song/compose/PartWriter.h"

#include "song/compose/DrumWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace sv::song::inline compose
{
namespace
{
    /** A melodic cell over two bars: onset steps (eighths, 0-15) with a scale-step offset each. */
    struct Motif
    {
        std::vector<int> steps;
        // Runs parallel to steps: entry i is the offset of onset i from the register's base, not
        // the jump from the onset before.
        std::vector<int> contour;
    };

    struct Sounds
    {
        int chord = 0, melody = 0, sparkle = 0, pad = 0;
    };

    Part newPart (const char* name, PartKind kind, int sound, float gainDb, int variant)
    {
        Part p;
        p.name = name;
        p.kind = kind;
        p.sound = sound;
        p.gainDb = gainDb;
        p.variant = variant;
        return p;
    }

    /** The voicing of a chord nearest the previous one and around MIDI 62: every inversion with its
        lowest note in 48..60, cheapest first found. */
    std::vector<int> voiceChord (const std::vector<int>& tones, const std::vector<int>& previous)
    {
        const auto size = tones.size();
        std::vector<int> best, candidate;
        int bestCost = INT_MAX;
        for (size_t i = 0; i < size; ++i)
        {
            // The range holds both 48 and 60, so a C in the bass is tried in two octaves.
            for (int m = 48; m <= 60; ++m)
            {
                if (m % 12 != tones[i])
                    continue;
                candidate.assign (1, m);
                for (size_t k = 1; k < size; ++k)
                {
                    auto p = candidate.back() + 1;
                    // Stacks the remaining tones upwards, each at the first pitch above the last.
                    // The tones must be pitch classes from 0 to 11, or this loop would not end.
                    while (p % 12 != tones[(i + k) % size])
                        ++p;
                    candidate.push_back (p);
                }
                // Distance from the centre counts double against voice movement. For C, E, G with
                // no previous chord, 48-52-55 costs 22, 52-55-60 costs 12, 55-60-64 costs 6 and
                // 60-64-67 costs 2, so the last wins.
                auto cost = 2 * std::abs ((candidate.front() + candidate.back()) / 2 - 62);
                // Compares only as many voices as both chords have, so a triad can follow a
                // four-note chord, and an empty previous voicing adds no cost.
                for (size_t k = 0; k < std::min (candidate.size(), previous.size()); ++k)
                    cost += std::abs (candidate[k] - previous[k]);
                if (cost < bestCost)
                {
                    bestCost = cost;
                    best = candidate;
                }
            }
        }
        return best;
    }

    /** The degree nearest to a melody degree that belongs to the triad on chordDegree; ties lower. */
    int nearestChordTone (int degree, int chordDegree)
    {
        auto inTriad = [chordDegree] (int d)
        {
            const auto x = wrapDegree (d);
            return x == wrapDegree (chordDegree) || x == wrapDegree (chordDegree + 2) || x == wrapDegree (chordDegree + 4);
        };
        // Searches outwards and tries the lower side first, which settles ties: degree 3 over a
        // chord on 0 lies between 2 and 4 and becomes 2.
        for (int delta = 0; delta < 7; ++delta)
        {
            if (inTriad (degree - delta))
                return degree - delta;
            if (inTriad (degree + delta))
                return degree + delta;
        }
        return degree;
    }

    class Writer
    {
    public:
        explicit Writer (Composition& comp) : c (comp)
        {
            // Set only when there is a reference whose tonalHold is high; it then leads to held
            // chords, other sounds and a legato melody.
            sustained = c.reference() && c.profile.tonalHold > 0.83f;
            const bool isTrap = c.song.style == trap;
            chords = newPart ("chords", PartKind::chords, 0, -2.0f, 0);
            melody = newPart ("melody", PartKind::lead, 0, 0.0f, 0);
            sparkle = newPart ("sparkle", PartKind::sparkle, 0, -7.0f, 0);
            pad = newPart ("pad", PartKind::pad, 0, -9.0f, 0);
            bass = newPart (isTrap ? "808" : "bass", PartKind::bass, 0, -3.0f, isTrap ? 1 : 0);
            drums = newPart ("drums", PartKind::drums, 0, -4.0f, c.song.style);
        }

        void write()
        {
            chooseSounds();
            const auto& sections = c.song.sections;
            // Sections and plan are matched by index, so the loop stops at the shorter of the two.
            for (size_t i = 0; i < sections.size() && i < c.plan.size(); ++i)
                writeSection (i);
            finish();
        }

    private:
        Composition& c;
        bool sustained = false;
        Part chords, melody, sparkle, pad, bass, drums;
        std::vector<int> voicing; // of the previous bar, carried across sections
        std::map<std::string, Motif> motifs;

        bool chance (float p) { return c.rng.chance (p); }

        void chooseSounds()
        {
            const auto style = c.song.style;
            int chord = c.options.sound;
            if (chord < 0 || chord > 17)
                chord = automaticSound;
            if (chord == automaticSound)
            {
                chord = soundForWeather (c.weather);
                // Replaces the weather's sound only in automatic mode; a chord sound the user
                // chose stays even in a sustained song.
                if (sustained)
                {
                    const auto u = c.rng.uniform();
                    if (style == trap || style == electronic)
                        chord = u < 0.5f ? vaporSynth : choir;
                    else
                        chord = u < 0.5f ? tapeStrings : organ;
                }
            }

            int melodySound;
            // Contrasts melody with chords: struck chords get a melody sound that is not struck,
            // and the others get a struck one.
            if (isStruckSound (chord))
            {
                melodySound = c.song.minor ? ocarina : glass;
            }
            else
            {
                static constexpr int choices[4] = { rhodes, kalimba, vibes, musicBox };
                melodySound = choices[c.rng.below (4)];
            }

            int padSound, sparkleSound;
            if (sustained)
            {
                // Overrides the melody picked above. Where that pick used a draw, the generator
                // has already moved on, so skipping it for sustained songs would alter the later
                // choices.
                static constexpr int choices[3] = { ocarina, melodica, glass };
                melodySound = choices[c.rng.below (3)];
                // Keeps the pad from doubling the chord sound when the chords are already on
                // choir.
                padSound = chord == choir ? tapeStrings : choir;
                sparkleSound = (style == trap || style == electronic) ? celesta : vibes;
            }
            else
            {
                padSound = c.song.minor ? choir : tapeStrings;
                sparkleSound = melodySound == kalimba ? musicBox : kalimba;
            }
            chords.sound = chord;
            melody.sound = melodySound;
            sparkle.sound = sparkleSound;
            pad.sound = padSound;
        }

        Motif buildMotif (const std::string& planName)
        {
            Motif motif;
            // With busy at 0.5 this gives 0.45, or 0.40 for a chorus. Steps on beats 1 and 3 then
            // sound with a chance of 0.65 and the other eighths with 0.27. Step 0 is always
            // present, so a motif is never empty.
            const auto q = std::clamp (0.25f + 0.4f * c.busy + (planName == "chorus" ? -0.05f : 0.0f), 0.2f, 0.75f);
            motif.steps.push_back (0);
            for (int step = 1; step < 16; ++step)
            {
                const auto threshold = step % 4 == 0 ? q + 0.2f : 0.6f * q;
                if (c.rng.uniform() < threshold)
                    motif.steps.push_back (step);
            }
            int s = 0;
            for (size_t i = 0; i < motif.steps.size(); ++i)
            {
                // Moves by -2 to 2 scale steps and turns back at the edges: above 3 it may only
                // fall, below -3 only rise. At 4 a draw of 2 becomes -2 and leads to 2, so the
                // contour stays within -5 to 5.
                auto f = c.rng.below (5) - 2;
                if (s > 3)
                    f = -std::abs (f);
                s += (f < 0 && s < -3) ? -f : f;
                motif.contour.push_back (s);
            }
            return motif;
        }

        void writeSection (size_t index)
        {
            const auto& section = c.song.sections[index];
            const auto& plan = c.plan[index];
            // The motif is built when a plan name first comes up and looked up after that, so
            // later sections of that name use no draws for it.
            auto found = motifs.find (plan.name);
            if (found == motifs.end())
                found = motifs.emplace (plan.name, buildMotif (plan.name)).first;
            const auto& motif = found->second;

            const bool last = index + 1 == c.song.sections.size();
            const auto nextEnergy = last ? 0.0f : c.song.sections[index + 1].energy;
            const bool intro = plan.name == "intro", outro = plan.name == "outro";
            // Energetic sections stack a fourth tone, the seventh, on the triad.
            const auto size = section.energy > 0.6f ? 4 : 3;
            // These are scale degrees, not semitones: a chorus melody sits four degrees above a
            // verse.
            const auto registerBase = plan.name == "chorus" ? 11 : plan.name == "bridge" ? 9 : 7;
            const auto& progression = c.progressions[plan.name];

            for (int b = 0; b < section.bars; ++b)
            {
                const auto barStart = 4.0 * (section.startBar + b);
                // A progression shorter than the section repeats, and without one the harmony
                // stays on degree 0.
                const auto degree = progression.empty() ? 0 : progression[(size_t) b % progression.size()];
                // Only an outro fades: over 4 bars the factors are 1, 0.85, 0.7 and 0.55.
                const auto fade = outro ? 1.0f - 0.6f * (float) b / (float) section.bars : 1.0f;

                std::vector<int> tones;
                for (int t = 0; t < size; ++t)
                    tones.push_back (c.pitchClass (degree + 2 * t));

                // One shift of up to 0.04 either way per bar, shared by chords and melody so that
                // they get louder and softer together.
                const auto j = (c.rng.uniform() - 0.5f) * 0.08f;
                // Must come before the chords, pad and sparkle, which read the new voicing. Bars
                // without a melody or bass update it too, so the next chord connects to the one
                // just heard.
                voicing = voiceChord (tones, voicing);

                writeChords (barStart, fade, j, intro || outro || section.energy < 0.35f || sustained);
                if ((plan.name == "chorus" || plan.name == "bridge") && section.energy > 0.5f)
                    for (auto p : voicing)
                        pad.notes.push_back ({ barStart, 4.0, p + 12, 0.45f });
                if (!(intro && section.energy <= 0.4f))
                    writeBass (barStart, fade, c.pitchClass (degree), section.energy, outro);
                if (!intro && !outro)
                    writeMelody (motif, barStart, b, degree, registerBase, j);
                // Plays the voicing upwards in eighths, two octaves higher, starting again from
                // the lowest tone after the last.
                if (plan.name == "chorus" && section.energy > 0.55f)
                    for (int i = 0; i < 8; ++i)
                        sparkle.notes.push_back (
                            { barStart + 0.5 * i, 0.45, voicing[(size_t) i % voicing.size()] + 24, i % 2 == 0 ? 0.5f : 0.38f });

                writeDrumBar (c, drums, { plan.name, section.energy, nextEnergy, last, b, section.bars, barStart, fade });
            }
        }

        void writeChords (double barStart, float fade, float j, bool held)
        {
            auto strike = [&] (double at, double length, float velocity)
            {
                for (auto p : voicing)
                    chords.notes.push_back ({ barStart + at, length, p, velocity });
            };
            if (held)
            {
                // Only the held form needs fade, because an outro is always held and in other
                // sections the factor is 1.
                strike (0.0, 3.95, fade * (0.5f + j));
            }
            else if (c.busy < 0.45f)
            {
                strike (0.0, 1.9, 0.63f + j);
                strike (2.0, 1.9, 0.55f + j);
            }
            else
            {
                strike (0.0, 1.4, 0.62f + j);
                strike (1.5, 1.4, 0.5f + j);
                strike (3.0, 0.9, 0.5f + j);
            }
        }

        void writeBass (double barStart, float fade, int pc, float energy, bool outro)
        {
            auto note = [&] (double at, double length, int pitch, float velocity) {
                bass.notes.push_back ({ barStart + at, length, pitch, velocity });
            };

            const auto style = c.song.style;
            if (style == trap)
            {
                // Keeps the root between 29 and 40: pitch class 4 gives 40, while 5 drops to 29.
                const auto base = pc < 5 ? pc + 36 : pc + 24;
                if (c.reference() && c.profile.subShare > 0.62f)
                {
                    int second = base;
                    // Both branches land on the fifth, above a low root and below a high one, so
                    // it stays between 29 and 40 as well: 29 goes to 36, 36 to 31.
                    if (chance (0.4f))
                        second = base < 34 ? base + 7 : base - 5;
                    else if (chance (0.5f))
                        second = base + 12;
                    // A repeated pitch gets a gap of 0.05 beats so that it is struck anew; a
                    // different one is overlapped by 0.1.
                    note (0.0, second == base ? 2.45 : 2.6, base, fade * 0.9f);
                    note (2.5, 1.45, second, fade * 0.85f);
                }
                else
                {
                    note (0.0, 0.7, base, fade * 0.9f);
                    note (2.5, 1.4, base, fade * 0.85f);
                    if (energy > 0.6f && chance (0.5f))
                        note (3.5, 0.45, base + 12, 0.7f);
                }
                return;
            }

            const auto b = pc + 36;
            if (style == house)
            {
                // House bass plays between the beats.
                for (auto at : { 0.5, 1.5, 2.5, 3.5 })
                    note (at, 0.4, b, fade * 0.8f);
            }
            else if (c.busy < 0.35f || outro)
            {
                // An outro ends up here at any busyness unless the style has its own bass, so the
                // patterns below can do without fade.
                note (0.0, 3.5, b, fade * 0.75f);
            }
            else if (c.busy < 0.65f)
            {
                note (0.0, 1.5, b, 0.8f);
                note (2.5, 1.0, b, 0.65f);
                note (3.5, 0.5, chance (0.5f) ? b + 12 : b + 7, 0.55f);
            }
            else
            {
                for (int i = 0; i < 8; ++i)
                {
                    const auto pitch = i == 6 ? b + 7 : (i == 3 || i == 7) ? b + 12 : b;
                    note (0.5 * i, 0.45, pitch, i % 2 == 0 ? 0.8f : 0.6f);
                }
            }
        }

        void writeMelody (const Motif& motif, double barStart, int barIndex, int chordDegree, int registerBase, float j)
        {
            const auto n = motif.steps.size();
            const bool lifted = (barIndex / 2) % 4 == 3;
            const auto key = c.song.key;
            for (size_t o = 0; o < n; ++o)
            {
                const auto step = motif.steps[o];
                // The motif spans two bars: even bars play steps 0 to 7 and odd bars 8 to 15.
                if ((barIndex % 2 == 0) != (step < 8))
                    continue;
                const auto next = o + 1 < n ? motif.steps[o + 1] : 16;
                // A note lasts until the motif's next onset, even across the bar line, but at most
                // 2 beats, less 8% for a gap: from step 6 to step 10 is 2 beats, played as 1.84.
                const auto length = std::min (0.5 * (next - step), 2.0) * 0.92;
                auto degree = motif.contour[o] + registerBase;
                // In the last two of every eight bars the phrase moves up a degree, and its final
                // onset is placed from degree 7 whatever the section's register.
                if (lifted)
                    degree = o + 1 == n ? motif.contour[o] + 7 : degree + 1;
                float velocity = 0.6f + j;
                if (step % 4 == 0)
                {
                    // Strong steps are pulled to a tone of the bar's chord; the weaker ones
                    // between them keep the contour and may pass outside it.
                    degree = nearestChordTone (degree, chordDegree);
                    velocity = 0.75f + j;
                }
                // Raising the keys below 7 by an octave keeps the melodies of all twelve keys in a
                // similar range: the offset is 48 for key 0 and 43 for key 7.
                const auto pitch = std::clamp (key + (key < 7 ? 12 : 0) + 36 + c.scale->semitones (degree), 55, 91);
                melody.notes.push_back ({ barStart + (step % 8) * 0.5, length, pitch, velocity });
            }
        }

        void finish()
        {
            auto& song = c.song;
            // Lets the last chord ring for one added bar. This has to happen before the parts are
            // moved, and the last section grows so that the bar belongs to it.
            if (!voicing.empty() && !song.sections.empty())
            {
                auto& last = song.sections.back();
                const auto end = 4.0 * (last.startBar + last.bars);
                for (auto p : voicing)
                    chords.notes.push_back ({ end, 4.0, p, 0.4f });
                last.bars += 1;
            }

            // The order is the priority: once the song has maxTracks parts, the later ones are
            // left out. The members are moved from here, so the steps below work on song.parts.
            for (auto* part : { &chords, &melody, &sparkle, &pad, &bass, &drums })
                if (!part->notes.empty() && (int) song.parts.size() < maxTracks)
                    song.parts.push_back (std::move (*part));

            // Has to run before the breaks, since lengthening notes afterwards would fill the
            // silence again.
            if (sustained)
                for (auto& part : song.parts)
                    if (part.kind == PartKind::lead)
                        makeLegato (part.notes);

            // Starts at 1 because an opening chorus has nothing before it. The name only has to
            // begin with "chorus", so a numbered one matches too.
            for (size_t i = 1; i < song.sections.size(); ++i)
                if (song.sections[i].name.rfind ("chorus", 0) == 0)
                    breakBefore (4.0 * song.sections[i].startBar);

            for (auto& part : song.parts)
                if (part.kind == PartKind::drums)
                    addChorusBuildUps (song.sections, part);
        }

        static void makeLegato (std::vector<Note>& notes)
        {
            std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.start < b.start; });
            for (size_t i = 0; i + 1 < notes.size(); ++i)
            {
                auto& n = notes[i];
                // Only lengthens, up to 0.02 beats before the next onset and at most to 2 beats.
                // For two notes with the same start the gap is negative and the old length stays.
                n.length = std::max (n.length, std::min (notes[i + 1].start - n.start - 0.02, 2.0));
            }
        }

        // Half a beat of silence before a chorus on everything but the drums.
        void breakBefore (double cs)
        {
            const auto from = cs - 0.5;
            for (auto& part : c.song.parts)
            {
                if (part.kind == PartKind::drums)
                    continue;
                auto& notes = part.notes;
                // Notes that start inside the gap go, while one exactly on the chorus's first beat
                // stays. With the chorus at beat 32, a chord from 28 lasting 3.95 is then cut to
                // 3.5.
                notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const Note& n) { return n.start >= from && n.start < cs; }),
                             notes.end());
                for (auto& n : notes)
                    if (n.start < from && n.start + n.length > from)
                        n.length = from - n.start;
            }
        }
    };
} // namespace

bool isStruckSound (int sound) noexcept
{
    switch (sound)
    {
        case feltPiano:
        case musicBox:
        case nylonGuitar:
        case rhodes:
        case kalimba:
        case vibes:
        case celesta:
        case harp:
        case marimba:
            return true;
        default:
            return false;
    }
}

int soundForWeather (const Weather& w) noexcept
{
    // The first match wins, so the order ranks the weather: storm, snow, fog, rain, and only then
    // daylight, warmth and clouds.
    if (w.thunder || w.wind > 40.0f)
        return tapeStrings;
    if (w.snow > 0.05f)
        return w.daylight ? musicBox : choir;
    if (w.fog)
        return choir;
    // The rain limits must fall from test to test: 1.5 fails here and gives glass below.
    if (w.rain > 2.5f)
        return feltPiano;
    if (w.rain > 1.0f)
        return glass;
    if (w.rain > 0.05f)
        return rhodes;
    if (w.daylight)
    {
        // Heat is tested before clouds, and clouds before cold: a day at 5 degrees gives cello
        // under 80% cloud, but ocarina under a clear sky.
        if (w.temperature > 24.0f)
            return vaporSynth;
        if (w.clouds > 70.0f)
            return w.temperature < 8.0f ? cello : feltPiano;
        if (w.temperature < 10.0f)
            return ocarina;
        if (w.clouds > 30.0f)
            return w.temperature > 18.0f ? marimba : vibes;
        return nylonGuitar;
    }
    if (w.temperature > 15.0f)
        return kalimba;
    if (w.clouds < 30.0f)
        return celesta;
    return musicBox;
}

void writeParts (Composition& c)
{
    // The Writer keeps a reference to c and lives only for this call, so voicing and motifs start
    // empty for each song.
    Writer (c).write();
}
} // namespace sv::song::compose

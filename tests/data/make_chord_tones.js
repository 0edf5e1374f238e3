// Makes chord_tones_tonal.json: node make_chord_tones.js > chord_tones_tonal.json (needs the npm package tonal 6.5.1).
// Chord tones and scale notes from tonal 6.5.1, as pitch classes, for the chord-tone test.
const { Chord, Scale, Note } = require("tonal");
const roots = ["C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"];
const qualities = [
  { sym: "M",     minor: false, diminished: false, seventh: false, seventhSemis: 10 },
  { sym: "m",     minor: true,  diminished: false, seventh: false, seventhSemis: 10 },
  { sym: "dim",   minor: false, diminished: true,  seventh: false, seventhSemis: 10 },
  { sym: "7",     minor: false, diminished: false, seventh: true,  seventhSemis: 10 },
  { sym: "maj7",  minor: false, diminished: false, seventh: true,  seventhSemis: 11 },
  { sym: "m7",    minor: true,  diminished: false, seventh: true,  seventhSemis: 10 },
  { sym: "mMaj7", minor: true,  diminished: false, seventh: true,  seventhSemis: 11 },
  { sym: "m7b5",  minor: false, diminished: true,  seventh: true,  seventhSemis: 10 },
  { sym: "dim7",  minor: false, diminished: true,  seventh: true,  seventhSemis: 9 },
];
const chords = [];
roots.forEach((r, i) => qualities.forEach(q => {
  const c = Chord.getChord(q.sym, r);
  if (c.empty) throw new Error("unknown chord " + r + q.sym);
  chords.push({ symbol: r + q.sym, root: i, minor: q.minor, diminished: q.diminished, seventh: q.seventh,
                seventhSemis: q.seventhSemis, tones: c.notes.map(Note.chroma) });
}));
const scales = [];
roots.forEach((r, i) => ["major", "minor", "dorian", "harmonic minor"].forEach(name => {
  const s = Scale.get(r + " " + name);
  scales.push({ name: r + " " + name, tonic: i, notes: s.notes.map(Note.chroma) });
}));
console.log(JSON.stringify({ source: "tonal 6.5.1 (Chord.getChord, Scale.get, Note.chroma)", chords, scales }, null, 1));

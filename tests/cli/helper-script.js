// Runs the written sv_helper.js under node with stand-ins for Max's js world (LiveAPI, Task, File,
// outlet, post) and a small fake Live set, and checks its status lines and what it did to the set.
// usage: node helper-script.js SCRIPT SONG_JSON_PATH
"use strict";
const fs = require("fs");
const vm = require("vm");
const assert = require("assert");

const [scriptPath, songPath] = process.argv.slice(2);
const scriptText = fs.readFileSync(scriptPath, "utf8");

function makeWorld(live) {
    const world = { lines: [], consoleLines: [], calls: [], tasks: [], now: 0 };
    let nextId = 1000;
    const objects = {};
    const register = (o) => { o.id = nextId++; objects[o.id] = o; return o; };
    live.cues.forEach(register);
    live.tracks = live.tracks || [];

    function LiveAPI(path) {
        this.path = path;
        if (path.startsWith("id "))
            this.target = objects[Number(path.substring(3))];
    }
    LiveAPI.prototype.get = function (name) {
        if (this.path === "live_set") {
            if (name === "cue_points") return [].concat(...live.cues.map((c) => ["id", c.id]));
            if (name === "tracks") return [].concat(...live.tracks.map((t) => ["id", t.id]));
            return [live[name]];
        }
        if (this.target === undefined) throw new Error("no object at " + this.path);
        if (name === "arrangement_clips") return [].concat(...(this.target.clips || []).map((c) => ["id", c.id]));
        return [this.target[name]];
    };
    LiveAPI.prototype.set = function (name, value) {
        world.calls.push(["set", this.path, name, value]);
        if (this.path === "live_set") live[name] = value;
        else this.target[name] = value;
    };
    LiveAPI.prototype.call = function (name, ...args) {
        world.calls.push(["call", this.path, name, ...args]);
        if (this.path === "live_app" && name === "get_major_version") return live.major;
        if (this.path === "live_set") {
            if (name === "stop_playing") { live.is_playing = 0; return; }
            if (name === "set_or_delete_cue") {
                const at = live.cues.findIndex((c) => c.time === live.current_song_time);
                if (at >= 0) live.cues.splice(at, 1);
                else if (!live.dropCue) live.cues.push(register({ time: live.current_song_time, name: "" }));
                return;
            }
            if (name === "create_audio_track" || name === "create_midi_track") {
                live.tracks.push(register({ kind: name === "create_audio_track" ? "audio" : "midi", name: "", mute: 0, clips: [] }));
                return;
            }
        }
        const t = this.target;
        if (name === "create_audio_clip") { t.clips.push(register({ file: args[0], start: args[1] })); return; }
        if (name === "create_midi_clip") {
            if (live.midiFails) throw new Error("no MIDI clips here");
            const clip = register({ start: args[0], length: args[1], notes: [] });
            t.clips.push(clip);
            return ["id", clip.id];
        }
        if (name === "add_new_notes") { t.notes = args[0].notes; return; }
        throw new Error("unknown call " + name);
    };

    function Task(fn, owner) {
        this.fn = fn; this.owner = owner; this.interval = 0; this.running = false;
        world.tasks.push(this);
    }
    Task.prototype.repeat = function () { this.running = true; this.next = world.now + this.interval; };
    Task.prototype.cancel = function () { this.running = false; };

    function File(path, mode) {
        assert.strictEqual(mode, "read");
        this.isopen = fs.existsSync(path);
        this.text = this.isopen ? fs.readFileSync(path, "utf8") : "";
        this.position = 0;
        this.eof = this.text.length;
    }
    File.prototype.readstring = function (n) {
        assert.ok(n <= 4096);
        const piece = this.text.substring(this.position, this.position + n);
        this.position += piece.length;
        return piece;
    };
    File.prototype.close = function () { this.isopen = false; };

    const context = vm.createContext({
        LiveAPI, Task, File, JSON, Math, Number, String, Error,
        outlet: (n, ...args) => { assert.strictEqual(n, 0); assert.strictEqual(args[0], "set"); world.lines.push(args.slice(1).join(" ")); },
        post: (text) => world.consoleLines.push(text),
    });
    vm.runInContext(scriptText, context, { filename: scriptPath });
    world.script = context;
    // Moves the clock on by ms, running every due task in time order.
    world.advance = (ms) => {
        const end = world.now + ms;
        for (;;) {
            const due = world.tasks.filter((t) => t.running && t.next <= end).sort((a, b) => a.next - b.next)[0];
            if (!due) break;
            world.now = due.next;
            due.next += due.interval;
            due.fn.call(due.owner);
        }
        world.now = end;
    };
    world.cueAt = (time) => live.cues.find((c) => c.time === time);
    return world;
}

function freshLive(extra) {
    return Object.assign({ tempo: 120, is_playing: 0, current_song_time: 7, major: 12, cues: [], tracks: [] }, extra || {});
}

const song = {
    title: "Rain Song", bpm: 92,
    sections: [{ name: "Intro", beat: 0 }, { name: "Verse", beat: 16 }, { name: "Chorus", beat: 48.0625 }],
    tracks: [
        { name: "drums", file: "/songs/Rain Song/01 drums.wav" },
        { name: "", file: "/songs/Rain Song/02 bass.wav", mute: true, color: 255, notes: [[0, 1, 40, 0.5], [5, 1.5, 43, 1]] },
    ],
    stems: ["/songs/Rain Song/01 drums.wav", "/songs/Rain Song/02 bass.wav"],
};

// No song file: either button shows only the "no song yet" line.
if (fs.existsSync(songPath)) fs.unlinkSync(songPath);
for (const press of ["bang", "build"]) {
    const live = freshLive();
    const w = makeWorld(live);
    w.script[press]();
    w.advance(5000);
    assert.deepStrictEqual(w.lines, ["no song yet: make one in Brakkensol first"], press);
    assert.deepStrictEqual(w.calls.filter((c) => c[0] === "call" && c[1] === "live_set"), [], press);
    assert.strictEqual(live.tempo, 120, press);
}

fs.writeFileSync(songPath, JSON.stringify(song));

// Placing: the tempo, wanted locators kept or made, the helper's own stray ones removed, others kept.
{
    const live = freshLive({ is_playing: 1, cues: [
        { time: 16, name: "Verse" },      // wanted: kept
        { time: 100, name: "Chorus" },    // a section name where the song has none: removed
        { time: 32, name: "pre chorus 2" }, // the same
        { time: 24, name: "Drums" },      // the user's own: never touched
        { time: 64, name: "Choruses" },   // not a section name: kept
    ] });
    const w = makeWorld(live);
    w.script.bang();
    assert.deepStrictEqual(w.lines, ["placing 3 locators..."]);
    assert.strictEqual(live.tempo, 92);
    assert.strictEqual(live.is_playing, 0, "Live is stopped first");
    w.advance(60 * 20);
    assert.strictEqual(w.lines[w.lines.length - 1], "3 of 3 locators for 'Rain Song' at 92 bpm");
    const names = live.cues.map((c) => c.time + ":" + c.name).sort();
    assert.deepStrictEqual(names, ["0:Intro", "16:Verse", "24:Drums", "48:Chorus", "64:Choruses"].sort());
    assert.strictEqual(w.calls.filter((c) => c[2] === "set_or_delete_cue").length, 4);
    // each toggle moves the playhead first; the song time goes back at the end
    const toggles = w.calls.map((c, i) => [c, i]).filter(([c]) => c[2] === "set_or_delete_cue");
    for (const [, i] of toggles) assert.strictEqual(w.calls[i - 1][2], "current_song_time");
    assert.strictEqual(live.current_song_time, 7);

    // Watching: a renamed section follows within 2 s while Live is stopped, never while it plays.
    fs.writeFileSync(songPath, JSON.stringify(Object.assign({}, song, { sections: [{ name: "Intro", beat: 0 }, { name: "Hook", beat: 16 }, { name: "Chorus", beat: 48.0625 }] })));
    live.is_playing = 1;
    w.advance(4100);
    assert.strictEqual(w.cueAt(16).name, "Verse");
    live.is_playing = 0;
    w.advance(2100);
    w.advance(60 * 10);
    assert.strictEqual(w.cueAt(16).name, "Hook");
    fs.writeFileSync(songPath, JSON.stringify(song));
}

// A locator Live did not take in time: the line asks for another press, which places the rest.
{
    const live = freshLive({ dropCue: true });
    const w = makeWorld(live);
    w.script.bang();
    w.advance(60 * 20);
    assert.strictEqual(w.lines[w.lines.length - 1], "0 of 3 locators for 'Rain Song' at 92 bpm. press again to finish");
    live.dropCue = false;
    w.script.bang();
    w.advance(60 * 20);
    assert.strictEqual(w.lines[w.lines.length - 1], "3 of 3 locators for 'Rain Song' at 92 bpm");
}

// Building needs Live 12.
{
    const live = freshLive({ major: 11 });
    const w = makeWorld(live);
    w.script.build();
    w.advance(3000);
    assert.deepStrictEqual(w.lines, ["building tracks needs Live 12. drag the stems in instead"]);
    assert.strictEqual(live.tracks.length, 0);
}

// Building: an audio track per entry, a muted MIDI copy for notes, then the locators.
{
    const live = freshLive();
    const w = makeWorld(live);
    w.script.build();
    assert.deepStrictEqual(w.lines, ["building 2 tracks..."]);
    w.advance(60 * 40);
    assert.deepStrictEqual(w.lines, ["building 2 tracks...", "placing 3 locators...", "3 of 3 locators for 'Rain Song' at 92 bpm",
        "2 tracks + locators for 'Rain Song'. turn off 'play along with my DAW' in brakkensol."]);
    assert.deepStrictEqual(live.tracks.map((t) => t.kind + ":" + t.name + ":" + t.mute), ["audio:drums:0", "audio:bass:1", "midi:part midi:1"]);
    assert.strictEqual(live.tracks[0].clips[0].file, "/songs/Rain Song/01 drums.wav");
    assert.strictEqual(live.tracks[1].color, 255);
    const clip = live.tracks[2].clips[0];
    assert.strictEqual(clip.length, 8);
    assert.deepStrictEqual(JSON.parse(JSON.stringify(clip.notes)), [
        { pitch: 40, start_time: 0, duration: 1, velocity: 64 },
        { pitch: 43, start_time: 5, duration: 1.5, velocity: 127 }]);
}

// No tracks list: one per stem, named from the file; a failed MIDI track loses only itself.
{
    const noTracks = Object.assign({}, song, { tracks: [] });
    fs.writeFileSync(songPath, JSON.stringify(noTracks));
    const live = freshLive();
    const w = makeWorld(live);
    w.script.build();
    w.advance(60 * 40);
    assert.deepStrictEqual(live.tracks.map((t) => t.name), ["drums", "bass"]);

    fs.writeFileSync(songPath, JSON.stringify(song));
    const failing = freshLive({ midiFails: true });
    const f = makeWorld(failing);
    f.script.build();
    f.advance(60 * 40);
    assert.ok(f.consoleLines.some((l) => l.startsWith("brakkensol helper (midi): ")), f.consoleLines.join("|"));
    assert.strictEqual(f.lines[f.lines.length - 1], "2 tracks + locators for 'Rain Song'. turn off 'play along with my DAW' in brakkensol.");
}

console.log("helper script checks passed");

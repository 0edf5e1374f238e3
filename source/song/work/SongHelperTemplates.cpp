// The DAW helper's two constant texts: the Max js script and the device's patcher.
#include "song/work/SongHelperFiles.h"

namespace sv::song::inline work
{
// "@POSIX@" stands for the path of the latest song file, in both entries of PATHS.
const char* songHelperScriptTemplate()
{
    // All of the raw string is script, its comments included, and it must not contain the closing
    // mark. A bang places locators and starts the watch; build adds tracks first, then places
    // locators. Live's changes are queued one per 60 ms tick. Locators are matched in quarter
    // beats: beat 16 has key 64, and 64 / 4 gives the beat back. Since Live's cue call toggles, a
    // locator already at a wanted key is kept and only renamed, or it would be deleted. Others are
    // removed only if their name is a known section name, such as "verse 2".
    return R"js(// brakkensol song helper: the song's tempo and section locators in Live, kept in step with
// brakkensol's latest song while Live is stopped, and (Live 12) the song as Live tracks.
autowatch = 1;
inlets = 1;
outlets = 1;

var PATHS = ["@POSIX@", "Macintosh HD:@POSIX@"];
var READ_CHARS = 4096;
var STEP_MS = 60; // Live needs a moment after the playhead moves before a locator lands there
var WATCH_MS = 2000;
var OWN_NAMES = ["intro", "verse", "pre-chorus", "pre chorus", "prechorus", "chorus", "hook", "drop", "bridge",
    "break", "breakdown", "build", "outro", "interlude", "post-chorus"];
var NO_SONG = "no song yet: make one in Brakkensol first";

var steps = [];
var followUp = null;
var stepTask = null;
var watchTask = null;
var lastKey = null;

function show(line) {
    outlet(0, "set", line);
}

function report(prefix, error) {
    post(prefix + error + "\n");
}

function readText(path) {
    var f = new File(path, "read");
    if (!f.isopen)
        return null;
    var text = "";
    while (f.position < f.eof) {
        var piece = f.readstring(READ_CHARS);
        if (piece === null || piece === undefined || piece.length === 0)
            break;
        text += piece;
    }
    f.close();
    return text;
}

function readSong() {
    for (var i = 0; i < PATHS.length; i++) {
        var text = null;
        try {
            text = readText(PATHS[i]);
        } catch (e) {
            text = null;
        }
        if (text === null || text.length === 0)
            continue;
        try {
            return JSON.parse(text);
        } catch (e) {
            report("brakkensol helper: ", e);
            return null;
        }
    }
    return null;
}

function songKey(song) {
    return song.title + "|" + song.bpm + "|" + JSON.stringify(song.sections || []);
}

function isOwnName(name) {
    var match = /^(.*?)( [0-9]+)?$/.exec(String(name).toLowerCase());
    return OWN_NAMES.indexOf(match ? match[1] : "") >= 0;
}

function idsOf(list) {
    var ids = [];
    if (!list)
        return ids;
    for (var i = 0; i + 1 < list.length; i += 2)
        if (list[i] === "id")
            ids.push(list[i + 1]);
    return ids;
}

function first(value) {
    return (value && typeof value === "object" && value.length !== undefined) ? value[0] : value;
}

function nameOf(value) {
    return (value && typeof value === "object" && value.join) ? value.join(" ") : String(value);
}

function liveSet() {
    return new LiveAPI("live_set");
}

function isPlaying(set) {
    return Number(first(set.get("is_playing"))) === 1;
}

function cuePoints(set) {
    var ids = idsOf(set.get("cue_points"));
    var cues = [];
    for (var i = 0; i < ids.length; i++) {
        var cue = new LiveAPI("id " + ids[i]);
        cues.push({ api: cue, key: Math.round(Number(first(cue.get("time"))) * 4), name: nameOf(cue.get("name")) });
    }
    return cues;
}

// Steps run one per tick; a new queue replaces a running one.
function runSteps(list, then) {
    if (stepTask !== null)
        stepTask.cancel();
    steps = list;
    followUp = then || null;
    stepTask = new Task(nextStep, this);
    stepTask.interval = STEP_MS;
    stepTask.repeat();
}

function nextStep() {
    if (steps.length === 0) {
        if (stepTask !== null)
            stepTask.cancel();
        stepTask = null;
        var then = followUp;
        followUp = null;
        if (then)
            then();
        return;
    }
    var step = steps.shift();
    try {
        step();
    } catch (e) {
        report("brakkensol helper: ", e);
    }
}

// Setting or removing a locator: move the playhead there, then toggle the cue at it.
function toggleCueAt(beats) {
    return [
        function () { liveSet().set("current_song_time", beats); },
        function () { liveSet().call("set_or_delete_cue"); }
    ];
}

function placeLocators(then) {
    var song = readSong();
    if (song === null) {
        show(NO_SONG);
        return;
    }
    var set = liveSet();
    var sections = song.sections || [];
    set.set("tempo", Number(song.bpm));
    if (isPlaying(set))
        set.call("stop_playing");
    var songTime = Number(first(set.get("current_song_time")));

    var wanted = {};
    for (var i = 0; i < sections.length; i++)
        wanted[Math.round(Number(sections[i].beat) * 4)] = String(sections[i].name);

    var list = [];
    var have = {};
    var cues = cuePoints(set);
    for (var c = 0; c < cues.length; c++) {
        if (wanted.hasOwnProperty(cues[c].key))
            have[cues[c].key] = true;
        else if (isOwnName(cues[c].name))
            list = list.concat(toggleCueAt(cues[c].key / 4));
    }
    for (var key in wanted)
        if (wanted.hasOwnProperty(key) && !have[key])
            list = list.concat(toggleCueAt(Number(key) / 4));

    list.push(function () {
        var placed = 0;
        var named = cuePoints(liveSet());
        for (var n = 0; n < named.length; n++) {
            if (wanted.hasOwnProperty(named[n].key)) {
                named[n].api.set("name", wanted[named[n].key]);
                placed++;
            }
        }
        liveSet().set("current_song_time", songTime);
        var line = placed + " of " + sections.length + " locators for '" + song.title + "' at " + song.bpm + " bpm";
        show(placed < sections.length ? line + ". press again to finish" : line);
        lastKey = songKey(song);
    });
    show("placing " + sections.length + " locators...");
    runSteps(list, then);
}

function watchSong() {
    if (watchTask !== null)
        return;
    watchTask = new Task(lookAtSong, this);
    watchTask.interval = WATCH_MS;
    watchTask.repeat();
}

// Follows the song's sections and tempo, never while Live plays or steps run.
function lookAtSong() {
    if (stepTask !== null)
        return;
    var song = readSong();
    if (song === null)
        return;
    var key = songKey(song);
    if (key === lastKey || isPlaying(liveSet()))
        return;
    lastKey = key;
    placeLocators(null);
}

function bang() {
    placeLocators(null);
    watchSong();
}

function trackName(track) {
    if (track.name)
        return String(track.name);
    var file = String(track.file || "").replace(/\\/g, "/");
    file = file.substring(file.lastIndexOf("/") + 1);
    return file.replace(/\.wav$/i, "").replace(/^[0-9]+ /, "");
}

function lastTrack(set) {
    var ids = idsOf(set.get("tracks"));
    return new LiveAPI("id " + ids[ids.length - 1]);
}

function addAudioTrack(track) {
    var set = liveSet();
    set.call("create_audio_track", -1);
    var t = lastTrack(set);
    t.set("name", trackName(track));
    if (track.color !== undefined && track.color !== null)
        t.set("color", Number(track.color));
    t.call("create_audio_clip", String(track.file), 0);
    if (track.mute === true)
        t.set("mute", 1);
}

// A muted copy of the part's notes for the user's own instruments; a failure loses only this track.
function addMidiTrack(track) {
    try {
        var set = liveSet();
        set.call("create_midi_track", -1);
        var t = lastTrack(set);
        t.set("name", (track.name ? String(track.name) : "part") + " midi");
        if (track.color !== undefined && track.color !== null)
            t.set("color", Number(track.color));
        t.set("mute", 1);
        var end = 0;
        var notes = [];
        for (var i = 0; i < track.notes.length; i++) {
            var row = track.notes[i];
            var start = Number(row[0]), length = Number(row[1]);
            end = Math.max(end, start + length);
            notes.push({ pitch: Math.round(Number(row[2])), start_time: start, duration: length,
                velocity: Math.round(Number(row[3]) * 127) });
        }
        var clipLength = Math.max(4, Math.ceil(end / 4) * 4);
        var made = idsOf(t.call("create_midi_clip", 0, clipLength));
        var clip = made.length > 0 ? new LiveAPI("id " + made[0]) : new LiveAPI("id " + idsOf(t.get("arrangement_clips"))[0]);
        clip.call("add_new_notes", { notes: notes });
    } catch (e) {
        report("brakkensol helper (midi): ", e);
    }
}

function build() {
    var song = readSong();
    if (song === null) {
        show(NO_SONG);
        return;
    }
    if (Number(first(new LiveAPI("live_app").call("get_major_version"))) < 12) {
        show("building tracks needs Live 12. drag the stems in instead");
        return;
    }
    liveSet().set("tempo", Number(song.bpm));
    var tracks = song.tracks && song.tracks.length ? song.tracks : [];
    if (tracks.length === 0) {
        var stems = song.stems || [];
        for (var s = 0; s < stems.length; s++)
            tracks.push({ name: "", file: stems[s] });
    }
    var list = [];
    for (var i = 0; i < tracks.length; i++) {
        list.push(addAudioTrack.bind(null, tracks[i]));
        if (tracks[i].notes && tracks[i].notes.length)
            list.push(addMidiTrack.bind(null, tracks[i]));
    }
    show("building " + tracks.length + " tracks...");
    runSteps(list, function () {
        placeLocators(function () {
            show(tracks.length + " tracks + locators for '" + song.title + "'. turn off 'play along with my DAW' in brakkensol.");
        });
    });
}
)js";
}

// A Max 8.5.5 patcher: two buttons, the status box, the script and an audio pass-through.
const char* songHelperPatcher()
{
    // Both buttons go through "sel 1", which bangs only on the value 1: the first bangs the script
    // directly, the second sends it the message "build", so these must match the script's function
    // names. Loading the device also bangs the script, through "deferlow", which puts it off to
    // the low-priority queue. The script's outlet sends "set" lines to the message box, which
    // shows them as status. "plugin~" is wired straight to "plugout~" for both channels, so the
    // track's audio passes through unchanged. The script's file name appears here several times
    // and must equal songHelperScriptName.
    return R"max({
  "patcher" : {
    "fileversion" : 1,
    "appversion" : {
      "major" : 8,
      "minor" : 5,
      "revision" : 5,
      "architecture" : "x64",
      "modernui" : 1
    },
    "classnamespace" : "box",
    "rect" : [ 100.0, 100.0, 640.0, 420.0 ],
    "openrect" : [ 0.0, 0.0, 0.0, 169.0 ],
    "bglocked" : 0,
    "openinpresentation" : 1,
    "default_fontsize" : 10.0,
    "default_fontface" : 0,
    "default_fontname" : "Arial Bold",
    "gridonopen" : 1,
    "gridsize" : [ 8.0, 8.0 ],
    "gridsnaponopen" : 1,
    "objectsnaponopen" : 0,
    "statusbarvisible" : 2,
    "toolbarvisible" : 1,
    "boxanimatetime" : 500,
    "enablehscroll" : 1,
    "enablevscroll" : 1,
    "devicewidth" : 320.0,
    "description" : "brakkensol song helper",
    "digest" : "",
    "tags" : "",
    "style" : "",
    "subpatcher_template" : "",
    "assistshowspatchername" : 0,
    "boxes" : [ {
        "box" : {
          "id" : "obj-1",
          "maxclass" : "live.text",
          "numinlets" : 1,
          "numoutlets" : 2,
          "outlettype" : [ "", "" ],
          "parameter_enable" : 1,
          "patching_rect" : [ 16.0, 16.0, 150.0, 20.0 ],
          "presentation" : 1,
          "presentation_rect" : [ 8.0, 8.0, 150.0, 20.0 ],
          "saved_attribute_attributes" : {
            "valueof" : {
              "parameter_enum" : [ "val1", "val2" ],
              "parameter_longname" : "place",
              "parameter_mmax" : 1,
              "parameter_shortname" : "place",
              "parameter_type" : 2
            }
          },
          "text" : "place song locators",
          "texton" : "place song locators",
          "varname" : "place"
        }
      }, {
        "box" : {
          "id" : "obj-2",
          "maxclass" : "live.text",
          "numinlets" : 1,
          "numoutlets" : 2,
          "outlettype" : [ "", "" ],
          "parameter_enable" : 1,
          "patching_rect" : [ 184.0, 16.0, 150.0, 20.0 ],
          "presentation" : 1,
          "presentation_rect" : [ 164.0, 8.0, 150.0, 20.0 ],
          "saved_attribute_attributes" : {
            "valueof" : {
              "parameter_enum" : [ "val1", "val2" ],
              "parameter_longname" : "build",
              "parameter_mmax" : 1,
              "parameter_shortname" : "build",
              "parameter_type" : 2
            }
          },
          "text" : "build song tracks",
          "texton" : "build song tracks",
          "varname" : "build"
        }
      }, {
        "box" : {
          "id" : "obj-3",
          "maxclass" : "newobj",
          "numinlets" : 2,
          "numoutlets" : 2,
          "outlettype" : [ "bang", "" ],
          "patching_rect" : [ 16.0, 48.0, 40.0, 22.0 ],
          "text" : "sel 1"
        }
      }, {
        "box" : {
          "id" : "obj-4",
          "maxclass" : "newobj",
          "numinlets" : 2,
          "numoutlets" : 2,
          "outlettype" : [ "bang", "" ],
          "patching_rect" : [ 184.0, 48.0, 40.0, 22.0 ],
          "text" : "sel 1"
        }
      }, {
        "box" : {
          "id" : "obj-5",
          "maxclass" : "message",
          "numinlets" : 2,
          "numoutlets" : 1,
          "outlettype" : [ "" ],
          "patching_rect" : [ 184.0, 80.0, 40.0, 22.0 ],
          "text" : "build"
        }
      }, {
        "box" : {
          "id" : "obj-6",
          "maxclass" : "newobj",
          "numinlets" : 1,
          "numoutlets" : 1,
          "outlettype" : [ "" ],
          "patching_rect" : [ 16.0, 120.0, 120.0, 22.0 ],
          "saved_object_attributes" : {
            "filename" : "sv_helper.js",
            "parameter_enable" : 0
          },
          "text" : "js sv_helper.js"
        }
      }, {
        "box" : {
          "id" : "obj-7",
          "maxclass" : "message",
          "numinlets" : 2,
          "numoutlets" : 1,
          "outlettype" : [ "" ],
          "patching_rect" : [ 16.0, 160.0, 400.0, 22.0 ],
          "presentation" : 1,
          "presentation_linecount" : 2,
          "presentation_rect" : [ 8.0, 36.0, 306.0, 35.0 ],
          "text" : "drop me on any track: tempo + song locators (kept in step with brakkensol)"
        }
      }, {
        "box" : {
          "id" : "obj-8",
          "maxclass" : "newobj",
          "numinlets" : 1,
          "numoutlets" : 3,
          "outlettype" : [ "bang", "int", "int" ],
          "patching_rect" : [ 360.0, 16.0, 85.0, 22.0 ],
          "text" : "live.thisdevice"
        }
      }, {
        "box" : {
          "id" : "obj-9",
          "maxclass" : "newobj",
          "numinlets" : 1,
          "numoutlets" : 1,
          "outlettype" : [ "" ],
          "patching_rect" : [ 360.0, 80.0, 55.0, 22.0 ],
          "text" : "deferlow"
        }
      }, {
        "box" : {
          "id" : "obj-10",
          "maxclass" : "newobj",
          "numinlets" : 2,
          "numoutlets" : 2,
          "outlettype" : [ "signal", "signal" ],
          "patching_rect" : [ 480.0, 16.0, 53.0, 22.0 ],
          "text" : "plugin~"
        }
      }, {
        "box" : {
          "id" : "obj-11",
          "maxclass" : "newobj",
          "numinlets" : 2,
          "numoutlets" : 2,
          "outlettype" : [ "signal", "signal" ],
          "patching_rect" : [ 480.0, 80.0, 60.0, 22.0 ],
          "text" : "plugout~"
        }
      } ],
    "lines" : [ {
        "patchline" : {
          "destination" : [ "obj-3", 0 ],
          "source" : [ "obj-1", 0 ]
        }
      }, {
        "patchline" : {
          "destination" : [ "obj-6", 0 ],
          "source" : [ "obj-3", 0 ]
        }
      }, {
        "patchline" : {
          "destination" : [ "obj-4", 0 ],
          "source" : [ "obj-2", 0 ]
        }
      }, {
        "patchline" : {
          "destination" : [ "obj-5", 0 ],
          "source" : [ "obj-4", 0 ]
        }
      }, {
        "patchline" : {
          "destination" : [ "obj-6", 0 ],
          "source" : [ "obj-5", 0 ]
        }
      }, {
        "patchline" : {
          "destination" : [ "obj-7", 0 ],
          "source" : [ "obj-6", 0 ]
        }
      }, {
        "patchline" : {
          "destination" : [ "obj-9", 0 ],
          "source" : [ "obj-8", 0 ]
        }
      }, {
        "patchline" : {
          "destination" : [ "obj-6", 0 ],
          "source" : [ "obj-9", 0 ]
        }
      }, {
        "patchline" : {
          "destination" : [ "obj-11", 0 ],
          "source" : [ "obj-10", 0 ]
        }
      }, {
        "patchline" : {
          "destination" : [ "obj-11", 1 ],
          "source" : [ "obj-10", 1 ]
        }
      } ],
    "parameters" : {
      "obj-1" : [ "place", "place", 0 ],
      "obj-2" : [ "build", "build", 0 ],
      "parameterbanks" : {
        "0" : {
          "index" : 0,
          "name" : "",
          "parameters" : [ "-", "-", "-", "-", "-", "-", "-", "-" ]
        }
      },
      "inherited_shortname" : 1
    },
    "dependency_cache" : [ {
        "name" : "sv_helper.js",
        "bootpath" : "~/Documents/Max 8/Library",
        "patcherrelativepath" : ".",
        "type" : "TEXT",
        "implicit" : 1
      } ],
    "latency" : 0,
    "is_mpe" : 0,
    "minimum_live_version" : "",
    "minimum_max_version" : "",
    "platform_compatibility" : 0,
    "project" : {
      "version" : 1,
      "creationdate" : 3590052493,
      "modificationdate" : 3590052493,
      "viewrect" : [ 0.0, 0.0, 300.0, 500.0 ],
      "autoorganize" : 1,
      "hideprojectwindow" : 1,
      "showdependencies" : 1,
      "autolocalize" : 0,
      "contents" : {
        "patchers" : {

        }
      },
      "layout" : {

      },
      "searchpath" : {

      },
      "detailsvisible" : 0,
      "amxdtype" : 1633771873,
      "readonly" : 0,
      "devpathtype" : 0,
      "devpath" : ".",
      "sortmode" : 0,
      "viewmode" : 0,
      "includepackages" : 0
    },
    "autosave" : 0
  }
}
)max";
}
} // namespace sv::song::work

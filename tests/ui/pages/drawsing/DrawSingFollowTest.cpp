// Draw & sing's tick following the transport, the helper and the sung take: singing or baking by
// itself after a pause, the section's own earlier job cancelled before a resend, a take that came
// back loaded, the local re-render after its pause with the drawn track kept quiet, the guide melody
// and the end of a melody recording.

#include "ui/pages/drawsing/DrawSingTickFixture.h"

#include <chrono>
#include <thread>

namespace
{
// Gives these tests a suite name of their own. The fixture's tickAt runs one tick at a given
// millisecond, so pauses are played through by numbers without waiting, and the context records
// the calls that the page makes.
class DrawSingFollow : public svtest::DrawSingTick
{
};

// The tick at which the page first sees changed notes starts the pause, so 2000 + 2500 = 4500 is
// too early and 4501 sends.
TEST_F (DrawSingFollow, SingAsIDrawSendsTheUsersNotesOnceAfterAPauseAndNotWhenOff)
{
    open ("drawsing follow sings");
    helperReady();
    page->notes = { note (0, 60, "la", 1), note (1, 62, "lo", 2) };
    tickAt (2000);
    EXPECT_EQ (page->singButton.getButtonText(), "Sing it now");
    EXPECT_TRUE (page->singButton.isEnabled());
    tickAt (4500);
    EXPECT_TRUE (context.creates.empty()) << "2500 ms is not yet a pause";
    tickAt (4501);
    ASSERT_EQ (context.creates.size(), 1u);
    // The tag holds the section's start in seconds, its name and the token of this send. The token
    // is how the page later knows its own job and take.
    EXPECT_EQ (context.creates[0].tag, "drawn|8.000|chorus|" + page->jobToken);
    // The sent notes are marked as handled; without that every later tick after the pause would
    // send them again.
    EXPECT_EQ (page->handledKey, page->lastKey);
    tickAt (9000);
    EXPECT_EQ (context.creates.size(), 1u) << "the same notes are sent once";

    // No notification is sent, so the tick itself has to read the toggle.
    page->singAsDrawToggle.setToggleState (false, juce::dontSendNotification);
    page->notes[1].word = "li";
    tickAt (10000);
    EXPECT_EQ (page->singButton.getButtonText(), "Sing it in my voice");
    tickAt (20000);
    EXPECT_EQ (context.creates.size(), 1u) << "switched off: only the button sends";
    EXPECT_EQ (page->calls.count ("bake"), 0);
}

// Takes the button through its gates in the running page: no helper, helper ready, a job under
// way, and finally a request being sent.
TEST_F (DrawSingFollow, TheSingButtonWaitsForTheHelperAndItsRunningJob)
{
    open ("drawsing follow button");
    page->notes = { note (0, 60, "la", 1) };
    tickAt (2000);
    EXPECT_FALSE (page->singButton.isEnabled()) << "no helper";
    helperReady();
    tickAt (2100);
    EXPECT_TRUE (page->helperUp);
    EXPECT_TRUE (page->singButton.isEnabled());
    helperJob ("00aa11bb22cc", "running", {});
    tickAt (2200);
    EXPECT_FALSE (page->singButton.isEnabled());
    context.helper.jobs[0].state = "done";
    context.helper.sending = true;
    // The job and the flag were changed in place, so the counter is raised to mark the helper's
    // state as new.
    ++context.helper.counter;
    tickAt (2300);
    EXPECT_FALSE (page->singButton.isEnabled()) << "a request on its way";
}

// Notes read from the file may have been sung in an earlier run, so opening a song must not send
// anything by itself.
TEST_F (DrawSingFollow, RestoredNotesWaitForAnEdit)
{
    // The song is set up by hand because the state file has to be in place before the page is
    // built and reads it.
    song = svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("drawsing follow restored");
    song.getChildFile ("voice").deleteRecursively();
    ASSERT_TRUE (song.getChildFile ("voice").createDirectory().wasOk());
    ASSERT_TRUE (song.getChildFile ("voice/draw-sing.json")
                     .replaceWithText (R"({"chorus": {"notes": [{"b": 0, "l": 1, "p": 60, "w": "la", "id": 1}]}})"));
    openSong ("drawsing follow restored");
    context.folderOf = [this] { return p.song.songFolder(); };
    page = std::make_unique<DrawSing> (context, theme);
    page->setVisible (true);
    helperReady();
    tickAt (1000);
    ASSERT_EQ (page->notes.size(), 1u);
    EXPECT_TRUE (page->untouched);
    // Eight seconds of rest with the helper ready would send a user's own notes; here the
    // untouched flag alone holds them back.
    tickAt (9000);
    EXPECT_TRUE (context.creates.empty());

    page->selected = 0;
    page->deleteSelection(); // an edit: the notes are the user's
    // The deletion has cleared the flag. This new note only gives the next tick something to sing.
    page->notes = { note (2, 64, "lo", 2) };
    tickAt (10000);
    tickAt (12501);
    EXPECT_EQ (context.creates.size(), 1u);
}

// With a take held, the local re-render has to catch up with the notes before either action,
// because a bake writes down what that re-render sounds like.
TEST_F (DrawSingFollow, WithATakeAMoveBakesAndAWordChangeSings)
{
    open ("drawsing follow bakes");
    helperReady();
    page->notes = { note (0, 60, "la", 1), note (2, 62, "lo", 2) };
    holdTake (false);
    tickAt (2000);
    // Marks the notes as already dealt with, so that only the edits below can make something due.
    page->handledKey = page->lastKey; // the take's own notes

    page->notes[0].start = 4.0; // timing alone
    tickAt (3000);
    // 2501 ms after the edit was seen the pause is over, so the lagging rendered key is the only
    // thing left that can stop the bake.
    tickAt (5501);
    EXPECT_EQ (page->calls.count ("bake"), 0) << "the re-render has not caught up yet";
    // The test sets the key in place of the re-render's worker. The next tick may bake at once,
    // since the pause is not started again.
    page->voiced->renderedKey = page->lastKey;
    tickAt (5502);
    EXPECT_EQ (page->calls.count ("bake"), 1);
    EXPECT_TRUE (context.creates.empty());

    page->handledKey = page->lastKey; // what the bake takes over
    page->notes[1].word = "li";
    tickAt (6000);
    // A word change waits for the same key, although it ends in a singing and not in a bake.
    page->voiced->renderedKey = page->lastKey;
    tickAt (8501);
    EXPECT_EQ (page->calls.count ("bake"), 1);
    EXPECT_EQ (context.creates.size(), 1u);
}

// The page's own outdated job would only delay the new one, so it is cancelled; a job with another
// tag is left to finish.
TEST_F (DrawSingFollow, TheSectionsOwnQueuedJobIsCancelledBeforeTheResendAndAnotherJobWaits)
{
    open ("drawsing follow cancels");
    helperReady();
    page->notes = { note (0, 60, "la", 1) };
    tickAt (2000);
    tickAt (4501);
    ASSERT_EQ (context.creates.size(), 1u);
    const auto first = page->jobToken;
    // The helper now lists the first send under the tag the page gave it, which makes it the
    // page's own.
    helperJob ("00aa11bb22cc", "queued", context.creates[0].tag);

    page->notes[0].word = "lo";
    tickAt (5000);
    tickAt (7501);
    EXPECT_EQ (argsOf ("cancelVoiceJob"), juce::StringArray ("00aa11bb22cc"));
    ASSERT_EQ (context.creates.size(), 2u);
    // Each send gets a new token, so a take from the earlier job can't be taken for the answer to
    // the later one.
    EXPECT_NE (page->jobToken, first);
    // Both calls come from one tick, and their order matters: the old job has to be out of the way
    // before the new one is asked for.
    const auto calls = context.calls.lines();
    EXPECT_LT (calls.indexOf ("cancelVoiceJob (00aa11bb22cc)"), calls.indexOf ("createVoice (" + context.creates[1].tag + ")"));

    helperJob ("11bb22cc33dd", "running", "layer|0|2|strings");
    page->notes[0].word = "li";
    tickAt (8000);
    // Twelve seconds are far beyond the pause, so it is the other job alone that holds the page
    // back.
    tickAt (20000);
    EXPECT_EQ (context.creates.size(), 2u) << "someone else's job: the page waits";
    EXPECT_EQ (argsOf ("cancelVoiceJob").size(), 1);
    context.helper.jobs[0].state = "done";
    ++context.helper.counter;
    // One tick after that job is done the waiting notes go out, without a new edit or a new pause.
    tickAt (20033);
    EXPECT_EQ (context.creates.size(), 3u);
}

// A take needs two things to be loaded: its path under the page's token, and the notes that were
// sent with that token. The second tick shows that the load is not repeated.
TEST_F (DrawSingFollow, ATakeThatCameBackIsLoadedOnce)
{
    open ("drawsing follow loads");
    const juce::String token = "aaaaaaaaaaaa";
    page->jobToken = token;
    tickAt (2000);
    // As long as the token has no path it must not count as loaded, or the take would be missed
    // when it arrives.
    EXPECT_TRUE (page->loadedToken.isEmpty()) << "the collector has not added it yet";

    page->sungNotes[token] = { note (0, 60, "la", 1) };
    context.drawTakes[token] = song.getChildFile ("voice/take.wav").getFullPathName();
    tickAt (2033);
    tickAt (2066);
    EXPECT_EQ (page->loadedToken, token);
    EXPECT_EQ (page->calls.count ("loadTake"), 1);
    EXPECT_EQ (page->calls.last ("loadTake"), token + ", " + context.drawTakes[token]);

    // A take of a token whose notes the page never kept is not loaded.
    page->jobToken = "bbbbbbbbbbbb";
    context.drawTakes["bbbbbbbbbbbb"] = context.drawTakes[token];
    tickAt (2100);
    // The token still counts as dealt with, so the page doesn't look at the same take again on
    // every tick.
    EXPECT_EQ (page->loadedToken, "bbbbbbbbbbbb");
    EXPECT_EQ (page->calls.count ("loadTake"), 1);
}

// The re-render has a much shorter pause than the singing: the change is seen at 2000, 90 ms later
// is too early and 91 ms is enough.
TEST_F (DrawSingFollow, TheReRenderWaitsForItsPauseAndTheTakesAudio)
{
    open ("drawsing follow renders");
    page->notes = { note (0, 60, "la", 1) };
    holdTake (true);
    page->notes[0].pitch = 62;
    tickAt (2000);
    tickAt (2090);
    EXPECT_EQ (page->calls.count ("renderVoice"), 0);
    // A made-up key that no signature matches, so the check below can tell that the guide's key
    // was replaced.
    page->guideKey = "published";
    tickAt (2091);
    EXPECT_EQ (page->calls.count ("renderVoice"), 1);
    // One request raises the generation by one, and the key recorded with it stops the tick at
    // 3000 from asking again.
    EXPECT_EQ (page->voiced->generation.load(), 1);
    EXPECT_EQ (page->renderKey, page->lastKey);
    EXPECT_NE (page->guideKey, "published") << "the guide is built again for the new take state";
    tickAt (3000);
    EXPECT_EQ (page->calls.count ("renderVoice"), 1);

    // The render's worker reads the take: it has ended before the take is taken away.
    for (int i = 0; i < 6000 && context.backgroundJobs() > 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    page->voiced->takeAudio = nullptr; // still loading
    page->notes[0].pitch = 64;
    tickAt (4000);
    tickAt (4200);
    EXPECT_EQ (page->calls.count ("renderVoice"), 1);
    // The key moves on although nothing was rendered, so the tick doesn't retry the same notes
    // while the audio is missing.
    EXPECT_EQ (page->renderKey, page->lastKey) << "kept: the next change asks again";

    page->setVisible (false);
    // The audio is back and the notes have changed, which leaves the hidden page as the only
    // reason not to render.
    page->voiced->takeAudio = std::make_shared<juce::AudioBuffer<float>> (2, 10);
    page->notes[0].pitch = 65;
    tickAt (5000);
    tickAt (6000);
    EXPECT_EQ (page->calls.count ("renderVoice"), 1) << "not while the page is hidden";
}

// The drawn track and the re-render are the same singing, so hearing both would double the voice.
// The track is silenced while the preview exists and released when it goes.
TEST_F (DrawSingFollow, TheDrawnTrackIsQuietOnlyWhileTheReRenderPlays)
{
    open ("drawsing follow quiet");
    // Adds a track with the name the page looks for to the song's real status, without writing one
    // into the song.
    context.follow = [this]
    {
        auto s = p.song.getStatus();
        sv::song::TrackInfo drawn;
        drawn.name = "vocal (drawn, chorus)";
        s.trackInfos.push_back (drawn);
        return s;
    };
    // The added track is the last, so its index is the count minus one.
    const int drawnIndex = (int) context.status().trackInfos.size() - 1;
    page->notes = { note (0, 60, "la", 1) };
    tickAt (2000);
    EXPECT_TRUE (argsOf ("setSilencedTrack").isEmpty()) << "no take held";

    holdTake (true);
    context.songPreview = std::make_shared<juce::AudioBuffer<float>> (2, 10);
    tickAt (2033);
    tickAt (2066);
    EXPECT_EQ (argsOf ("setSilencedTrack"), juce::StringArray (juce::String (drawnIndex))) << "written on a change only";
    context.songPreview = nullptr;
    tickAt (2100);
    // -1 stands for no quiet track: the drawn one is heard again as soon as the preview is gone.
    EXPECT_EQ (context.quietTrack, -1);

    context.loopTrack = 1;
    context.quietTrack = 1; // the loop's own
    // With the preview back the page would want the drawn track quiet, but it must not take over
    // the value the loop has set.
    context.songPreview = std::make_shared<juce::AudioBuffer<float>> (2, 10);
    tickAt (2133);
    EXPECT_EQ (context.quietTrack, 1) << "a playing loop owns the quiet track";
}

// The guide plays just the notes the take can't let the user hear, and its tones are handed over
// again only when something they depend on has changed.
TEST_F (DrawSingFollow, TheGuideMelodyFollowsTheNotesNotYetSung)
{
    open ("drawsing follow guide");
    EXPECT_TRUE (context.guideTone);
    page->notes = { note (0, 60, "la", 1), note (2, 64, "lo", 2, 0.5) };
    tickAt (2000);
    ASSERT_EQ (context.guideNotes.size(), 2u);
    // The section starts at 8 s and a beat lasts 0.5 s: beat 2 is at 9.0, and half a beat less the
    // 0.02 s gap ends at 9.23.
    EXPECT_DOUBLE_EQ (context.guideNotes[1].start, 9.0);
    EXPECT_DOUBLE_EQ (context.guideNotes[1].end, 9.23);
    EXPECT_EQ (context.guideNotes[1].pitch, 64);
    const int handovers = context.guideHandovers;
    tickAt (2033);
    EXPECT_EQ (context.guideHandovers, handovers) << "rebuilt only when its signature changes";

    // The take holds the notes as they are now, so the word changed afterwards leaves one note to
    // guide.
    holdTake (false);
    page->notes[1].word = "li";
    tickAt (2066);
    ASSERT_EQ (context.guideNotes.size(), 1u) << "the note still as sung is heard in the take";
    EXPECT_EQ (context.guideNotes[0].pitch, 64);

    page->guideToneToggle.setToggleState (false, juce::dontSendNotification);
    tickAt (2100);
    EXPECT_FALSE (context.guideTone);
    page->guideToneToggle.setToggleState (true, juce::dontSendNotification);
    // The toggle is on again, so the silence that follows comes from the hidden page alone.
    page->setVisible (false);
    tickAt (2133);
    EXPECT_FALSE (context.guideTone);
}

// The page ends a recording through the same toggleRecord call that starts one, so the tick may
// call it only while recording is on.
TEST_F (DrawSingFollow, ARecordingStopsWithTheSongOrAtTheSectionsEnd)
{
    open ("drawsing follow records");
    // Set directly, without starting the song, so the first tick already finds a reason to stop.
    page->recording = true;
    tickAt (2000);
    EXPECT_EQ (page->calls.count ("toggleRecord"), 1) << "the song is not playing";
    EXPECT_FALSE (page->recording) << "the call stopped it";

    page->recording = true;
    context.playhead.playing = true;
    context.playhead.position = 15.9 * 48000.0; // the chorus ends at 8 + 16 beats × 0.5 s = 16 s
    tickAt (2033);
    EXPECT_EQ (page->calls.count ("toggleRecord"), 1);
    // The end itself counts: 16.0 s stops the recording where 15.9 s did not.
    context.playhead.position = 16.0 * 48000.0;
    tickAt (2066);
    EXPECT_EQ (page->calls.count ("toggleRecord"), 2);
    EXPECT_FALSE (context.playhead.playing) << "the stop stopped the song";

    context.playhead.playing = false;
    // The song stands still, which ended the recording above. Now none is running, and a further
    // call would start a new one.
    tickAt (2100);
    EXPECT_EQ (page->calls.count ("toggleRecord"), 2);
}
} // namespace

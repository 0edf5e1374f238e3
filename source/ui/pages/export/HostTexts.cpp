/*
 * Turns what the framework knows about the host into one Host value, and that value into the
 * wording and click behaviour of the "locators" pill. hostOf comes first; its result is what
 * locatorsTooltip and locatorsClickShowsSections take. The functions keep no state. The tooltips
 * and the click rule describe the same gesture, so they have to be changed together.
 */
#include "ui/pages/export/HostTexts.h"

namespace sv::ui
{
Host hostOf (juce::AudioProcessor::WrapperType wrapper, const juce::PluginHostType& hostType)
{
    if (wrapper == juce::AudioProcessor::wrapperType_Standalone)
        return Host::standalone;
    if (hostType.isAbletonLive())
        return Host::abletonLive;
    if (hostType.isFruityLoops())
        return Host::flStudio;
    if (hostType.isBitwigStudio())
        return Host::bitwigStudio;
    if (hostType.isReaper())
        return Host::reaper;
    if (hostType.isStudioOne())
        return Host::studioOne;
    // Both share one value and so one tooltip, which speaks of Logic alone.
    if (hostType.isLogic() || hostType.isGarageBand())
        return Host::logic;
    // A DAW that none of the tests recognises is still a valid result: it gets the general text
    // and no click list.
    return Host::other;
}

juce::String locatorsTooltip (Host host)
{
    // There is no default label, so a compiler that checks enum switches can point out a Host
    // added without a text.
    switch (host)
    {
        case Host::standalone:
            return "Your song's tempo and sections as markers, in a MIDI file. Pro Tools: File > Import > MIDI and keep its markers and "
                   "tempo. Cubase, Reaper and others: drag it in at bar 1. (Using Ableton? Load Brakkensol as a plugin there: Locators "
                   "sets everything up.)";
        case Host::abletonLive:
            return "Drag onto any track in Ableton once (Live Suite): it sets the tempo and places your song's sections as named "
                   "locators, keeps them in step when you change sections here, and 'build song tracks' brings in every track.";
        case Host::flStudio:
            return "Drag onto FL Studio (save your project first): a new project opens with your song's tempo and every section as a "
                   "time marker. Then drag your stems or MIDI in. Click to see the sections and their bars instead.";
        case Host::bitwigStudio:
            return "Your song's sections and the bar each one starts on, to add as markers (this DAW can't import them from a file). "
                   "Click to see them.";
        case Host::reaper:
            return "Your song's sections as markers inside an audio file: drag it onto a track at the start. If the markers don't "
                   "appear, select the item and run the action \"Item: Import item media cues as project markers\". The item is "
                   "silent: delete it after.";
        case Host::studioOne:
            return "Your song's tempo and sections as markers, in a MIDI file. Studio One reads the markers when the file is opened "
                   "as a new song (drag it onto the Start page); copy them from there into your song.";
        case Host::logic:
            return "Your song's sections as Logic markers: drag onto a new audio track at bar 1 and click Import when Logic asks "
                   "about markers. If it doesn't ask: select the region, then Navigate > Other > Import Marker from Audio File. The "
                   "region itself is silent: delete it after.";
        // Leaves the switch for the general text below, which is also the return value for
        // anything outside the enum.
        case Host::other:
            break;
    }
    return "Your song's tempo and sections as markers, in a MIDI file. Drag it into your DAW at bar 1 (say yes if it asks to import "
           "the tempo). Logic: if the markers don't show, use File > Import > MIDI File with this file (it's in the song's folder).";
}

bool locatorsClickShowsSections (Host host)
{
    // These two are the hosts whose tooltips say that a click shows the sections, so a change here
    // needs the matching sentence there.
    return host == Host::flStudio || host == Host::bitwigStudio;
}
} // namespace sv::ui

// The plug-in state: the parameter tree with the instance's place, sounds, theme and program as
// attributes and, with a song open, its folder, the feel settings and a "studioMix" child. The song
// itself lives in its folder; its studio mix waits until the housekeeping tick sees it open.
//
// A block is checked whole before anything changes, so a cut or foreign block leaves the instance
// exactly as it was; what it names that no longer exists, or cannot be loaded, is skipped alone.

#include "plugin/SkyvendaleProcessor.h"

#include "audio/grains/GrainSettingsJson.h"
#include "base/JsonText.h"
#include "song/files/AppFolder.h"
#include "song/model/SongFolder.h"
#include "song/work/SongRename.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>

namespace
{
constexpr const char* stateType = "Skyvendale";
constexpr int numPrograms = 30;
constexpr int maxStoredTracks = 16;
const juce::String chopsPrefix ("chops:");

// A stored number; missing, not a number or not finite gives nothing.
std::optional<double> numberIn (const juce::ValueTree& tree, const juce::Identifier& name)
{
    if (!tree.hasProperty (name))
        return std::nullopt;
    const auto& v = tree[name];
    if (v.isObject() || v.isArray() || v.isVoid() || v.isBinaryData())
        return std::nullopt;
    const double d = v.isString() ? v.toString().getDoubleValue() : (double) v;
    return std::isfinite (d) ? std::optional<double> (d) : std::nullopt;
}

float numberOr (const juce::ValueTree& tree, const juce::Identifier& name, float fallback)
{
    const auto d = numberIn (tree, name);
    constexpr double biggest = std::numeric_limits<float>::max();
    return d.has_value() ? (float) juce::jlimit (-biggest, biggest, *d) : fallback;
}

int integerOr (const juce::ValueTree& tree, const juce::Identifier& name, int fallback)
{
    const auto d = numberIn (tree, name);
    return d.has_value() ? (int) juce::jlimit (-1.0e9, 1.0e9, *d) : fallback;
}

bool switchOr (const juce::ValueTree& tree, const juce::Identifier& name, bool fallback)
{
    return tree.hasProperty (name) ? (bool) tree[name] : fallback;
}

/** The absolute file a stored text names, when it exists as a file. */
std::optional<juce::File> existingFile (const juce::String& path)
{
    if (path.isEmpty() || !juce::File::isAbsolutePath (path))
        return std::nullopt;
    const juce::File file (path);
    return file.existsAsFile() ? std::optional<juce::File> (file) : std::nullopt;
}

juce::String oneLineJson (const juce::var& value)
{
    return juce::JSON::toString (value, true);
}

bool finiteEverywhere (const juce::var& v)
{
    if (v.isDouble())
        return std::isfinite ((double) v);
    if (auto* list = v.getArray())
        return std::all_of (list->begin(), list->end(), [] (const juce::var& item) { return finiteEverywhere (item); });
    return true;
}

// Grain settings keys holding a non-finite number count as missing: the settings' defaults fill them.
juce::var withoutNonFinite (const juce::var& parsed)
{
    auto* object = parsed.getDynamicObject();
    if (object == nullptr)
        return parsed;
    auto* kept = new juce::DynamicObject();
    for (const auto& property : object->getProperties())
        if (finiteEverywhere (property.value))
            kept->setProperty (property.name, property.value);
    return juce::var (kept);
}

// A state nests three levels (root, studio mix, track); the framework's parser and the tree
// recurse once a level, so a block far deeper or larger than any state is refused unread.
constexpr int maxStateDepth = 8;
constexpr int maxStateBytes = 4 * 1024 * 1024;

/** True when no element of the text lies deeper than the limit. A flat scan: comments, CDATA,
    declarations and quoted attribute values are skipped; a document type is refused, as a state
    never has one. */
bool shallowEnough (const char* text, int bytes)
{
    const auto* end = text + bytes;
    auto skipPast = [end] (const char* from, std::string_view marker)
    {
        const auto* at = std::search (from, end, marker.begin(), marker.end());
        return at == end ? end : at + marker.size();
    };
    int depth = 0;
    for (const auto* c = text; c < end; ++c)
    {
        if (*c != '<')
            continue;
        const std::string_view rest (c, (size_t) (end - c));
        if (rest.starts_with ("<!--"))
            c = skipPast (c + 4, "-->") - 1;
        else if (rest.starts_with ("<![CDATA["))
            c = skipPast (c + 9, "]]>") - 1;
        else if (rest.starts_with ("<!"))
            return false;
        else if (rest.starts_with ("<?"))
            c = skipPast (c + 2, "?>") - 1;
        else if (rest.starts_with ("</"))
        {
            --depth;
            c = skipPast (c + 2, ">") - 1;
        }
        else
        {
            // An opening tag: to its '>' outside quotes; "/>" closes it at once.
            char quote = 0;
            const char* close = c + 1;
            for (; close < end; ++close)
            {
                if (quote != 0)
                    quote = *close == quote ? 0 : quote;
                else if (*close == '"' || *close == '\'')
                    quote = *close;
                else if (*close == '>')
                    break;
            }
            if (close == end || close[-1] != '/')
                if (++depth > maxStateDepth)
                    return false;
            c = close == end ? end - 1 : close;
        }
    }
    return true;
}

/** The XML of a state block when the block is whole: at least 9 bytes, the magic, a length above 0
    (the bytes present when it claims more), valid UTF-8 and one complete document of elements alone.
    The framework's parser forgives a document cut short, so the end is checked here. */
std::unique_ptr<juce::XmlElement> wholeXml (const void* data, int size)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    if (data == nullptr || size < 9 || size > maxStateBytes || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return nullptr;
    const auto* start = static_cast<const char*> (data) + 8;
    auto bytes = std::min (size - 8, length);
    while (bytes > 0 && start[bytes - 1] == 0)
        --bytes;
    if (bytes == 0 || !juce::CharPointer_UTF8::isValidString (start, bytes) || !shallowEnough (start, bytes))
        return nullptr;
    const juce::String text (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + bytes));

    auto xml = juce::XmlDocument (text).getDocumentElement();
    if (xml == nullptr || !xml->hasTagName (stateType))
        return nullptr;
    const auto end = text.trimEnd();
    const bool closed = end.endsWith ("</" + juce::String (stateType) + ">") || (xml->getNumChildElements() == 0 && end.endsWith ("/>"));
    if (!closed)
        return nullptr;

    // A state holds elements only; text inside is damage.
    std::function<bool (const juce::XmlElement&)> elementsOnly = [&] (const juce::XmlElement& e)
    {
        for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
            if (child->isTextElement() || !elementsOnly (*child))
                return false;
        return true;
    };
    return elementsOnly (*xml) ? std::move (xml) : nullptr;
}

/** Runs one restore step; a loader's failure stops that step alone. */
template <typename Step> void step (Step&& run)
{
    try
    {
        run();
    }
    catch (...)
    {
    }
}
} // namespace

//==================================================================================================
// Saving

void SkyvendaleProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState(); // flushes every parameter into the tree under its lock

    const auto place = sky.place();
    state.setProperty ("city", place.city, nullptr);
    state.setProperty ("country", place.country, nullptr);
    state.setProperty ("lat", place.latitude, nullptr);
    state.setProperty ("lon", place.longitude, nullptr);

    state.setProperty ("samplePath", sounds.userSample().path, nullptr);
    juce::String samplerPath;
    {
        const auto sampler = sounds.samplerStatus();
        if (sampler.on && !sampler.files.isEmpty())
            samplerPath = sampler.files[0];
    }
    state.setProperty ("samplerPath", samplerPath, nullptr);
    state.setProperty ("theme", theme.load(), nullptr);
    state.setProperty ("preset", currentProgram.load(), nullptr);
    state.setProperty ("grainPath", sounds.grainSoundPath(), nullptr);
    state.setProperty ("grainSettings", oneLineJson (sv::grains::toVar (sounds.grainSettings())), nullptr);

    const auto status = song.getStatus();
    if (status.songOpen)
    {
        state.setProperty ("songFolder", song.songFolder().getFullPathName(), nullptr);
        state.setProperty ("pump", (double) player.pump.load(), nullptr);
        state.setProperty ("feelBright", (double) player.feelBright.load(), nullptr);
        state.setProperty ("feelSparse", (double) player.feelSparse.load(), nullptr);
        state.setProperty ("feelPunch", (double) player.feelPunch.load(), nullptr);
        state.setProperty ("autoMix", player.autoMix.load(), nullptr);

        juce::ValueTree mix ("studioMix");
        const int rows = std::min ((int) status.trackInfos.size(), maxStoredTracks);
        for (int j = 0; j < rows; ++j)
        {
            const auto& m = player.mixes[(size_t) j];
            juce::ValueTree track ("track");
            track.setProperty ("gain", (double) m.gain.load(), nullptr);
            track.setProperty ("pan", (double) m.pan.load(), nullptr);
            track.setProperty ("tone", (double) m.tone.load(), nullptr);
            track.setProperty ("mute", m.mute.load(), nullptr);
            track.setProperty ("solo", m.solo.load(), nullptr);
            track.setProperty ("space", (double) m.space.load(), nullptr);
            track.setProperty ("echo", (double) m.echo.load(), nullptr);
            track.setProperty ("warmth", (double) m.warmth.load(), nullptr);
            track.setProperty ("nostalgia", (double) m.nostalgia.load(), nullptr);
            track.setProperty ("chorus", (double) m.chorus.load(), nullptr);
            track.setProperty ("printFx", m.printFx.load(), nullptr);
            track.setProperty ("dragDry", m.dragDry.load(), nullptr);
            track.setProperty ("fxBypass", m.fxBypass.load(), nullptr);
            mix.appendChild (track, nullptr);
        }
        mix.setProperty ("masterGain", (double) mastering.bus().gain.load(), nullptr);
        mix.setProperty ("masterPan", (double) mastering.bus().pan.load(), nullptr);
        mix.setProperty ("masterBypass", mastering.chainBypassed(), nullptr);
        mix.setProperty ("masterChain", oneLineJson (sv::plugin::Mastering::chainToVar (mastering.chain())), nullptr);

        state.removeChild (state.getChildWithName ("studioMix"), nullptr);
        state.appendChild (mix, nullptr);
    }

    if (!state.isValid())
        return;
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

//==================================================================================================
// Restoring

void SkyvendaleProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::ValueTree tree;
    try
    {
        // At least 9 bytes, the magic, a length above 0 and a whole XML document with our root;
        // anything else changes nothing, not even the mirror.
        const auto xml = wholeXml (data, sizeInBytes);
        if (xml == nullptr)
            return;
        tree = juce::ValueTree::fromXml (*xml);
        if (!tree.isValid())
            return;

        // A parameter whose stored value is missing or not a finite number keeps its value.
        for (auto child : tree)
        {
            if (!child.hasType ("PARAM"))
                continue;
            auto* parameter = parameters.getParameter (child["id"].toString());
            if (parameter != nullptr && !numberIn (child, "value").has_value())
                child.setProperty ("value", parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        }
    }
    catch (...)
    {
        return;
    }

    automation.rearm();
    step ([&] { parameters.replaceState (tree); });

    // What the tree holds for each parameter, put back after the loaders (a sample load resets the
    // sample window and tune and chooses "Your Sample").
    std::vector<float> restored;
    for (auto* parameter : getParameters())
        restored.push_back (parameter->getValue());

    step (
        [&]
        {
            theme = integerOr (tree, "theme", 0);
            currentProgram = juce::jlimit (0, numPrograms - 1, integerOr (tree, "preset", 0)); // stored, not applied
        });

    step (
        [&]
        {
            const auto lat = numberIn (tree, "lat"), lon = numberIn (tree, "lon");
            const bool coordinatesValid = (!lat || std::abs (*lat) <= 90.0) && (!lon || std::abs (*lon) <= 180.0);
            auto text = [&tree] (const char* name) -> std::optional<juce::String>
            {
                if (!tree.hasProperty (name))
                    return std::nullopt;
                return tree[name].toString();
            };
            sky.restorePlace (coordinatesValid, text ("city"), text ("country"), lat, lon);
        });

    step (
        [&]
        {
            const auto text = tree["grainSettings"].toString();
            if (text.isEmpty())
                return;
            sounds.grainSettings() = sv::grains::fromVar (withoutNonFinite (sv::parseJson (text)));
            sounds.grainSynth().setSettings (sounds.grainSettings());
        });

    step (
        [&]
        {
            if (const auto file = existingFile (tree["grainPath"].toString()))
                sounds.loadGrainSound (*file);
        });

    step (
        [&]
        {
            const auto text = tree["samplerPath"].toString();
            if (text.startsWith (chopsPrefix))
            {
                if (const auto file = existingFile (text.substring (chopsPrefix.length())))
                    sounds.loadVocalChops (*file);
            }
            else if (const auto file = existingFile (text))
            {
                sounds.loadSamplerInstrument (*file);
            }
        });

    step (
        [&]
        {
            const auto text = tree["songFolder"].toString();
            if (!juce::File::isAbsolutePath (text))
                return;
            const auto folder = sv::song::followRenames (sv::song::appFolder(), juce::File (text));
            if (!folder.getChildFile (sv::song::file::songFileName).existsAsFile())
                return;
            housekeeping.keepStudioMix (tree.getChildWithName ("studioMix").createCopy(), folder.getFullPathName());
            song.submitOpen (folder); // nothing when that song is already open
            player.pump = numberOr (tree, "pump", 0.0f);
            player.feelBright = numberOr (tree, "feelBright", 0.0f);
            player.feelSparse = numberOr (tree, "feelSparse", 0.0f);
            player.feelPunch = numberOr (tree, "feelPunch", 0.0f);
            player.autoMix = switchOr (tree, "autoMix", true);
        });

    step (
        [&]
        {
            if (const auto file = existingFile (tree["samplePath"].toString()))
                sounds.loadSample (*file);
        });

    step (
        [&]
        {
            const auto& all = getParameters();
            for (int i = 0; i < all.size() && i < (int) restored.size(); ++i)
                if (all[i]->getValue() != restored[(size_t) i])
                    all[i]->setValueNotifyingHost (restored[(size_t) i]);
        });
}

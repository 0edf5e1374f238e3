#include "Svtool.h"

#include "base/JsonText.h"
#include "song/files/AppFolder.h"

namespace svtool
{
namespace
{
    /** A command-line value: JSON when the text is one JSON value (1.25, true, [1,2], "x"), else the text. */
    juce::var valueOf (const juce::String& text)
    {
        juce::var parsed;
        if (sv::parseJson ("[" + text + "]", parsed).wasOk())
            if (auto* a = parsed.getArray(); a != nullptr && a->size() == 1)
                return a->getFirst();
        return text;
    }

    juce::var get (const Args& args)
    {
        auto key = args.at (0);
        auto value = sv::song::setting (key, {});
        return object ({ { "key", key }, { "value", value }, { "set", !value.isVoid() } });
    }

    juce::var set (const Args& args)
    {
        auto key = args.at (0);
        auto value = valueOf (args.at (1));
        sv::song::setSetting (key, value);
        // the core does not report a failed write; read it back so the tool can
        if (juce::JSON::toString (sv::song::setting (key, {}), true) != juce::JSON::toString (value, true))
            throw Failure (("couldn't write settings.json in " + sv::song::appFolder().getFullPathName()).toStdString());
        return object (
            { { "key", key }, { "value", value }, { "file", sv::song::appFolder().getChildFile ("settings.json").getFullPathName() } });
    }

    const Registration settings ({
        { "setting get", "KEY", "print one setting from settings.json in the app folder", get },
        { "setting set", "KEY VALUE", "store one setting; VALUE is read as JSON when it is JSON, else as text", set },
    });
} // namespace
} // namespace svtool

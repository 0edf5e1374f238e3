/*
 * Builds the surroundings the processor tests run in and takes them down afterwards. A static
 * initialiser registers the environment with GoogleTest, which calls SetUp() before the first test
 * and TearDown() after the last. SetUp() makes the folders and sets the variables before it starts
 * JUCE and waits for the sound library, so both begin with the redirected paths. The helpers after
 * it are for single tests.
 */
#include "PluginTestEnvironment.h"

#include "audio/engine/SoundBank.h"
#include "song/files/AppFolder.h"

namespace svtest
{
namespace
{
    // Made on first use, so it does not depend on the order in which static objects are
    // initialised.
    juce::File& folder()
    {
        static juce::File f;
        return f;
    }

    class Environment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            folder() = juce::File::createTempFile ("sv-plugin-tests");
            folder().createDirectory();
            const auto home = folder().getChildFile ("home");
            const auto app = folder().getChildFile ("app");
            home.createDirectory();
            app.createDirectory();
            setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
            setenv ("SV_APP_FOLDER", app.getFullPathName().toRawUTF8(), 1);
            // Nothing here reaches the network: the weather client asks a closed local port.
            setenv ("SV_WEATHER_SEARCH_BASE", "http://127.0.0.1:9", 1);
            setenv ("SV_WEATHER_BASE", "http://127.0.0.1:9", 1);
            sv::update::setFeed (closedUpdateFeed()); // and so does every editor's release check
            unsetenv ("SV_DEMO_SCRIPT");
            unsetenv ("SV_LOAD_SAMPLE");
            unsetenv ("SV_DAW_BPM");
            unsetenv ("SV_SONG_REF");
            gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
            sv::sources::waitForLibrary(); // the processors' blocks play the built-in sounds from the first
        }

        void TearDown() override
        {
            // Messages still waiting run while JUCE is up; the folder goes last, after everything
            // that may use it.
            sv::plugin::HeadlessHost::pumpMessages (10);
            gui.reset();
            folder().deleteRecursively();
        }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    };

    // GoogleTest owns the environment and deletes it, so nothing here may.
    [[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment (new Environment());
} // namespace

sv::update::Feed closedUpdateFeed()
{
    sv::update::Feed feed;
    feed.address = "http://127.0.0.1:9/releases/latest";
    return feed;
}

juce::File pluginTestFolder()
{
    return folder();
}

ScopedEnv::ScopedEnv (const char* n, const char* value) : name (n)
{
    if (auto* v = std::getenv (n))
    {
        had = true;
        // Copied, because the setenv() below may invalidate the pointer getenv() returned.
        old = v;
    }
    if (value != nullptr)
        setenv (n, value, 1);
    else
        unsetenv (n);
}

ScopedEnv::~ScopedEnv()
{
    if (had)
        setenv (name.c_str(), old.c_str(), 1);
    else
        unsetenv (name.c_str());
}

void skipTheTour()
{
    auto settings = sv::song::appFolder().getChildFile ("settings.json");
    settings.getParentDirectory().createDirectory();
    settings.replaceWithText ("{\"tourDone\": true}");
}
} // namespace svtest

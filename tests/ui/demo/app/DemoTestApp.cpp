// A small application whose window holds the demo test tree and starts the scripted demo the way the
// editor's window does (SV_DEMO_SCRIPT, 2.5 s after the window is built). The UI check runs it first.

#include "../xvfb/DemoTestTree.h"

#include "ui/demo/DemoStart.h"

namespace
{
class DemoTestWindow : public juce::DocumentWindow
{
public:
    DemoTestWindow() : juce::DocumentWindow ("Demo test", juce::Colours::black, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (false);
        setContentNonOwned (&tree, true);
        setTopLeftPosition (0, 0);
        setVisible (true);
        sv::demo::scheduleDemo (tree, director);
    }

    ~DemoTestWindow() override
    {
        director.reset();
        clearContentComponent();
    }

    void closeButtonPressed() override { juce::JUCEApplicationBase::quit(); }

private:
    svtest::DemoTestTree tree;
    std::unique_ptr<sv::demo::Director> director;
};

class DemoTestApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "sv_demo_test_app"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override { window = std::make_unique<DemoTestWindow>(); }
    void shutdown() override { window.reset(); }
    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted (const juce::String&) override {}

private:
    std::unique_ptr<DemoTestWindow> window;
};

juce::JUCEApplicationBase* createApplication()
{
    return new DemoTestApp();
}
} // namespace

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}

#pragma once

// The pages' world: the processor's harness for its parameters and song job, a fake context that
// follows the job's status and sends queued edits on to it, a theme pointer the pages follow, and a
// small song opened in the processor's own song job.

#include "plugin/PluginSong.h"
#include "plugin/PluginTestEnvironment.h"
#include "ui/pages/common/FakePageContext.h"

#include "ui/EditorGridTransport.h"
#include "ui/look/Theme.h"

namespace svtest
{
class PageTest : public ::testing::Test
{
protected:
    sv::plugin::HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    FakePageContext context{ p.parameters };
    const sv::ui::Theme* theme = sv::ui::theme (2);
    sv::ui::EditorGridTransport grids{ p };

    void SetUp() override
    {
        p.theme = 2;
        context.follow = [this] { return p.song.getStatus(); };
        context.onEdit = [this] (int track, sv::song::EditOp op) { p.song.editTrack (track, op); };
        context.part = [this] (int track) { return p.song.partView (track); };
        context.onNotes = [this] (int track, std::vector<sv::song::Note> notes) { p.song.setNotes (track, std::move (notes)); };
        context.transport = &grids;
        context.kindOf = [this] (int track) { return p.song.partKind (track); };
        context.onRearrange = [this] (std::vector<sv::song::arrange::Item> order) { p.song.rearrange (std::move (order)); };
        context.onSectionChange = [this] (int section, sv::song::job::VaryKind kind) { p.song.changeSection (section, kind); };
    }

    /** A poll tick over the context's status. */
    sv::ui::Tick tick() const { return { context.status(), juce::Time::getMillisecondCounter() }; }

    /** The arguments of every call of name the context recorded, oldest first. */
    juce::StringArray argsOf (const juce::String& name) const
    {
        juce::StringArray args;
        for (const auto& call : context.calls.all())
            if (call.name == name)
                args.add (call.args);
        return args;
    }

    /** Keys, a vocal, drums and "vocal chops" over "verse 1", "chorus", "verse 2", in D minor. */
    void openSong (const char* name)
    {
        auto s =
            makePluginSong (pluginTestFolder().getChildFile ("pages").getChildFile (name),
                            { { "Keys" }, { "vocal (lead)", 2 }, { "Drums", 4, false, sv::song::PartKind::drums }, { "vocal chops", 2 } },
                            { { "verse 1", 0, 4, 0.5f }, { "chorus", 4, 4, 0.9f }, { "verse 2", 8, 4, 0.5f } });
        s.song.key = 2;
        s.song.minor = true;
        s.infos[1].vocal = true;
        openIn (p, s);
    }
};
} // namespace svtest

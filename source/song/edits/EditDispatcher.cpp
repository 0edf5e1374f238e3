#include "song/edits/EditDispatcher.h"

#include "song/files/StemFile.h"
#include "song/job/SessionFile.h"

namespace sv::song::inline edits
{
void EditDispatcher::setInPlace (EditOp op, InPlace change)
{
    inPlace[op] = std::move (change);
}

void EditDispatcher::setOperation (EditOp op, Operation operation)
{
    operations[op] = std::move (operation);
}

bool EditDispatcher::isInPlace (EditOp op)
{
    switch (op)
    {
        case EditOp::addInstrument:
        case EditOp::flipSample:
        case EditOp::createLayer:
        case EditOp::resound:
        case EditOp::addHook:
        case EditOp::addVocalChops:
        case EditOp::trackFromTake:
        case EditOp::arrangement:
        case EditOp::add808:
        case EditOp::slice:
        case EditOp::addTunedVocal:
        case EditOp::deleteTrack:
        case EditOp::sectionChange:
        case EditOp::tempoChange:
        case EditOp::addTrack:
        case EditOp::rateUp:
        case EditOp::rateDown:
        case EditOp::keyChange:
        case EditOp::writeRestAgain:
        case EditOp::duplicate:
        case EditOp::addMidiTrack:
            return false;
        default:
            return true;
    }
}

void EditDispatcher::apply (EditContext& context, const QueuedEdit& edit) const
{
    if (!isInPlace (edit.op))
    {
        if (auto found = operations.find (edit.op); found != operations.end() && found->second)
            found->second (context, edit);
        return;
    }

    Song copy;
    {
        bool inRange = false;
        context.withLock (
            [&] (EditArgs&, Status&)
            {
                copy = context.openSongCopy();
                inRange = edit.track >= 0 && edit.track < (int) copy.parts.size();
            });
        if (!inRange)
            return;
    }

    // Only a re-render as it stands (25, and codes past the table) needs no change of its own;
    // an operation whose change isn't installed does nothing at all.
    const Song taken = copy;
    const bool rendersAsItStands = edit.op == EditOp::change || edit.op == EditOp::undo || (int) edit.op >= job::numEditOps;
    if (!rendersAsItStands)
    {
        auto found = inPlace.find (edit.op);
        if (found == inPlace.end() || !found->second || !found->second (context, copy, edit.track))
            return;
        if (edit.track >= (int) copy.parts.size())
            return;
    }
    renderAndPublish (context, std::move (copy), edit.track, edit.op, &taken);
}

namespace
{
    /** The direct setters (names, groups, colours, locks, split points) change the open song at once, also
        while a track renders from a copy taken before: what they changed since then stays in the copy. */
    void keepDirectChanges (Song& copy, const Song& taken, const Song& open)
    {
        if (copy.parts.size() != open.parts.size() || taken.parts.size() != open.parts.size())
            return;
        for (size_t i = 0; i < copy.parts.size(); ++i)
        {
            auto& part = copy.parts[i];
            const auto &before = taken.parts[i], &now = open.parts[i];
            if (now.name != before.name)
                part.name = now.name;
            if (now.group != before.group)
                part.group = now.group;
            if (now.colour != before.colour)
                part.colour = now.colour;
            if (now.locked != before.locked)
                part.locked = now.locked;
            if (now.splits != before.splits)
                part.splits = now.splits;
        }
    }
} // namespace

bool EditDispatcher::renderAndPublish (EditContext& context, Song copy, int track, EditOp op, const Song* taken)
{
    if (track < 0 || track >= (int) copy.parts.size())
        return false;

    const auto session = context.session();
    const auto& part = copy.parts[(size_t) track];
    juce::AudioBuffer<float> audio;
    // An empty render (a song without a tempo) has nothing to write.
    if (!context.renderPart (copy, part, session.render, audio) || audio.getNumSamples() == 0)
        return false;

    const auto folder = context.songFolder();
    if (folder == juce::File())
        return false;
    // The number is taken even when the write then fails: a half-written name is never reused.
    // A name already on disk (a counter rebuilt short, files copied in) takes the next number.
    const auto stems = folder.getChildFile (job::stemsFolderName);
    const auto name = juce::String (juce::CharPointer_UTF8 (part.name.c_str()));
    auto stem = stems.getChildFile (job::stemFileName (track, name, "edit", context.nextEditNumber()));
    while (stem.exists())
        stem = stems.getChildFile (job::stemFileName (track, name, "edit", context.nextEditNumber()));
    if (!context.writeEditStem (stem, audio, session.render.sampleRate))
        return false;

    context.withLock (
        [&] (EditArgs&, Status& status)
        {
            if (taken != nullptr)
                keepDirectChanges (copy, *taken, context.openSongCopy());
            auto infos = status.trackInfos;
            if ((int) infos.size() < (int) copy.parts.size())
                infos.resize (copy.parts.size());
            infos[(size_t) track] = context.describeTrack (copy.parts[(size_t) track], stem, copy);
            if ((size_t) track < status.rendered.stems.size())
                status.rendered.stems[(size_t) track] = stem;
            if (op == EditOp::notes && status.rendered.midi != juce::File())
                context.writeMidi (copy, status.rendered.midi);
            context.publish (std::move (copy), std::move (infos));
        });
    return true;
}
} // namespace sv::song::edits

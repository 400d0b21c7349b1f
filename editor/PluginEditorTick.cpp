// The editor's frame clock and display tick: it polls the processor (the editor has no
// parameter listeners) and drives every animation of the face.

#include "editor/EngineTab.h"
#include "editor/PluginEditor.h"
#include "editor/face/Accent.h"
#include "editor/EngineColumn.h"
#include "processor/PluginProcessor.h"

bool TolvaneDelayAudioProcessorEditor::isLive()
{
    const bool live = seen.isSeen();
    if (!live && ticksRun > 0)
        unseenSinceTick = true;
    return live;
}

void TolvaneDelayAudioProcessorEditor::onVBlank (double t)
{
    // A face nobody can see does no work: a host may keep a closed editor's window alive (and its
    // display callbacks coming) with the window itself hidden.
    if (!isLive())
        return;
    // Stamped on every callback, throttled or not: the watchdog only steps in when they stop.
    watchdog.lastExternalFrame = t;
    if (lastFrameTime >= 0.0 && t - lastFrameTime < frameInterval)
        return;
    lastFrameTime = t;
    const float dt = lastTickTime >= 0.0 ? (float) juce::jlimit (0.0, 100.0, (t - lastTickTime) * 1000.0) : 16.666666f;
    lastTickTime = t;
    tick (dt);
}

void TolvaneDelayAudioProcessorEditor::onWatchdogFrame (float dtMs)
{
    tick (dtMs);
}

void TolvaneDelayAudioProcessorEditor::introStep()
{
    float level = 1.0f;
    if (intro.state == 1)
        level = 0.0f;
    else if (intro.state == 2)
    {
        const float total = intro.total();
        const float a = 0.3f * total;
        const float x = (intro.elapsedMs - a) / std::max (total - a, 1.0f);
        level = juce::jlimit (0.0f, 1.0f, tovik2::glass::ColourFade::ease (x));
    }
    stage.setLightLevel (level);
}

void TolvaneDelayAudioProcessorEditor::tick (float dtMs)
{
    if (!isLive())
        return;
    ++ticksRun;
    // What changed while nobody could see it is shown as it stands, not eased in from the old
    // picture.
    if (std::exchange (unseenSinceTick, false))
        stage.catchUp();

    if (intro.state != 0)
    {
        if (intro.state == 1)
            intro.state = 2;
        else
            intro.elapsedMs += std::max (dtMs, 0.0f);
        if (intro.elapsedMs >= intro.total())
            intro.state = 0;
        introStep();
    }

    if (accentFade.isFading())
    {
        accentFade.advance (dtMs);
        setAccent (accentFade.current());
    }

    juce::Component::SafePointer<TolvaneDelayAudioProcessorEditor> self (this);
    stage.tick (dtMs);

    for (auto& owned : columns)
    {
        juce::Component::SafePointer<EngineColumn> column (owned.get());
        if (column != nullptr)
            column->depthRail->glide();
        if (column != nullptr)
            column->timeBlock.refresh();
        // The column's colours only move while its fade runs: restyling it on every tick would
        // repaint all of it every frame.
        if (column != nullptr && column->updateControls() && column->accentFade.isFading())
        {
            column->accentFade.advance (dtMs);
            column->setAccent (column->accentFade.current());
        }
        if (self == nullptr)
            return;
    }

    watchCharacters();

    if (header != nullptr)
    {
        const size_t slot = processor.slotIsB.load() ? 1 : 0;
        const auto& lit = header->litKeys;
        if (lit.size() > 1 && (!lit[slot] || lit[1 - slot]))
            header->setLitKey ((int) slot);
    }

    if (++slowPollCounter >= 20)
    {
        slowPollCounter = 0;
        slowPoll();
    }
}

void TolvaneDelayAudioProcessorEditor::watchCharacters()
{
    bool changed = false, firstSighting = false;
    for (size_t lane = 0; lane < 2; ++lane)
    {
        if (characterValues[lane] == nullptr || columns[lane] == nullptr)
            continue;
        const int c = tvn::face::characterIndex (characterValues[lane]->load());
        if (c == lastCharacter[lane])
            continue;
        const bool first = lastCharacter[lane] < 0;
        lastCharacter[lane] = c;
        const auto colour = tvn::face::characterAccent (c);
        auto& column = *columns[lane];
        column.accentTarget = colour;
        if (!first && column.isShowing())
            column.accentFade.fadeTo (colour, 280.0f);
        else
            column.accentFade.set (colour);
        column.setAccent (column.accentFade.current());
        tabs[lane]->engineSummary();
        tabs[lane]->repaint();
        changed = true;
        firstSighting = firstSighting || first;
    }
    if (changed)
        updateAccent (!firstSighting);
}

void TolvaneDelayAudioProcessorEditor::slowPoll()
{
    if (header != nullptr)
        header->setUndoRedoEnabled (processor.undoGuard.canUndo(), processor.undoGuard.canRedo());
    for (auto& tab : tabs)
        tab->engineSummary();

    if (processor.stateLoadedCount.load() != seenStateLoads)
    {
        shownProgram = processor.getCurrentProgram();
        syncPresetState();
    }

    const int program = processor.getCurrentProgram();
    const int changes = processor.programChangeCount.load();
    if (program != shownProgram || changes != seenProgramChanges)
    {
        // A program change from the host: whatever was being typed belongs to the old settings.
        if (!closeOpenEntries())
            return;
        shownProgram = program;
        seenProgramChanges = changes;
        userPresetMenu.clearCurrentName();
        presetBox.setSelectedId (program + 1, juce::dontSendNotification);
    }
    if (header != nullptr)
        header->setPresetName (presetBox.getText());
}

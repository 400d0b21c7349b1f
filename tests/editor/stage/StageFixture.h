#pragma once

#include "editor/stage/EchoStageDisplay.h"
#include "processor/PluginProcessor.h"
#include "tests/support/GestureLog.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pendrel::test
{
/** Whether the processor's parameter tree holds every parameter's value, which
    it takes (and records for undo) on a timer of its own. */
inline bool treeHoldsEveryValue (TolvaneDelayAudioProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto tree = processor.parameters.state.getChildWithProperty ("id", ranged->paramID);

        if (std::abs ((float) tree.getProperty ("value") - ranged->convertFrom0to1 (ranged->getValue())) > 1e-3f)
            return false;
    }
    return true;
}

/**
    A real processor and an echo stage on it at the editor's design size (1206 x 402, UI
    scale 1), off screen. Meters are written by hand, parameters through the host calls, and
    the tick is driven one frame at a time.
*/
class StageFixture : public ::testing::Test
{
public:
    StageFixture()
    {
        stage->setSize (1206, 402);
        processor.undoManager.clearUndoHistory();
    }

    EngineRouter::Meters& meters() { return processor.router.meters; }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    /** A parameter's value in its own units. */
    float valueOf (const juce::String& id)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValue());
    }

    /** Sets a parameter in its own units, as a host would. */
    void set (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    void ticks (int count, float dtMs = 16.0f)
    {
        for (int i = 0; i < count; ++i)
            stage->tick (dtMs);
    }

    /** Enough frames for every eased value to arrive. */
    void settle() { ticks (400); }

    juce::Point<float> headOf (int lane) const { return {stage->lane (lane).headX, stage->lane (lane).headY}; }

    /** A point on a lane's line, right of both trains' heads and clear of their nodes. */
    juce::Point<float> lineOf (int lane) const
    {
        return {stage->getPlotArea().getRight() - 20.0f, stage->depthToY (stage->lane (lane).shownDepth)};
    }

    /** The parameter tree records changes for undo on its own timer: waits until it has them all. */
    void waitForTheTree()
    {
        ASSERT_TRUE (pumpUntil ([this] { return treeHoldsEveryValue (processor); }));
    }

    /** The undo steps recorded, by name, newest first, undoing them all. */
    std::vector<std::string> undoAll()
    {
        waitForTheTree();
        std::vector<std::string> names;

        while (processor.undoManager.canUndo())
        {
            names.push_back (processor.undoManager.getUndoDescription().toStdString());
            processor.undoManager.undo();
        }

        return names;
    }

    TempHome home;
    TolvaneDelayAudioProcessor processor;
    std::unique_ptr<EchoStageDisplay> stage = std::make_unique<EchoStageDisplay> (processor);
    std::unique_ptr<MouseEvents> mouse = std::make_unique<MouseEvents> (*stage);

    /** A fresh stage at the design size, with events made for it. */
    void remakeStage()
    {
        stage = std::make_unique<EchoStageDisplay> (processor);
        mouse = std::make_unique<MouseEvents> (*stage);
        stage->setSize (1206, 402);
    }
};
} // namespace pendrel::test

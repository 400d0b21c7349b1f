#pragma once

#include "editor/EngineTab.h"
#include "editor/PluginEditor.h"
#include "editor/EngineColumn.h"
#include "processor/PluginProcessor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace pendrel::test
{
/** A processor and its editor in a home of their own. The editor goes before the processor and
    both before the home, so no process-wide service keeps a file of a removed folder. */
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override { editor = std::make_unique<TolvaneDelayAudioProcessorEditor> (processor); }

    void TearDown() override
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        editor.reset();
    }

    /** Puts the editor on a borderless window so that it counts as showing. */
    void showOnDesktop()
    {
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (editor->isShowing());
    }

    void setRaw (const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void ticks (int count, float dtMs = 16.0f)
    {
        for (int i = 0; i < count; ++i)
            editor->tick (dtMs);
    }

    TempHome home;
    TolvaneDelayAudioProcessor processor;
    std::unique_ptr<TolvaneDelayAudioProcessorEditor> editor;
};
} // namespace pendrel::test

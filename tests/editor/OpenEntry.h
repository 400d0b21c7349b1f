#pragma once

#include "editor/PluginEditor.h"
#include "tests/support/MouseEvents.h"

#include <gtest/gtest.h>

namespace pendrel::test
{
/** Opens an interaction the editor's closeOpenEntries must end: a wheel gesture on the echo
    stage's lane A (its head node, once the stage has eased into place). The gesture stays open
    while no messages run, so whether it is still open tells whether entries were closed. */
inline void openStageEntry (TolvaneDelayAudioProcessorEditor& editor)
{
    auto& stage = editor.stage;
    for (int i = 0; i < 400; ++i)
        stage.tick (16.0f);
    MouseEvents mouse (stage);
    const juce::Point<float> head{stage.lane (0).headX, stage.lane (0).headY};
    stage.mouseWheelMove (mouse.at (head, {}), wheelNotch (1));
    ASSERT_TRUE (stage.isWheelGestureOpen());
}
} // namespace pendrel::test

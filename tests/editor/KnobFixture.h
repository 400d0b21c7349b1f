#pragma once

#include "editor/face/PrecisionKnob.h"
#include "editor/face/ValueText.h"
#include "processor/PluginProcessor.h"
#include "tests/support/GestureLog.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace pendrel::test
{
/** The editor's feel for its percentage knobs: linear steps of 5 (fine 1) on a grid about 0. */
inline const tovik2::ui::FeelSpec percentFeel{1, 5.0, 1.0, 0.0, 0.1, 0.0, 0.15, 0.0, 0.0, true};

/** A real processor's parameter tree and knobs built on it, outside any editor. */
class KnobFixture : public ::testing::Test
{
protected:
    std::unique_ptr<tvnui::PrecisionKnob> makeKnob (const juce::String& id, double reset = 22.0,
                                                    tovik2::ui::FeelSpec feel = percentFeel,
                                                    tvnui::PrecisionKnob::Layout layout = tvnui::PrecisionKnob::compact)
    {
        auto knob = std::make_unique<tvnui::PrecisionKnob> (processor.parameters, id, id, reset, feel, layout);
        // As the editor and the columns do: the readout shows the face's own format.
        if (auto format = tvn::face::valueTextFor (id))
            knob->slider.textFromValueFunction = std::move (format);
        knob->refreshValueText();
        return knob;
    }

    /** A knob placed as the editor places Mix at scale 1 (centre 934, 580; art 56). */
    std::unique_ptr<tvnui::PrecisionKnob> placedKnob (const juce::String& id, int art = 56, double reset = 22.0)
    {
        auto knob = makeKnob (id, reset);
        knob->place ({934.0f, 580.0f}, art, 1.0f, -58.0f, 58.0f, 70.0f);
        return knob;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }

    float value (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    void setValue (const juce::String& id, float v)
    {
        parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (v));
    }

    TempHome home;
    TolvaneDelayAudioProcessor processor;
};
} // namespace pendrel::test

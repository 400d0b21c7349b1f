// The echo stage: the two lanes at their defaults, a head being dragged
// with its readout, a lane switched off, self-oscillating feedback and the stage at UI scale 2.

#include "tools/gallery/Gallery.h"

#include "editor/stage/EchoStageDisplay.h"
#include "processor/PluginProcessor.h"

#include <memory>

namespace
{
// Takes the value in the parameter's own units, for example 110 for "a_feedback", and normalises
// it, since setValueNotifyingHost expects 0 to 1. The result of getParameter is used directly, so
// the id must be one the processor defines.
void set (TolvaneDelayAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A mouse event for the stage, as the framework would deliver it. */
juce::MouseEvent eventAt (EchoStageDisplay& stage, juce::Point<float> at, juce::Point<float> down, int modifiers)
{
    // One timestamp serves as both event time and press time. The last argument marks the event as
    // dragged as soon as its position differs from the press position.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (modifiers),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &stage, &stage, now, down, now, 1, at != down);
}

void settle (EchoStageDisplay& stage, int frames = 300)
{
    // Advances the stage by calling tick directly, without waiting: the default is 300 steps of
    // 16, or 4800 in tick's units.
    for (int i = 0; i < frames; ++i)
        stage.tick (16.0f);
}
} // namespace

PENDREL_GALLERY_SHEET ("echo-stage")
{
    pendrel::gallery::ContactSheet sheet ("Echo stage", 1206, 402, 2);

    {
        TolvaneDelayAudioProcessor processor;
        EchoStageDisplay stage (processor);
        stage.setSize (1206, 402);
        settle (stage);
        sheet.addComponent ("defaults: A 1/4 at depth 25, B 1/8 dotted at -15", stage);

        // Drag A's head right and up: a division longer, further back.
        const juce::Point<float> head (stage.lane (0).headX, stage.lane (0).headY);
        // The press and the drag both pass the head's position as the press point, so only the
        // second counts as a drag.
        const auto leftButton = juce::ModifierKeys::leftButtonModifier;
        stage.mouseDown (eventAt (stage, head, head, leftButton));
        stage.mouseDrag (eventAt (stage, head + juce::Point<float> (40.0f, -50.0f), head, leftButton));
        settle (stage, 40);
        sheet.addComponent ("dragging A's head: 1/4 dotted, further back, with the readout", stage);
        // This area is half the stage each way, so at scale 2 it gives 1206 x 402 and fills its
        // cell exactly.
        const auto closeUp = juce::Rectangle<int> (300, 20, 603, 201);
        sheet.add ("the same, close up (twice the size)", stage.createComponentSnapshot (closeUp, true, 2.0f));
        // The release comes after both pictures, which need the drag still in progress.
        stage.mouseUp (eventAt (stage, head, head, 0));
    }

    {
        // A new processor keeps the drag above out of these pictures. Within this block one stage
        // is reused, so each picture builds on the settings before it.
        TolvaneDelayAudioProcessor processor;
        set (processor, "b_on", 0.0f);
        set (processor, "a_feedback", 110.0f);
        EchoStageDisplay stage (processor);
        stage.setSize (1206, 402);
        settle (stage);
        sheet.addComponent ("B off; A self-oscillating (110 %), 4.5 periods shown", stage);

        stage.selectLane (1);
        set (processor, "b_on", 1.0f);
        set (processor, "b_sync", 0.0f);
        set (processor, "b_time", 1250.0f);
        set (processor, "b_depth", 90.0f);
        // No audio runs here, so the meters are filled by hand; this one matches the 1250 given to
        // "b_time".
        processor.router.meters.delayMsB = 1250.0f;
        settle (stage);
        sheet.addComponent ("B back on, free 1.25 s at depth 90, selected", stage);

        set (processor, "b_reverse", 1.0f);
        processor.router.meters.freeze = 1.0f;
        // A peak of 0.5 is 20 * log10 (0.5), about -6 dB, as the caption says.
        processor.router.meters.inputPeak = 0.5f;
        processor.router.meters.peakA = 0.4f;
        settle (stage);
        sheet.addComponent ("frozen, B reversed, the input at -6 dB", stage);
    }

    {
        TolvaneDelayAudioProcessor processor;
        EchoStageDisplay stage (processor);
        stage.setScale (2.0f);
        stage.setSize (2412, 804);
        settle (stage);
        sheet.addComponent ("UI scale 2 (2412 x 804), drawn at half size", stage, 0.5f);
    }

    return sheet.toImage();
}

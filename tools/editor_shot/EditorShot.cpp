// Pictures of the editor: snapshots at several display scales and the editor on a window of
// its own after its art has baked, for a reviewer to compare with the design.

#include "editor/EngineColumn.h"
#include "editor/EngineTab.h"
#include "editor/PluginEditor.h"
#include "family/art/Store.h"
#include "processor/PluginProcessor.h"
#include "tools/harness/TempHome.h"
#include "tools/harness/WindowManagerAtoms.h"

#include <cstdlib>
#include <iostream>

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (!image.isValid() || !out.openedOk() || !png.writeImageToStream (image, out))
    {
        std::cerr << "pendrel_editor_shot: could not write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << "editor shot: " << file.getFullPathName() << "\n";
    return true;
}

/** A mouse event for the stage, as the framework would deliver it. */
void setValue (TolvaneDelayAudioProcessor& processor, const juce::String& id, float value)
{
    if (auto* parameter = processor.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MouseEvent stageEvent (EchoStageDisplay& stage, juce::Point<float> at, juce::Point<float> down, int modifiers)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (modifiers),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &stage, &stage, now, down, now, 1, at != down);
}

/** The stage in a busy moment: B reversed, A self-oscillating, frozen, A's head dragged with its
    readout, and the light half way through a fade to B's accent. */
bool busyStage (const juce::File& folder)
{
    TolvaneDelayAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    setValue (processor, "b_reverse", 1.0f);
    setValue (processor, "a_feedback", 110.0f);
    processor.router.meters.freeze = 1.0f;
    processor.router.meters.peakA = 0.4f;
    processor.router.meters.peakB = 0.3f;
    processor.router.meters.inputPeak = 0.5f;
    auto editor = std::make_unique<TolvaneDelayAudioProcessorEditor> (processor);

    EchoStageDisplay* stage = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* s = dynamic_cast<EchoStageDisplay*> (child))
            stage = s;
    if (stage == nullptr)
        return false;

    // Off screen the editor's opening animation never runs: the lights are turned up by hand.
    stage->setLightLevel (1.0f);
    for (int i = 0; i < 300; ++i)
        stage->tick (16.0f);
    editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); // lays the nodes out

    const juce::Point<float> head (stage->lane (0).headX, stage->lane (0).headY);
    stage->mouseDown (stageEvent (*stage, head, head, juce::ModifierKeys::leftButtonModifier));
    stage->mouseDrag (
        stageEvent (*stage, head + juce::Point<float> (40.0f, -30.0f), head, juce::ModifierKeys::leftButtonModifier));
    for (int i = 0; i < 40; ++i)
        stage->tick (16.0f);

    stage->setAccent (juce::Colour (0xffc46bff), true);
    stage->tick (140.0f);

    bool ok = true;
    for (const float scale : {1.0f, 2.0f})
        ok = writePng (editor->createComponentSnapshot (editor->getLocalBounds(), true, scale),
                       folder.getChildFile ("editor-stage-" + juce::String (scale) + "x.png")) &&
             ok;

    stage->mouseUp (stageEvent (*stage, head, head, 0));
    return ok;
}

void run (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Lets the editor's ticks take the parameters in and the art bake. */
void settle (TolvaneDelayAudioProcessorEditor& editor)
{
    for (int i = 0; i < 30; ++i)
    {
        editor.tick (16.0f);
        run (20);
        ostrel::family::art::Store::getInstance().waitForPoolIdle (20);
    }
    run (200);
}

/** One engine column's scene on the window, at layout scales 1 and 2. */
bool columnScene (TolvaneDelayAudioProcessorEditor& editor, const juce::String& name)
{
    bool ok = true;
    for (const int scale : {1, 2})
    {
        editor.setSize (TolvaneDelayAudioProcessorEditor::designWidth * scale,
                        TolvaneDelayAudioProcessorEditor::designHeight * scale);
        settle (editor);
        const auto area = editor.columns[0]->getBounds().getUnion (editor.tabs[0]->getBounds());
        ok = writePng (
                 editor.createComponentSnapshot (area, true, 1.0f),
                 juce::File::getCurrentWorkingDirectory().getChildFile (name + "-" + juce::String (scale) + "x.png")) &&
             ok;
    }
    editor.setSize (TolvaneDelayAudioProcessorEditor::designWidth, TolvaneDelayAudioProcessorEditor::designHeight);
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: pendrel_editor_shot <output folder>\n";
        return 2;
    }

    const pendrel::test::WindowManagerAtoms atoms;
    const pendrel::test::TempHome home;
    juce::ScopedJuceInitialiser_GUI gui;

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (!folder.createDirectory())
    {
        std::cerr << "pendrel_editor_shot: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    bool ok = true;
    {
        TolvaneDelayAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        auto editor = std::make_unique<TolvaneDelayAudioProcessorEditor> (processor);

        for (const float scale : {1.0f, 1.25f, 1.5f, 2.0f})
        {
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
            ok = writePng (image, folder.getChildFile ("editor-" + juce::String (scale) + "x.png")) && ok;
        }

        // On a window: the art bakes in the background and the editor repaints when it is ready.
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        for (int i = 0; i < 40; ++i)
        {
            run (50);
            ostrel::family::art::Store::getInstance().waitForPoolIdle (50);
        }
        run (300);
        ok = writePng (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f),
                       folder.getChildFile ("editor-window.png")) &&
             ok;

        // The engine columns: A on Studio with its filter off in Mid/Side routing (pan and width
        // disabled) while B is off; then B on Ghost with a low-pass filter (only pan disabled)
        // while A is off.
        const auto previous = juce::File::getCurrentWorkingDirectory();
        folder.setAsCurrentWorkingDirectory();
        setValue (processor, "routing", 3.0f);
        setValue (processor, "a_character", 0.0f);
        setValue (processor, "b_on", 0.0f);
        ok = columnScene (*editor, "column-a") && ok;

        setValue (processor, "b_on", 1.0f);
        setValue (processor, "a_on", 0.0f);
        setValue (processor, "b_character", 3.0f);
        setValue (processor, "b_filterType", 1.0f);
        editor->selectEngine (1);
        ok = columnScene (*editor, "column-b") && ok;
        previous.setAsCurrentWorkingDirectory();

        editor->removeFromDesktop();
        editor.reset();
    }
    ok = busyStage (folder) && ok;
    return ok ? 0 : 1;
}

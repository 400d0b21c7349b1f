// The editor benchmark's frames written out: a hash of every painted frame and a PNG of a few,
// so a change meant to make the face's painting cheaper can be checked to leave every pixel as
// it was. The frames go through moving meters, parameter and character changes, hover, press,
// focus and disabling, at paint scales 1, 1.5 and 2 and at layout scale 2.

#include "editor/EngineColumn.h"
#include "editor/PluginEditor.h"
#include "editor/face/ActionWord.h"
#include "editor/face/WordChoice.h"
#include "family/art/Store.h"
#include "processor/PluginProcessor.h"
#include "tools/harness/TempHome.h"
#include "tools/harness/WindowManagerAtoms.h"
#include "toolkit/ui/GalleryHooks.h"

#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <string_view>

namespace
{
void setValue (TolvaneDelayAudioProcessor& processor, const juce::String& id, float value)
{
    if (auto* parameter = processor.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The hash of the image's pixels inside `area` (inside: true) or outside it. */
juce::String hashOf (const juce::Image& image, juce::Rectangle<int> area, bool inside)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    juce::MemoryBlock bytes;
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (area.contains (x, y) == inside)
                bytes.append (data.getPixelPointer (x, y), (size_t) data.pixelStride);
    return juce::String::toHexString (
        (juce::int64) std::hash<std::string_view>{}(std::string_view ((const char*) bytes.getData(), bytes.getSize())));
}

void collect (juce::Component& c, std::vector<juce::Component*>& out)
{
    for (auto* child : c.getChildren())
    {
        out.push_back (child);
        collect (*child, out);
    }
}

template <typename T>
T* find (juce::Component& root, int nth)
{
    std::vector<juce::Component*> all;
    collect (root, all);
    for (auto* c : all)
        if (auto* t = dynamic_cast<T*> (c))
            if (nth-- == 0)
                return t;
    return nullptr;
}

bool run (const juce::File& folder, const juce::String& name, float scale, int layout, juce::StringArray& lines)
{
    TolvaneDelayAudioProcessor processor;
    processor.prepareToPlay (48000.0, 800);
    juce::AudioBuffer<float> buffer (2, 800);
    juce::MidiBuffer midi;
    std::minstd_rand random{12345};
    auto audio = [&]
    {
        std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 800; ++i)
                buffer.setSample (c, i, noise (random));
        processor.processBlock (buffer, midi);
    };

    TolvaneDelayAudioProcessorEditor editor (processor);
    editor.setSize (TolvaneDelayAudioProcessorEditor::designWidth * layout,
                    TolvaneDelayAudioProcessorEditor::designHeight * layout);
    // Nothing hovers: the pointer rests in the display's far corner, the window just clear of it,
    // so whether and when the window hears of a pointer above it cannot move a frame.
    const auto corner =
        juce::Desktop::getInstance().getDisplays().getTotalBounds (true).getBottomRight() - juce::Point<int> (1, 1);
    juce::Desktop::setMousePosition (corner);
    editor.setTopLeftPosition (corner - juce::Point<int> (editor.getWidth(), editor.getHeight()) -
                               juce::Point<int> (20, 20));
    editor.addToDesktop (0);
    editor.setVisible (true);
    // The window paints at the dump's scale, so the deck's rebake sees one size only.
    juce::Desktop::getInstance().setGlobalScaleFactor (scale);
    auto pump = [&] (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
        ostrel::family::art::Store::getInstance().waitForPoolIdle (1000);
    };
    // In the frames themselves nothing but our own ticks may move the face: no messages run
    // (the display's ticks and the window's paints depend on the wall clock), and every
    // master the last frame asked for is decoded before the next.
    auto settle = [&] { ostrel::family::art::Store::getInstance().waitForPoolIdle (1000); };

    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) editor.getWidth() * scale),
                       juce::roundToInt ((float) editor.getHeight() * scale), true, juce::SoftwareImageType());
    auto paint = [&]
    {
        image.clear (image.getBounds());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, false);
    };

    pump (50);
    for (int i = 0; i < 120; ++i)
    {
        audio();
        editor.tick (16.7f);
        if (i % 10 == 0)
            pump (10);
    }
    for (int i = 0; i < 3; ++i)
    {
        paint();
        pump (300);
    }
    editor.lastFrameTime = 1.0e18;
    paint();
    settle();

    auto* mix = editor.globalKnobs[TolvaneDelayAudioProcessorEditor::mixKnob].get();
    auto* feedback = editor.columns[0]->feedbackKnob.get();
    auto* rowKnob = editor.columns[0]->knobs[2].get();
    auto* word = find<tvn::face::WordChoice> (editor, 0);
    auto* action = find<tvn::face::ActionWord> (editor, 0);
    std::vector<std::function<void()>> events = {
        [] {},
        [&] { setValue (processor, "mix", 20.0f); },
        [&] { setValue (processor, "a_feedback", 75.0f); },
        [&] { mix->getProperties().set (tovik2::ui::hooks::forceState, 1); },
        [&] { mix->getProperties().set (tovik2::ui::hooks::forceState, 2); },
        [&] { mix->slider.getProperties().set (tovik2::ui::hooks::forceFocus, true); },
        [&] { mix->getProperties().remove (tovik2::ui::hooks::forceState); },
        [&] { mix->slider.getProperties().remove (tovik2::ui::hooks::forceFocus); },
        [&] { mix->readout.getProperties().set (tovik2::ui::hooks::forceHover, true); },
        [&] { mix->readout.getProperties().set (tovik2::ui::hooks::forceFocus, true); },
        [&] { mix->readout.getProperties().remove (tovik2::ui::hooks::forceHover); },
        [&] { mix->readout.getProperties().remove (tovik2::ui::hooks::forceFocus); },
        [&] { setValue (processor, "a_character", 2.0f); },
        [] {},
        [] {},
        [&] { setValue (processor, "b_character", 4.0f); },
        [&] { setValue (processor, "a_time", 500.0f); },
        [&] { setValue (processor, "b_on", 0.0f); },
        [&] { feedback->getProperties().set (tovik2::ui::hooks::forceState, 1); },
        [&] { rowKnob->getProperties().set (tovik2::ui::hooks::forceState, 2); },
        [&] { setValue (processor, "routing", 3.0f); },
        [&] { setValue (processor, "b_on", 1.0f); },
        [&]
        {
            if (word != nullptr)
                word->getProperties().set (tovik2::ui::hooks::forceHover, 1);
        },
        [&]
        {
            if (word != nullptr)
                word->getProperties().set (tovik2::ui::hooks::forceFocus, true);
        },
        [&]
        {
            if (action != nullptr)
                action->getProperties().set (tovik2::ui::hooks::forceHover, true);
        },
        [&]
        {
            if (action != nullptr)
                action->getProperties().set (tovik2::ui::hooks::forceFocus, true);
        },
        [&] { editor.selectEngine (1); },
        [&] { setValue (processor, "width", 40.0f); },
        [&] { setValue (processor, "output", -12.0f); },
        [&] { editor.selectEngine (0); },
        [&] { setValue (processor, "a_feedback", 110.0f); },
        [&] { setValue (processor, "mix", 100.0f); },
    };

    for (size_t e = 0; e < events.size(); ++e)
    {
        events[e]();
        // Two frames straight after the change, then one once every bake it asked for is done.
        for (int f = 0; f < 3; ++f)
        {
            if (f == 2)
                settle();
            audio();
            editor.tick (16.7f);
            paint();
            // The stage apart: its own frames are not fully repeatable from run to run.
            const auto stageArea = (editor.stage.getBounds().toFloat() * scale).getSmallestIntegerContainer();
            lines.add (name + " event " + juce::String ((int) e) + " frame " + juce::String (f) + " face " +
                       hashOf (image, stageArea, false) + " stage " + hashOf (image, stageArea, true));
            if (f == 2 && e % 4 == 0)
            {
                const auto file = folder.getChildFile (name + "-e" + juce::String ((int) e) + ".png");
                file.deleteFile();
                juce::FileOutputStream out (file);
                juce::PNGImageFormat().writeImageToStream (image, out);
            }
        }
    }
    editor.removeFromDesktop();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: pendrel_frame_dump <output folder>\n";
        return 2;
    }
    const pendrel::test::WindowManagerAtoms atoms;
    const pendrel::test::TempHome home;
    juce::ScopedJuceInitialiser_GUI gui;

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();
    juce::StringArray lines;
    bool ok = true;
    ok = run (folder, "p1", 1.0f, 1, lines) && ok;
    ok = run (folder, "p1.5", 1.5f, 1, lines) && ok;
    ok = run (folder, "p2", 2.0f, 1, lines) && ok;
    ok = run (folder, "l2", 1.0f, 2, lines) && ok;
    folder.getChildFile ("frames.txt").replaceWithText (lines.joinIntoString ("\n") + "\n");
    std::cout << "frame dump: " << folder.getFullPathName() << "\n";
    return ok ? 0 : 1;
}

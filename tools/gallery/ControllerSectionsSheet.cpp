// The controller sheet with its sections filled, over the real editor: the
// list with 14-bit, toggle and any-channel mappings, a learning row, the
// mapping editor in both button modes with its messages, the device words of
// two stand-in MIDI inputs and the window-size words, at the design size, at
// 75 % and at a small 500 x 400 window.

#include "tools/gallery/Gallery.h"

#include "editor/PluginEditor.h"
#include "midi/ControllerSheetRow.h"
#include "midi/MidiBackend.h"
#include "processor/PluginProcessor.h"

#include <memory>

namespace
{
using ostrel::midi::ControllerWord;
using ostrel::midi::MidiLearn;

/** Two MIDI inputs that open without hardware and never send. */
class StandInMidi : public ostrel::midi::detail::MidiBackend
{
public:
    StandInMidi() { setForTesting (this); }
    ~StandInMidi() override { setForTesting (nullptr); }

    juce::Array<juce::MidiDeviceInfo> listInputs() override
    {
        juce::Array<juce::MidiDeviceInfo> inputs;
        inputs.add ({"Knob Bank 16", "alsa:20:0"});
        inputs.add ({"Pad Controller", "alsa:24:0"});
        inputs.add ({"Keys 49 MIDI 1", "alsa:28:0"});
        return inputs;
    }

    std::unique_ptr<Input> open (const juce::String&, juce::MidiInputCallback*) override
    {
        return std::make_unique<Quiet>();
    }

    std::unique_ptr<Watch> watch (std::function<void()>) override { return std::make_unique<Watch>(); }

private:
    struct Quiet : Input
    {
        void start() override {}
        void stop() override {}
    };
};

template <typename Type>
Type* find (juce::Component& parent, const std::function<bool (Type&)>& matches)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<Type*> (child); c != nullptr && matches (*c))
            return c;

        if (auto* inner = find<Type> (*child, matches))
            return inner;
    }

    return nullptr;
}

ControllerWord* word (juce::Component& sheet, const juce::String& text)
{
    return find<ControllerWord> (sheet, [&] (ControllerWord& w) { return w.getButtonText() == text; });
}

/** Selects a control as a click on its row does. */
void select (juce::Component& sheet, const juce::String& id)
{
    if (auto* row = find<ostrel::midi::ControllerSheet::Row> (sheet, [&] (auto& r) { return r.id == id; }))
        if (auto* list = row->findParentComponentOfClass<juce::ListBox>())
            for (int i = 0; i < list->getModel()->getNumRows(); ++i)
                if (list->getComponentForRowNumber (i) == row)
                    list->selectRow (i);
}

enum class Scene
{
    learning,
    sevenBit,
    toggle,
    refused
};

struct Pose
{
    int width, height;
    Scene scene;
    bool device;
    int scrolled; ///< how far the main viewport is scrolled down, for one column
    const char* caption;
};

juce::Image shoot (TolvaneDelayAudioProcessor& processor, const Pose& pose)
{
    auto& learn = processor.midiLearn;

    for (const auto& m : learn.getMappings())
        learn.removeMapping (m.parameter);

    // parameter, cc, channel, min, max, 14-bit, toggle
    learn.setMapping ({"mix", 1, 0, 0.0f, 1.0f, true, false});
    learn.setMapping ({"a_feedback", 74, 1, 0.25f, 0.9f, false, false});
    learn.setMapping ({"freeze", 64, 2, 0.0f, 1.0f, false, true});
    learn.setMapping ({"b_time", 21, 16, 0.8f, 0.2f, false, false});
    learn.chooseDevice (pose.device ? "alsa:20:0" : "");

    auto editor = std::make_unique<TolvaneDelayAudioProcessorEditor> (processor);
    editor->setSize (pose.width, pose.height);

    if (pose.scene == Scene::learning)
        editor->learnController ("b_time");
    else
        editor->showControllerSheet();

    auto& sheet = *editor->controllerSheet;

    if (pose.scene == Scene::sevenBit || pose.scene == Scene::refused)
    {
        // A 14-bit pair needs a coarse CC below 32.
        select (sheet, pose.scene == Scene::refused ? "mix" : "a_feedback");

        if (pose.scene == Scene::refused)
            if (auto* cc = find<juce::TextEditor> (sheet, [] (auto& f) { return f.getTitle() == "CC number"; }))
                cc->setText ("40", false);

        if (auto* apply = word (sheet, "Apply"))
            apply->triggerClick();
    }
    else if (pose.scene == Scene::toggle)
    {
        select (sheet, "freeze");
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (250); // the sheet's poll takes the learn over

    if (pose.scrolled > 0)
        if (auto* port = find<juce::Viewport> (sheet, [&] (auto& v) { return v.getParentComponent() == &sheet; }))
            port->setViewPosition (0, pose.scrolled);

    auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    sheet.close();
    return image;
}
} // namespace

PENDREL_GALLERY_SHEET ("controller-sections")
{
    StandInMidi midi; // before the processor: its engine takes the backend there
    TolvaneDelayAudioProcessor processor;
    pendrel::gallery::ContactSheet sheet ("Controller sheet with its sections", 1240, 840, 2);

    const Pose poses[] = {
        {1240, 840, Scene::learning, true, 0,
         "1240 x 840: mappings 14-bit 1+33 on Any, toggle, 25-90 %; B Time learning with a device"},
        {1240, 840, Scene::sevenBit, true, 0, "1240 x 840: Feedback A applied in 7-bit mode, \"Mapping updated.\""},
        {1240, 840, Scene::toggle, false, 0, "1240 x 840: Freeze in toggle mode with its note, no device"},
        {930, 630, Scene::refused, true, 0, "930 x 630: Mix 14-bit on CC 40 refused with the two-line message"},
        {500, 400, Scene::learning, false, 0,
         "500 x 400: one column, sizes and Input on top, learning without a device"},
        {500, 400, Scene::sevenBit, true, 1 << 20, "500 x 400: one column scrolled down to the mapping editor"}};

    for (const auto& pose : poses)
        sheet.add (pose.caption, shoot (processor, pose));

    return sheet.toImage();
}

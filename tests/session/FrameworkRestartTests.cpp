// A host that keeps the module loaded shuts the framework's GUI side down when its last instance
// goes and starts it again for the next one: JUCE's VST3 wrapper holds a GUI initialiser in every
// component and editor, and the last one's destruction runs the framework's shutdown (every
// DeletedAtShutdown object: the desktop, the default looks, the typeface and glyph caches, our
// own process-wide services; then the message manager). Whatever the face keeps for the whole
// process has to come back whole after that.

#include "editor/PluginEditor.h"
#include "family/art/Store.h"
#include "processor/PluginProcessor.h"
#include "tests/support/HostView.h"
#include "tests/support/ImageProbes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using pendrel::test::differingPixels;
using pendrel::test::HostView;
using pendrel::test::samePixels;

/** What a host holds for one instance with its editor open, in the wrapper's order. */
struct Session
{
    Session()
    {
        processor.prepareToPlay (48000.0, 512);
        editor.reset (dynamic_cast<TolvaneDelayAudioProcessorEditor*> (processor.createEditor()));
        view = std::make_unique<HostView> (*editor);
        view->open();
        // Nobody hovers: a tooltip card shown or not, or a control lit by the pointer, is no
        // part of what has to come back.
        juce::Desktop::setMousePosition (
            juce::Desktop::getInstance().getDisplays().getTotalBounds (true).getBottomRight() -
            juce::Point<int> (1, 1));
    }

    ~Session()
    {
        view->removeFromDesktop();
        view.reset();
        editor.reset();
    }

    /** The audio component's: the last of these to go shuts the framework down. */
    juce::ScopedJuceInitialiser_GUI componentSide;
    TolvaneDelayAudioProcessor processor;
    /** The editor's own, as the wrapper's editor view holds one. */
    juce::ScopedJuceInitialiser_GUI editorSide;
    std::unique_ptr<TolvaneDelayAudioProcessorEditor> editor;
    std::unique_ptr<HostView> view;
};

/** The editor's picture once it has come to rest on its window: the opening over, every bake the
    paints asked for done, and two paints in a row alike. */
juce::Image settledFace (TolvaneDelayAudioProcessorEditor& editor)
{
    auto& store = ostrel::family::art::Store::getInstance();
    juce::Image previous;
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        pendrel::test::pumpMessages (50);
        store.waitForPoolIdle (5000);
        const auto s = store.snapshot();
        auto image = pendrel::test::renderComponent (editor);
        const bool quiet = s.busy == 0 && s.needs == 0 && s.parked == 0 && s.repaints == 0;
        if (attempt >= 20 && quiet && previous.isValid() && samePixels (previous, image))
            return image;
        previous = image;
    }
    ADD_FAILURE() << "the editor did not come to rest";
    return previous;
}
} // namespace

TEST (FrameworkRestart, EveryNewInstanceShowsTheWholeFaceAgain)
{
    const pendrel::test::TempHome home;
    constexpr int rounds = 4;
    juce::Image first;
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        juce::Image face;
        {
            Session session;
            face = settledFace (*session.editor);
        }
        ASSERT_EQ (juce::MessageManager::getInstanceWithoutCreating(), nullptr)
            << "the last instance's going shuts the framework's GUI side down";
        if (round == 0)
        {
            first = face;
            continue;
        }
        if (!samePixels (face, first))
        {
            pendrel::test::savePng (first, "session/restart-first");
            pendrel::test::savePng (face, "session/restart-round-" + juce::String (round));
        }
        EXPECT_TRUE (samePixels (face, first)) << differingPixels (face, first) << " pixels differ from the first";
    }
}

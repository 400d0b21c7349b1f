#pragma once

#include "editor/face/FaceLookAndFeel.h"
#include "editor/face/PrecisionKnob.h"
#include "toolkit/glass/ColourFade.h"

#include <array>
#include <functional>
#include <memory>

class TolvaneDelayAudioProcessor;

/** One engine's column of controls below the stage. A stand-in with the members the editor
    uses: it holds the column's look, accent and eleven knobs (feedback and nine more, not shown),
    and paints a marked placeholder. */
class EngineColumn : public juce::Component
{
public:
    /** The column's depth fader (stand-in). */
    struct DepthRail
    {
        void closeEntry() {}
        /** Eases the shown value toward the parameter; nothing to ease yet. */
        void glide() {}
        bool laidOut = false;
        float artScale = 1.0f;
        float layoutScale = 1.0f;
    };

    /** The column's delay-time block (stand-in). */
    struct TimeBlock
    {
        void closeEntry() {}
        /** Follows the meters and the parameter; nothing to follow yet. */
        void refresh() {}
    };

    EngineColumn (TolvaneDelayAudioProcessor& processor, int engine);
    ~EngineColumn() override;

    /** Drops every open value entry of the column. */
    void closeEntries();
    /** Brings the column's controls up to date; true when its accent fade moved. */
    bool updateControls();
    void setAccent (juce::Colour colour);

    void paint (juce::Graphics& g) override;
    void resized() override;

    TolvaneDelayAudioProcessor& processor;
    const int engine;
    tvn::face::FaceLookAndFeel look;
    std::function<void()> onEditStart;
    float scale = 1.0f;
    juce::Component* owner = nullptr;
    std::unique_ptr<tvnui::PrecisionKnob> feedbackKnob;
    std::array<std::unique_ptr<tvnui::PrecisionKnob>, 9> knobs;
    DepthRail depthRail;
    TimeBlock timeBlock;
    tovik2::glass::ColourFade accentFade;
    juce::Colour accentTarget{0xff6fd8ff};
    juce::Colour accent{0xff6fd8ff};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngineColumn)
};

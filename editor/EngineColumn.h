#pragma once

#include "editor/DepthRail.h"
#include "editor/TimeBlock.h"
#include "editor/face/FaceLookAndFeel.h"
#include "editor/face/PrecisionKnob.h"
#include "editor/face/WordChoice.h"
#include "family/ChoiceBinding.h"
#include "family/Key.h"
#include "family/KeyBay.h"
#include "processor/Parameters.h"
#include "toolkit/glass/ColourFade.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class TolvaneDelayAudioProcessor;

/**
    One engine's column of controls below the echo stage: the machine keys, the Noise and Reverse
    keys, the time block, the feedback knob, the depth rail, nine knobs (age, drive, freq, res,
    diffuse, pitch, pan, width, level) and the filter and pitch-mode words, with the section
    captions painted between them.

    Children sit at their places on the 1240 x 840 canvas (times `scale`), shifted by the column's
    own position, so they line up with the deck art drawn by the editor. The editor's tick calls
    `updateControls`, steps `accentFade` and hands its colour to `setAccent`. Message thread only.
*/
class EngineColumn : public juce::Component
{
public:
    /** Engine 0 (A, "a_" ids) or 1 (B, "b_" ids). */
    EngineColumn (TolvaneDelayAudioProcessor& processor, int engine);
    ~EngineColumn() override;

    /** Drops every open value entry of the column without applying it. Stops when a call
        deleted the column. */
    void closeEntries();
    /** Enables or disables the knobs that depend on the routing, filter type and short-delay
        flag; false when the column was deleted meanwhile. */
    bool updateControls();
    /** Restyles everything that shows the engine's accent. */
    void setAccent (juce::Colour colour);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void enablementChanged() override;

    /** The knobs' suffixes in row order. */
    static constexpr std::array<const char*, 9> knobSuffixes{
        {"age", "drive", "filterFreq", "filterRes", "diffuse", "pitch", "pan", "width", "level"}};
    enum KnobRow
    {
        ageRow = 0,
        driveRow,
        freqRow,
        resRow,
        diffuseRow,
        pitchRow,
        panRow,
        widthRow,
        levelRow
    };

    /** The canvas rectangle (design units times scale, rounded) in the column's coordinates. */
    juce::Rectangle<int> canvasRect (float x, float y, float w, float h) const;
    /** The whole canvas in the column's coordinates. */
    juce::Rectangle<int> canvasArea() const;

    TolvaneDelayAudioProcessor& processor;
    const int engine;
    /** This engine's id of a parameter suffix ("a_time", "b_time"). */
    juce::String parameterId (const juce::String& suffix) const
    {
        return engineParameterId (engine, suffix).getParamID();
    }
    /** Called whenever one of the column's controls begins an interaction. */
    std::function<void()> onEditStart;
    std::atomic<float>* rawFilterType = nullptr;
    std::atomic<float>* rawRouting = nullptr;
    std::atomic<float>* rawCharacter = nullptr;
    juce::Colour accentTarget{0xffffa94d};
    tovik2::glass::ColourFade accentFade;
    /** The colour last given to `setAccent`. */
    juce::Colour accent{0xffffa94d};
    float scale = 1.0f;
    juce::Component* owner = nullptr;

    tvn::face::FaceLookAndFeel look;
    ostrel::family::Key noiseKey, reverseKey;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> noiseAttachment, reverseAttachment;
    TimeBlock timeBlock;
    ostrel::family::KeyBay machineBay;
    std::unique_ptr<ostrel::family::ChoiceBinding> machineBinding;
    std::unique_ptr<tvnui::PrecisionKnob> feedbackKnob;
    std::unique_ptr<DepthRail> depthRail;
    std::array<std::unique_ptr<tvnui::PrecisionKnob>, 9> knobs;
    std::unique_ptr<tvn::face::WordChoice> filterWord, pitchModeWord;

private:
    void setUpKey (ostrel::family::Key& key, const juce::String& suffix, const char* tooltip,
                   std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment);
    void buildKnobs();
    std::unique_ptr<tvn::face::WordChoice> makeWord (const juce::String& suffix, const juce::StringArray& words,
                                                     const char* tooltip);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngineColumn)
};

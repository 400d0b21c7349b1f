#pragma once

#include "editor/face/ActionWord.h"
#include "editor/face/WordChoice.h"
#include "family/Key.h"
#include "toolkit/ui/GestureCoalescer.h"
#include "toolkit/ui/ParameterValueEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

class TolvaneDelayAudioProcessor;

/**
    One engine's delay time in the engine column: large numerals (a note division when synced,
    milliseconds or seconds when free), a detail line, the "Time" label with its "Edit" word, the
    SYNC and TAP keys and the time-mode words.

    The numerals are a scrub area: a drag moves a division per 24 px when synced and doubles or
    halves the free time per 150 px (a quarter of that with Shift), the wheel steps a division or
    a semitone, a double click resets. "Edit" or Return opens the division menu when synced and
    the exact entry when free. TAP sets the free time from the smoothed interval of taps less
    than 3 s apart and switches sync off.

    Every edit is one undo step of its own. The parameter listener only raises a flag (it may run
    on any thread); the editor's tick calls `refresh`. Message thread otherwise.
*/
class TimeBlock : public juce::Component,
                  public juce::SettableTooltipClient,
                  private juce::AudioProcessorValueTreeState::Listener,
                  private juce::Button::Listener
{
public:
    /** Engine 0 (A, "a_" ids) or 1 (B, "b_" ids). */
    TimeBlock (TolvaneDelayAudioProcessor& processor, int engine);
    ~TimeBlock() override;

    /** The display tick: closes an entry that is no longer typed in (or once sync is on),
        follows the engine's effective delay and rebuilds the texts after parameter changes. */
    void refresh();
    void refreshText();
    /** Drops typed text and hides the entry, then ends a scrub. */
    void closeEntry();
    /** Ends a scrub and the gestures it began. */
    void endScrub();
    /** The division menu when synced, the exact entry when free. */
    void openExact();
    /** The column's layout: the scale and where the 1240 x 840 canvas lies in the block's
        coordinates (the keys sit at their deck regions). Lays the block out. */
    void setCanvas (float scale, juce::Point<int> canvasOrigin, juce::Point<int> canvasSize);
    void setAccent (juce::Colour c);

    /** The 21 divisions, the current one ticked; item i + 1 is division i. */
    juce::PopupMenu divisionMenu() const;
    /** A division menu result: 1..21 sets that division as one undo step, others do nothing. */
    void chooseDivision (int result);
    /** One tap of the TAP key. */
    void tap();

    /** The texts the block shows for a state. */
    struct Texts
    {
        juce::String main, unit, detail;
    };
    static Texts textsFor (bool synced, float division, float timeMs, float tempoBpm);

    bool isSynced() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void enablementChanged() override;

    /** The free time steps by a semitone, a tenth of one with Shift. */
    static const tovik2::ui::FeelSpec semitoneFeel;
    /** Synced, one division per step, with or without Shift. */
    static const tovik2::ui::FeelSpec divisionFeel;

    TolvaneDelayAudioProcessor& processor;
    const int engine;
    const juce::String timeId, syncId, divisionId, timeModeId;
    juce::RangedAudioParameter *timeParameter = nullptr, *syncParameter = nullptr, *divisionParameter = nullptr,
                               *timeModeParameter = nullptr;
    std::atomic<float>*rawSync = nullptr, *rawTime = nullptr, *rawDivision = nullptr;

    /** Called when an interaction begins (the column closes other entries). */
    std::function<void()> onEditStart;
    /** The tap clock in milliseconds; the high-resolution counter when empty. */
    std::function<double()> clock;

    tvn::face::ActionWord editWord{"Edit"};
    std::unique_ptr<tovik2::ui::ParameterValueEntry> entry;
    ostrel::family::Key syncKey, tapKey;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> syncAttachment;
    std::unique_ptr<tvn::face::WordChoice> timeModeWord;
    tovik2::ui::GestureCoalescer coalescer;
    tovik2::ui::WheelAccumulator wheelState;

    float scale = 1.0f;
    juce::Point<int> canvasOrigin, canvasSize;
    juce::Rectangle<int> scrubRect;
    Texts texts{"1/4", {}, {}};
    juce::Colour accent{0xffffa94d};
    float shownDelay = 500.0f;

    bool scrubbing = false, dragging = false, hover = false;
    float scrubAccumulator = 0.0f, lastDistance = 0.0f;
    float scrubStartTime = 500.0f;
    int scrubStartDivision = 13;
    bool timeGestureBegun = false, divisionGestureBegun = false;

    double lastTap = -1.0, smoothedInterval = 0.0;
    std::atomic<bool> dirty{true};

private:
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override;
    /** Begins a named undo transaction on the processor's guarded undo manager. */
    void beginTransaction (const juce::String& name);
    /** Sets a parameter to a value in its own units inside one change gesture. */
    static void setInOneGesture (juce::RangedAudioParameter& parameter, float value);
    void hideEntry();
    /** Closes the entry and tells the owner an interaction begins; false when that deleted the
        block. */
    bool startInteraction();
    juce::String engineTitle (const char* suffix) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeBlock)
};

#pragma once

#include "editor/face/FaceLookAndFeel.h"
#include "editor/face/GlassTop.h"
#include "editor/face/PrecisionKnob.h"
#include "editor/face/WordChoice.h"
#include "editor/stage/EchoStageDisplay.h"
#include "family/Header.h"
#include "family/KeyBay.h"
#include "family/ShortcutSheetLook.h"
#include "family/art/Rebake.h"
#include "midi/ControllerSheet.h"
#include "presets/PresetComboBox.h"
#include "presets/UserPresetMenu.h"
#include "processor/dsp/SavedNames.h"
#include "toolkit/glass/ColourFade.h"
#include "toolkit/ui/ControllerHooks.h"
#include "toolkit/ui/EditorSize.h"
#include "toolkit/ui/FrameWatchdog.h"
#include "toolkit/ui/RendererChoice.h"
#include "toolkit/ui/SeenWatch.h"
#include "toolkit/ui/ShortcutList.h"
#include "toolkit/ui/TooltipHost.h"
#include "updates/Checker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class TolvaneDelayAudioProcessor;
class EngineColumn;

/**
    The plug-in's editor: a 1240 x 840 design canvas scaled to the window. It owns every part of
    the face, wires them to the processor, polls the processor on its display tick (it holds no
    parameter listeners) and tears everything down in the reverse of its member order.

    Members are public so the face's parts and the tests can reach them; only the editor writes
    them. Message thread only.
*/
class TolvaneDelayAudioProcessorEditor : public juce::AudioProcessorEditor, public tovik2::ui::ControllerContext
{
public:
    static constexpr int designWidth = 1240;
    static constexpr int designHeight = 840;

    explicit TolvaneDelayAudioProcessorEditor (TolvaneDelayAudioProcessor&);
    ~TolvaneDelayAudioProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void learnController (const juce::String& parameterId) override;

    //==============================================================================
    /** Closes every open value entry, dropping typed text. False when the editor went away. */
    bool closeOpenEntries();
    /** Shows engine 0 (A) or 1 (B); out-of-range values are clamped. */
    void selectEngine (int engine);
    /** Shows the current program in the selector and the header (after an A/B switch). */
    void refreshPresetDisplay();
    /** Takes the processor's loaded state into the selector and the header. */
    void syncPresetState();
    /** Shows the current user preset, or the current program when none is, in the selector and
        the header. */
    void showCurrentPreset();
    /** Opens the controller sheet over the editor. */
    void showControllerSheet();

    /** The display callback with its time stamp in seconds of the high-resolution clock. */
    void onVBlank (double timeSeconds);
    /** One display frame: polls the processor and moves every animation by dt milliseconds. */
    void tick (float dtMs);
    void introStep();
    /** A frame from the watchdog while display callbacks have stopped. */
    void onWatchdogFrame (float dtMs);
    /** Whether the face can be seen (showing, and its window on screen): only then does it tick. */
    bool isLive();

    /** Bakes the deck and knob art ahead of need while the editor has no window. */
    void prepareArt();
    /** Moves the editor's accent to the selected engine's, faded when `animate` and showing. */
    void updateAccent (bool animate);
    void setAccent (juce::Colour colour);
    /** The colour of the selected engine's machine character. */
    juce::Colour selectedEngineAccent() const;
    void updateEngineVisibility();
    void makeHeader();

    //==============================================================================
    // Header wiring (PluginEditorHeader.cpp)

    /** Moves the host program by one, wrapping around, and forgets a shown user preset. */
    void stepPreset (int delta);
    /** Loads a host program as one undo step of the user's, named after it. */
    void applyProgram (int program);
    /** Undoes or redoes one step; the selector and the header then name the preset whose values
        are back. */
    void undoOrRedo (bool redo);
    /** The header's brand painter: the maker's mark and the product word. */
    void paintHeaderTitle (juce::Graphics& g, float scale);

    /** Where paintHeaderTitle draws at a header scale, in header pixels. */
    struct HeaderTitleLayout
    {
        juce::Rectangle<float> mark;
        juce::Rectangle<float> word;
    };
    static HeaderTitleLayout headerTitleLayout (float scale, bool withMark);
    /** The word's font at a header scale, its kerning narrowed when the word would not fit `room`. */
    static juce::Font headerTitleFont (float scale, float room);

    //==============================================================================
    // Options menu and the update notice (PluginEditorOptions.cpp)

    /** Builds the options menu and opens it on the header's Options cap. */
    void showOptionsMenu();
    /** The options menu as it would open now; its items carry their own actions. */
    juce::PopupMenu buildOptionsMenu();
    /** Where and how wide the options menu opens. */
    juce::PopupMenu::Options optionsMenuPlacement();
    /** The reaction to "Reduce visual effects": the frame interval and the stage's own flag. */
    void onReduceEffectsChanged (bool reduce);
    /** Takes the process's update checker, configures it for this product and asks for a check. */
    void startUpdateCheck();

    //==============================================================================
    // Keyboard shortcuts (PluginEditorShortcuts.cpp)

    /** Fills the shortcut list once: the key handler and the sheet both read it. */
    void buildShortcuts();
    /** Opens the shortcut sheet over the whole editor. */
    void showShortcuts();
    /** Flips "bypass" as one named undo step. */
    void toggleBypass();

    //==============================================================================
    class EngineTab;

    /** Calls its action whenever a key of the global bay is clicked. */
    struct KeyGuard : juce::Button::Listener
    {
        std::function<void()> action;
        void buttonClicked (juce::Button*) override
        {
            if (action)
                action();
        }
    };

    struct IntroTiming
    {
        float stepMs = 40.0f;
        float baseMs = 280.0f;
        /** 0 done, 1 pending (starts on the next tick), 2 running. */
        int state = 0;
        int steps = 1;
        float elapsedMs = 0.0f;
        /** The whole intro's length. */
        float total() const noexcept { return std::max (520.0f, (float) (steps - 1) * stepMs + baseMs); }
    };

    /** The editor's hold on the art store: one more editor while it lives. Declared first so
        that it goes last. */
    struct ArtHold
    {
        ArtHold();
        ~ArtHold();
        juce::Image image;
    };

    /** Global knob slots. */
    enum KnobSlot
    {
        mixKnob = 0,
        widthKnob,
        outputKnob,
        swingKnob,
        nudgeKnob,
        duckKnob,
        attackKnob,
        releaseKnob,
        knobCount
    };

    //==============================================================================
    TolvaneDelayAudioProcessor& processor;
    ArtHold artHold;
    tvn::face::FaceLookAndFeel look;
    ostrel::family::art::Rebake rebake{*this, 200};
    tovik2::ui::RendererChoice renderer;
    std::unique_ptr<ostrel::family::Header> header;
    ostrel::presets::UserPresetMenu userPresetMenu;
    ostrel::presets::PresetComboBox presetBox;
    EchoStageDisplay stage;
    tvn::face::GlassTop glassTop{this};
    std::array<std::unique_ptr<EngineTab>, 2> tabs;
    std::array<std::unique_ptr<EngineColumn>, 2> columns;
    std::unique_ptr<tvn::face::WordChoice> routingWords;
    std::array<std::unique_ptr<tvnui::PrecisionKnob>, knobCount> globalKnobs;
    KeyGuard keyGuard;
    std::unique_ptr<ostrel::family::KeyBay> keyBay;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, 4> keyAttachments;
    int lastCharacter[2] = {-1, -1};
    std::atomic<float>* characterValues[2] = {nullptr, nullptr};
    int slowPollCounter = 0;
    /** Ticks that ran so far (the benchmarks' frame count). */
    juce::uint32 ticksRun = 0;
    int shownProgram = 0;
    int seenStateLoads = 0;
    int seenProgramChanges = 0;
    IntroTiming intro;
    tovik2::glass::ColourFade accentFade;
    double lastTickTime = -1.0;
    double frameInterval = 0.0125;
    double lastFrameTime = -1.0;
    float layoutScale = 1.0f;
    bool constructed = false;
    juce::Rectangle<int> glassBounds;
    tovik2::ui::ShortcutList shortcuts;
    std::unique_ptr<juce::Component> shortcutSheet;
    std::shared_ptr<ostrel::family::ShortcutSheetLook> shortcutLook;
    tovik2::ui::EditorSize editorSize{*this, savednames::editorSizeKey};
    std::unique_ptr<ostrel::midi::ControllerSheet> controllerSheet;
    tovik2::ui::TooltipHost tooltips{*this};
    tovik2::ui::SeenWatch seen{*this};
    /** The face went unseen after it had ticked: the next tick shows where things stand at once. */
    bool unseenSinceTick = false;
    tovik2::ui::FrameWatchdog watchdog;
    juce::VBlankAttachment vblank{this, [this] { onVBlank (juce::Time::getMillisecondCounterHiRes() * 0.001); }};
    /** The process's update checker, held while any editor is open. Declared last so that it
        goes first: its last holder waits for a running check to end. */
    std::shared_ptr<ostrel::updates::Checker> updateChecker;

private:
    void makeKnob (int slot, const juce::String& id, const juce::String& caption, double reset,
                   tovik2::ui::FeelSpec feel, std::function<juce::String (double)> text, const juce::String& tooltip);
    void buildPresetSelector();
    void buildKeyBay (juce::Colour accent);
    void onPresetChosen();
    void onUserPresetsChanged();
    void onStageLaneChanged (int lane);
    void closeLaneEntries (int lane);
    void onKeyBayClick();
    void onKeyMouse (juce::Component& key, const juce::MouseEvent& e);
    void watchCharacters();
    void slowPoll();
    void installHeaderCallbacks();
    void addUpdateNotice (juce::PopupMenu& menu);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaneDelayAudioProcessorEditor)
};

/** The editor factory the deliverables install into the processor
    (TolvaneDelayAudioProcessor::setEditorFactory). */
juce::AudioProcessorEditor* makeTolvaneDelayEditor (TolvaneDelayAudioProcessor& processor);

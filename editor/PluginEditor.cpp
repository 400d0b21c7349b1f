/*
 * Builds the plug-in's editor and keeps its parts in step: the stage, two tabs, two engine
 * columns, the global knobs, the key bay, the header and the preset selector. The stage holds the
 * selected lane, and the accent and the visible column are updated after it changes. Actions that
 * load a program, switch engine or open a menu or sheet first call `closeOpenEntries`; when that
 * returns false the editor has been deleted, and the caller must leave without touching a member.
 * Preset names flow from the processor and the user preset menu into the hidden selector, and from
 * its text into the header.
 */
#include "editor/PluginEditor.h"

#include "editor/EngineTab.h"
#include "editor/face/Accent.h"
#include "editor/EngineColumn.h"
#include "editor/face/ProductArt.h"
#include "editor/face/ValueText.h"
#include "family/art/ArtDrawing.h"
#include "family/art/Store.h"
#include "processor/PluginProcessor.h"
#include "toolkit/ui/SharedSettingsFile.h"
#include "toolkit/ui/GlyphCacheSlots.h"
#include "toolkit/ui/ShortcutSheet.h"

namespace
{
using Feel = tovik2::ui::FeelSpec;

// Mode, step, fine step, origin, fine drag, grid, grid tolerance, detent, detent tolerance, reset.
const Feel percentFeel{1, 5.0, 1.0, 0.0, 0.1, 0.0, 0.15, 0.0, 0.0, true};
const Feel outputFeel{1, 0.5, 0.1, 0.0, 0.1, 1.0, 0.15, 0.0, 0.35, true};
const Feel nudgeFeel{1, 1.0, 0.1, 0.0, 0.1, 0.0, 0.15, 0.0, 0.0, true};
const Feel envelopeFeel{2, 1.1, 1.02, 1.0, 0.1, 0.0, 0.15, 0.0, 0.0, true};
} // namespace

//==============================================================================
TolvaneDelayAudioProcessorEditor::ArtHold::ArtHold()
    : image (juce::Image::ARGB, 1, 1, true, juce::NativeImageType())
{
    // Counts this object as one more holder of the store's art for as long as it lives; the
    // destructor gives the hold back.
    ostrel::family::art::Store::holdersChanged (+1, 0);
}

TolvaneDelayAudioProcessorEditor::ArtHold::~ArtHold()
{
    ostrel::family::art::releaseEditorHold (image);
}

//==============================================================================
juce::AudioProcessorEditor* makeTolvaneDelayEditor (TolvaneDelayAudioProcessor& processor)
{
    // Ownership passes to the caller.
    return new TolvaneDelayAudioProcessorEditor (processor);
}

TolvaneDelayAudioProcessorEditor::TolvaneDelayAudioProcessorEditor (TolvaneDelayAudioProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
    , userPresetMenu (p.makeUserPresetAdapter(), this)
    , stage (p)
{
    userPresetMenu.refreshCurrentName();
    // The prompts answer after the popup has closed: only then is it known what is current.
    userPresetMenu.onPresetsChanged = [this] { onUserPresetsChanged(); };
    userPresetMenu.onPresetLoaded = [this] (const juce::String&) { showCurrentPreset(); };

    // The face draws about 250 distinct glyphs a frame; more than the renderer keeps by default.
    tovik2::ui::reserveGlyphCacheSlots (384);
    tvn::face::deckStore();
    setLookAndFeel (&look);

    characterValues[0] = processor.parameters.getRawParameterValue ("a_character");
    characterValues[1] = processor.parameters.getRawParameterValue ("b_character");
    // Engine A's accent is just a starting colour for the parts built below; `updateAccent` runs
    // once they all exist.
    const auto accent = tvn::face::characterAccent (tvn::face::machineCharacter (characterValues[0]));

    // The header comes before the selector, because `buildPresetSelector` ends by writing the
    // current preset name into the header and skips that step when there is none.
    makeHeader();
    buildPresetSelector();

    if (tovik2::ui::detail::SharedSettingsFile::getShared()->getBool (
            tovik2::ui::detail::SharedSettingsFile::Keys::reduceVisualEffects, false))
    {
        frameInterval = 0.03;
        stage.setReduceVisualEffects (true);
    }
    addAndMakeVisible (stage);
    addAndMakeVisible (glassTop);
    stage.onLaneSelected = [this] (int lane) { onStageLaneChanged (lane); };

    for (int i = 0; i < 2; ++i)
    {
        tabs[(size_t) i] = std::make_unique<EngineTab> (*this, i);
        addAndMakeVisible (*tabs[(size_t) i]);
    }
    for (int i = 0; i < 2; ++i)
    {
        columns[(size_t) i] = std::make_unique<EngineColumn> (processor, i);
        // Added without being made visible: `updateEngineVisibility` later shows the selected
        // engine's column and hides the other.
        addChildComponent (*columns[(size_t) i]);
    }

    // Each text becomes a juce::String before it joins a list: a braced list of CharPointer_UTF8
    // would take the const char* constructor and read every byte of the dash as a character.
    auto dash = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    // A knob's range as the parameter table bounds it.
    auto range = [] (GlobalParam::Index k, const char* unit)
    {
        const auto& row = GlobalParam::row (k);
        return tvn::face::rangeText (row.start, row.end, unit);
    };
    // The explanations are matched to the words by position, so a routing added or moved in one
    // list has to be changed in the other as well.
    routingWords = std::make_unique<tvn::face::WordChoice> (
        processor.parameters, "routing", juce::StringArray{"Dual", "Ping-pong", "Serial", "Mid/Side"}, 22.0f,
        juce::StringArray{dash ("Dual \xe2\x80\x94 the engines run in parallel."),
                          dash ("Ping-pong \xe2\x80\x94 the engines alternate left and right."),
                          dash ("Serial \xe2\x80\x94 A feeds B."),
                          dash ("Mid/Side \xe2\x80\x94 A is the centre, B the sides.")});
    routingWords->setTooltip (
        dash ("Routing \xe2\x80\x94 how the engines connect: Dual parallel, Ping-pong alternating, Serial A into B, "
              "Mid/Side centre and sides"));
    routingWords->beforeChange = [this] { return closeOpenEntries(); };
    addAndMakeVisible (*routingWords);

    makeKnob (mixKnob, "mix", "Mix", 22.0, percentFeel, tvn::face::percentText,
              dash ("Mix \xe2\x80\x94 dry is preserved to 50 %, wet reaches unity from 50 % (send-friendly). "
                    "Double-click resets"));
    makeKnob (widthKnob, "globalWidth", "Width", 100.0, percentFeel, tvn::face::percentText,
              dash ("Width \xe2\x80\x94 stereo width of the whole output, dry and wet; ") +
                  range (GlobalParam::globalWidth, "%") + ". Double-click resets");
    makeKnob (outputKnob, "outTrim", "Output", 0.0, outputFeel, tvn::face::decibelText,
              dash ("Output \xe2\x80\x94 final trim after the mix; ") + range (GlobalParam::outTrim, "dB") +
                  ". Double-click resets");
    makeKnob (swingKnob, "swing", "Swing", 50.0, percentFeel, tvn::face::percentText,
              dash ("Swing \xe2\x80\x94 shuffles synced repeats; 50 % straight, 66.7 % triplet feel. "
                    "Double-click resets"));
    makeKnob (nudgeKnob, "nudge", "Nudge", 0.0, nudgeFeel, tvn::face::millisecondText,
              dash ("Nudge \xe2\x80\x94 every repeat ahead of (-) or behind (+) the pocket; ") +
                  range (GlobalParam::nudge, "ms") + ". Double-click resets");
    makeKnob (duckKnob, "duckAmount", "Duck", 0.0, percentFeel, tvn::face::percentText,
              dash ("Duck \xe2\x80\x94 how far repeats dip under the dry signal; ") +
                  range (GlobalParam::duckAmount, "%") + ". Double-click resets");
    makeKnob (attackKnob, "duckAttack", "Attack", 5.0, envelopeFeel, tvn::face::millisecondText,
              dash ("Duck attack \xe2\x80\x94 how fast the dip clamps on when the dry hits; ") +
                  range (GlobalParam::duckAttack, "ms") + ". Double-click resets");
    makeKnob (releaseKnob, "duckRelease", "Release", 250.0, envelopeFeel, tvn::face::wholeMillisecondText,
              dash ("Duck release \xe2\x80\x94 how fast repeats bloom back after the dry drops; ") +
                  range (GlobalParam::duckRelease, "ms") + ". Double-click resets");

    buildKeyBay (accent);

    for (auto& column : columns)
        column->onEditStart = [this] { stage.closeEntry(); };
    // Together with the loop above this works in both directions: an edit in a column closes the
    // stage's entry, and an edit of a lane on the stage closes the entries for the same lane in
    // its column.
    stage.onBeforeLaneEdit = [this] (int lane) { closeLaneEntries (lane); };

    shortcutLook = std::make_shared<ostrel::family::ShortcutSheetLook> (ostrel::family::Theme (accent));
    buildShortcuts();

    updateEngineVisibility();
    updateAccent (false);
    setWantsKeyboardFocus (true);

    tovik2::ui::setAccessibleText (*this, "Ostrel Pendrel Delay", "Dual-engine character delay with depth staging");

    setResizable (true, true);
    // The largest size is 1.5 times the 1240 x 840 canvas in both directions.
    setResizeLimits (1000, 680, 1860, 1260);
    // JUCE calls `resized` from inside this call, so everything that gets laid out there has to be
    // built above this line.
    setSize (designWidth, designHeight);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    intro.steps = 3;
    intro.state = 1;
    intro.elapsedMs = 0.0f;
    introStep();

    watchdog.isActive = [this] { return isLive(); };
    tooltips.getWindow().editorSeen = [this] { return isLive(); };
    watchdog.onFrame = [this] (float dtMs) { onWatchdogFrame (dtMs); };
    // The test keeps the division away from zero. The result is in whole milliseconds, so 60
    // frames a second gives an interval of 16.
    if (watchdog.nominalFps >= 1)
        watchdog.startTimer (1000 / watchdog.nominalFps);
    else
        watchdog.stopTimer();

    // The stored size is restored while `constructed` is still false, and `prepareArt` follows so
    // that it works from the size the restore leaves behind.
    editorSize.restore();
    constructed = true;
    prepareArt();
    startUpdateCheck();
}

TolvaneDelayAudioProcessorEditor::~TolvaneDelayAudioProcessorEditor()
{
    (void) closeOpenEntries();
    // The caps hold a plain pointer to `keyGuard`, a member of this editor, so they must let go of
    // it before the members are destroyed.
    if (keyBay != nullptr)
        for (auto& cap : keyBay->caps)
            cap->removeListener (&keyGuard);
    // `look` is a member and is destroyed before the component base class, which must not be left
    // pointing at it.
    setLookAndFeel (nullptr);
}

//==============================================================================
void TolvaneDelayAudioProcessorEditor::makeKnob (int slot, const juce::String& id, const juce::String& caption,
                                                 double reset, tovik2::ui::FeelSpec feel,
                                                 std::function<juce::String (double)> text, const juce::String& tooltip)
{
    auto knob = std::make_unique<tvnui::PrecisionKnob> (processor.parameters, id, caption, reset, feel,
                                                        tvnui::PrecisionKnob::compact);
    // The slider has already produced a text with its default formatter by the time this is set,
    // so `refreshValueText` has to follow to show the value in the knob's own format.
    knob->slider.textFromValueFunction = std::move (text);
    knob->slider.setTooltip (tooltip);
    knob->refreshValueText();
    knob->onInteraction = [this] { stage.closeEntry(); };
    addAndMakeVisible (*knob);
    // The slot index is how `closeOpenEntries` finds the knob later. A new slot has to be added to
    // the list there too, or its entry would stay open.
    globalKnobs[(size_t) slot] = std::move (knob);
}

void TolvaneDelayAudioProcessorEditor::buildPresetSelector()
{
    presetBox.setTextWhenNothingSelected ("Default");
    ostrel::presets::addFactoryItems (presetBox);
    presetBox.onChange = [this] { onPresetChosen(); };
    // `onChange` is already connected, so a notification here would run `onPresetChosen` while the
    // editor is still being built.
    presetBox.setSelectedId (1, juce::dontSendNotification);
    presetBox.menu = &userPresetMenu;
    presetBox.idBase = 10000;
    presetBox.canAct = [this] { return closeOpenEntries(); };
    // The selector only carries the popup; the header's "Presets" cap is what the user sees.
    presetBox.setAlpha (0.0f);
    presetBox.setInterceptsMouseClicks (false, false);
    presetBox.setWantsKeyboardFocus (false);
    presetBox.setAccessible (false);
    addAndMakeVisible (presetBox);
    // Records the program that is current now, so that later checks compare against it instead of
    // an initial value.
    shownProgram = processor.getCurrentProgram();
    syncPresetState();
}

void TolvaneDelayAudioProcessorEditor::buildKeyBay (juce::Colour accent)
{
    keyBay = std::make_unique<ostrel::family::KeyBay> (ostrel::family::Theme (accent), tvn::face::productSet, "keys",
                                                       juce::StringArray{"Freeze", "Bypass", "Kill dry", "Mix lock"},
                                                       ostrel::family::KeyBay::multiple);
    const char* const tips[] = {
        "Freeze \xe2\x80\x94 holds the loops forever: input mutes, repeats sustain, click-free in and out",
        "Bypass \xe2\x80\x94 true bypass with a click-free crossfade; hosts can automate it",
        "Kill dry \xe2\x80\x94 mutes the dry path; for send/return use",
        "Mix lock \xe2\x80\x94 keeps Mix where it is when presets or A / B load"};
    // The key labels, `tips` and `ids` are matched by index: cap 0 is Freeze and is attached to
    // "freeze". Reordering one list alone would tie a key to another key's parameter.
    const char* const ids[] = {"freeze", "bypass", "killDry", "mixLock"};

    keyGuard.action = [this] { onKeyBayClick(); };
    for (size_t i = 0; i < keyBay->caps.size() && i < 4; ++i)
    {
        auto& cap = *keyBay->caps[i];
        cap.setTooltip (juce::String (juce::CharPointer_UTF8 (tips[i])));
        // One listener serves all four caps; a click on any of them runs `keyGuard.action`, which
        // closes the open entries.
        cap.addListener (&keyGuard);
        keyBay->setKeyStyle ((int) i, ostrel::family::KeyStyle{12.0f, false, true});
        tovik2::ui::setControllerParameter (cap, ids[i]);
        keyAttachments[i] =
            std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters, ids[i], cap);
    }
    keyBay->onContextClick = [this] (juce::Component& key, const juce::MouseEvent& e) { onKeyMouse (key, e); };
    addAndMakeVisible (*keyBay);
}

void TolvaneDelayAudioProcessorEditor::makeHeader()
{
    ostrel::family::Header::Spec spec;
    spec.title = "PENDREL DELAY";
    spec.keys = ostrel::family::Header::keyBaySpec();
    spec.artSet = tvn::face::productSet;
    spec.showPresets = true;
    spec.showOptions = true;
    spec.metrics = ostrel::family::Header::Metrics().forWidth ((float) designWidth);
    spec.keyPlacement = 1;
    spec.showUndoRedo = true;
    spec.brandWidth = 298.0f;
    // The header keeps this callback, so it must not outlive the editor.
    spec.paintBrand = [this] (juce::Graphics& g, float scale) { paintHeaderTitle (g, scale); };
    spec.minScale = 11.0f / 13.0f;
    spec.compact = false;

    // Lets the method run again to replace an existing header: the old one leaves the editor
    // before the assignment below destroys it.
    if (header != nullptr)
        removeChildComponent (header.get());
    header =
        std::make_unique<ostrel::family::Header> (ostrel::family::Theme (selectedEngineAccent()), std::move (spec));
    // A new header starts with empty callbacks and both undo flags false, so these have to be
    // supplied each time one is built.
    installHeaderCallbacks();
    header->setUndoRedoEnabled (processor.undoGuard.canUndo(), processor.undoGuard.canRedo());
    addAndMakeVisible (*header);
}

//==============================================================================
void TolvaneDelayAudioProcessorEditor::onPresetChosen()
{
    const int id = presetBox.getSelectedId();
    // Reads the flag and clears it in one step. It allows a factory preset to be chosen again when
    // its program is still current but a user preset was being shown over it.
    const bool reload = std::exchange (presetBox.userPresetWasShown, false);
    // Item ids are program numbers plus one, since a `ComboBox` uses 0 for no selection. With
    // program 2 current, choosing id 3 loads nothing unless `reload` is set, while id 4 applies
    // program 3.
    if (id >= 1 && (id != processor.getCurrentProgram() + 1 || reload))
    {
        if (!closeOpenEntries())
            return;
        applyProgram (id - 1);
    }
    if (header != nullptr)
        header->setPresetName (presetBox.getText());
}

void TolvaneDelayAudioProcessorEditor::onStageLaneChanged (int)
{
    updateAccent (true);
    updateEngineVisibility();
}

void TolvaneDelayAudioProcessorEditor::closeLaneEntries (int lane)
{
    // Any other lane number is ignored, because the value is used as an array index below.
    if (lane < 0 || lane > 1)
        return;
    // Closing an entry can delete the editor and the column with it, so the pointer is tested
    // again before each further call.
    juce::Component::SafePointer<EngineColumn> column (columns[(size_t) lane].get());
    if (column == nullptr)
        return;
    column->timeBlock.closeEntry();
    if (column != nullptr)
        column->depthRail->closeEntry();
    if (column != nullptr)
        column->feedbackKnob->closeEntry();
}

void TolvaneDelayAudioProcessorEditor::onKeyBayClick()
{
    juce::Component::SafePointer<TolvaneDelayAudioProcessorEditor> self (this);
    if (self != nullptr)
        (void) closeOpenEntries();
}

void TolvaneDelayAudioProcessorEditor::onKeyMouse (juce::Component& key, const juce::MouseEvent&)
{
    // A true result from `closeOpenEntries` speaks for the editor alone; the key that was clicked
    // needs a check of its own before the menu is attached to it.
    juce::Component::SafePointer<juce::Component> keyAlive (&key);
    if (closeOpenEntries() && keyAlive != nullptr)
        tvn::face::showControlMenu (*keyAlive, {-1, -1});
}

// Drops the entries of the stage, then both columns, then the global knobs. Returns false as soon
// as one of these calls has deleted the editor, and true when it is still there.
bool TolvaneDelayAudioProcessorEditor::closeOpenEntries()
{
    juce::Component::SafePointer<TolvaneDelayAudioProcessorEditor> self (this);
    stage.closeEntry();
    if (self == nullptr)
        return false;
    for (auto& column : columns)
        if (column != nullptr)
        {
            column->closeEntries();
            // Has to return from inside the loop: `columns` belongs to the editor, so even moving
            // on to the next element would read freed memory.
            if (self == nullptr)
                return false;
        }
    // Empty slots are skipped, so this can also run while some of the knobs have not been built.
    for (const int slot : {swingKnob, nudgeKnob, duckKnob, attackKnob, releaseKnob, mixKnob, widthKnob, outputKnob})
        if (auto& knob = globalKnobs[(size_t) slot])
        {
            knob->closeEntry();
            if (self == nullptr)
                return false;
        }
    return true;
}

void TolvaneDelayAudioProcessorEditor::selectEngine (int engine)
{
    // Out-of-range numbers go to the nearest engine: -1 selects 0 and 5 selects 1.
    engine = juce::jlimit (0, 1, engine);
    // Choosing the engine that is already selected changes nothing and leaves an open entry as it
    // is.
    if (engine == stage.selectedLane)
        return;
    if (!closeOpenEntries())
        return;
    // Must come before the updates below, since `updateEngineVisibility` reads the lane back from
    // the stage.
    stage.selectLane (engine);
    updateAccent (true);
    updateEngineVisibility();
    prepareArt();
}

void TolvaneDelayAudioProcessorEditor::updateEngineVisibility()
{
    const int selected = juce::jlimit (0, 1, stage.selectedLane);
    for (size_t i = 0; i < columns.size(); ++i)
    {
        if (columns[i] != nullptr)
            columns[i]->setVisible ((int) i == selected);
        // Both tabs are repainted, not just the new one: their `paint` reads the selected lane,
        // and the old tab has to lose its underline.
        if (tabs[i] != nullptr)
            tabs[i]->repaint();
    }
}

void TolvaneDelayAudioProcessorEditor::refreshPresetDisplay()
{
    // A user preset name takes precedence in `showCurrentPreset`, so it has to go for the
    // program's name to be shown.
    if (userPresetMenu.currentName.isNotEmpty())
        userPresetMenu.clearCurrentName();
    // The slot brought its own program: our own change, which the slow poll must not take for
    // the host's and close an entry opened since.
    shownProgram = processor.getCurrentProgram();
    // Shows the program without loading it again; with a notification `onPresetChosen` would run.
    presetBox.setSelectedId (processor.getCurrentProgram() + 1, juce::dontSendNotification);
    if (header != nullptr)
        header->setPresetName (presetBox.getText());
}

void TolvaneDelayAudioProcessorEditor::syncPresetState()
{
    // The counters are read before the name and program. If another load lands in between, the
    // stored count stays behind the processor's and the difference can still be noticed.
    seenStateLoads = processor.stateLoadedCount.load();
    seenProgramChanges = processor.programChangeCount.load();
    userPresetMenu.refreshCurrentName();
    showCurrentPreset();
}

void TolvaneDelayAudioProcessorEditor::showCurrentPreset()
{
    const auto& name = userPresetMenu.currentName;
    if (name.isNotEmpty())
    {
        // The selection is cleared first, because clearing it also empties the text; the user
        // preset's name is written afterwards.
        presetBox.setSelectedId (0, juce::dontSendNotification);
        presetBox.setText (name, juce::dontSendNotification);
        presetBox.repaint();
    }
    else
    {
        presetBox.setSelectedId (processor.getCurrentProgram() + 1, juce::dontSendNotification);
    }
    // Both cases end here, so the header shows the same text as the selector.
    if (header != nullptr)
        header->setPresetName (presetBox.getText());
}

void TolvaneDelayAudioProcessorEditor::onUserPresetsChanged()
{
    // After a save the settings are the saved preset's, though the menu leaves the shown-preset
    // record alone: naming it there lets the plug-in state, a reopened editor and a later undo
    // show it too. After a rename or a delete the record already agrees.
    if (userPresetMenu.currentName.isNotEmpty())
        processor.shownPreset.setUserPresetName (userPresetMenu.currentName);
    // Runs for an empty name as well, in which case the display falls back to the current program.
    showCurrentPreset();
}

//==============================================================================
void TolvaneDelayAudioProcessorEditor::learnController (const juce::String& parameterId)
{
    // Opening the sheet closes entries and can delete the editor, so `processor` is reached
    // through `this` only after the check.
    juce::Component::SafePointer<TolvaneDelayAudioProcessorEditor> self (this);
    showControllerSheet();
    if (self != nullptr)
        processor.midiLearn.startListening (parameterId);
}

void TolvaneDelayAudioProcessorEditor::showControllerSheet()
{
    if (!closeOpenEntries())
        return;
    juce::Component::SafePointer<TolvaneDelayAudioProcessorEditor> self (this);
    // The cast gives null when no shortcut sheet exists, and dismissing is then skipped. The two
    // sheets are not left open together.
    if (auto* sheet = dynamic_cast<tovik2::ui::ShortcutSheet*> (shortcutSheet.get()))
        sheet->dismiss();
    // Dismissing the sheet may have deleted the editor as well, hence a second check after the one
    // at the top.
    if (self == nullptr)
        return;
    if (controllerSheet == nullptr)
    {
        // Built on first use and kept, so later calls just open the same sheet again.
        controllerSheet = std::make_unique<ostrel::midi::ControllerSheet> (processor.midiLearn, *this, editorSize,
                                                                           ostrel::midi::SheetTheme{});
        // Passed as a function, so the sheet gets the accent of whichever engine is selected at
        // the moment it asks.
        controllerSheet->accentColour = [this] { return selectedEngineAccent(); };
    }
    controllerSheet->open();
}

void TolvaneDelayAudioProcessorEditor::visibilityChanged()
{
    seen.forget();
    if (!isVisible())
        (void) closeOpenEntries();
    renderer.apply (*this);
}

void TolvaneDelayAudioProcessorEditor::parentHierarchyChanged()
{
    // JUCE calls this when the editor or one of its parents is added, removed or moved to another
    // parent, so a change of native window shows up here.
    seen.forget();
    renderer.apply (*this);
}

/*
 * Builds the controls for one of two engines, binds them to that engine's parameters and keeps
 * their colour and enabled state current. Controls that start an edit report it through
 * onEditStart, while the noise and reverse keys and the word choices first call closeEntries() to
 * end edits open elsewhere in the column. updateControls() reads parameters and a meter to decide
 * which knobs apply, and setAccent() hands a new colour to the children. Closing an entry can lead
 * to the column's deletion, so the code checks a SafePointer before it goes on.
 */
#include "editor/EngineColumn.h"

#include "editor/RawValue.h"

#include "editor/face/Accent.h"
#include "editor/face/ControlMenu.h"
#include "editor/face/ProductArt.h"
#include "editor/face/ValueText.h"
#include "processor/PluginProcessor.h"
#include "toolkit/ui/ControllerHooks.h"

#include <cmath>

namespace
{
using Feel = tovik2::ui::FeelSpec;

// Mode, step, fine step, origin, fine drag, grid, grid tolerance, detent, detent tolerance, reset, reset value.
const Feel linear5{1, 5.0, 1.0, 0.0, 0.1, 0.0, 0.15, 0.0, 0.0, true, 50.0};
// Steps here are ratios, not amounts: 2^(1/12), about 1.0595, is a semitone, so one step up from
// 440 Hz gives about 466.2 Hz. The fine step is a tenth of a semitone.
const Feel semitone440{
    2, std::pow (2.0, 1.0 / 12.0), std::pow (2.0, 1.0 / 120.0), 440.0, 0.1, 0.0, 0.15, 0.0, 0.0, true, 2000.0};
const Feel linear1{1, 1.0, 0.1, 0.0, 0.1, 0.0, 0.15, 0.0, 0.0, true, 0.0};
// Steps like linear1, but adds a grid of 1 and a detent at 0 with a tolerance of 0.35; the other
// feels leave the grid and the detent tolerance at 0.
const Feel levelFeel{1, 1.0, 0.1, 0.0, 0.1, 1.0, 0.15, 0.0, 0.35, true, 0.0};

// The tooltips hold UTF-8 bytes for dashes and signs, which juce::String's plain char constructor
// does not decode.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

/** One knob of the row: suffix, caption, resets of A and B, feel, format and tooltip. */
struct KnobRowSpec
{
    const char* caption;
    // Engine 0 resets to the first value, the other engine to the second.
    double resetA, resetB;
    const Feel* feel;
    juce::String (*format) (double);
    // Null for Width, whose text depends on the engine and is built by widthTooltip().
    const char* tooltip;
};

/** The width knob's tooltip: its range from the parameter table, and what MID/SIDE makes of it for the engine. */
juce::String widthTooltip (int engine)
{
    // The two wordings follow updateControls(), which disables engine 0's width knob in MID/SIDE
    // and leaves engine 1's enabled.
    const auto& row = EngineParam::row (EngineParam::width);
    return juce::String (juce::CharPointer_UTF8 ("WIDTH \xe2\x80\x94 stereo width of this engine's repeats; ")) +
           tvn::face::rangeText (row.start, row.end, "%") + ", DEPTH narrows toward the back. " +
           (engine == 0 ? "In MID/SIDE, A is the mono center and WIDTH is stored"
                        : "In MID/SIDE it sets how wide B's side echoes are") +
           ". Double-click resets";
}

// Row order is shared by index with knobSuffixes and with the row constants such as widthRow and
// freqRow, so a row can only be moved together with those. Some literals are split right after a
// hex escape, as in "\xc2\xb1" "24 st", because the digits that follow would otherwise be read as
// part of the escape.
const KnobRowSpec knobRows[9] = {
    {"Age", 30.0, 35.0, &linear5, tvn::face::percentText,
     "AGE \xe2\x80\x94 wear: calibrated-new at 0, worn machine at 100; drives wow/flutter, head-gap loss, scrape, "
     "splice. Double-click resets"},
    {"Drive", 12.0, 8.0, &linear5, tvn::face::percentText,
     "DRIVE \xe2\x80\x94 saturation inside the loop, compounding every repeat; 0 is bit-transparent. Double-click "
     "resets"},
    {"Freq", 2000.0, 2000.0, &semitone440, tvn::face::frequencyText,
     "FREQ \xe2\x80\x94 loop filter corner; every recirculation is filtered again, so repeats darken or thin as they "
     "decay. Double-click resets"},
    {"Res", 15.0, 15.0, &linear5, tvn::face::percentText,
     "RES \xe2\x80\x94 loop filter resonance; high settings plus high feedback will sing. Double-click resets"},
    {"Diffuse", 8.0, 0.0, &linear5, tvn::face::percentText,
     "DIFFUSE \xe2\x80\x94 smears each repeat through four allpasses without moving its timing; 0 is bit-exact. "
     "Steps aside when the first echo (TIME, with NUDGE) is under 41 ms, where it cannot fit. Double-click resets"},
    {"Pitch", 0.0, 0.0, &linear1, tvn::face::pitchText,
     "PITCH \xe2\x80\x94 shift inside the loop, compounding per repeat into a shimmer ladder; \xc2\xb1"
     "24 st, raises the minimum time to about 72 ms"},
    {"Pan", 0.0, 0.0, &linear5, tvn::face::panText,
     "PAN \xe2\x80\x94 where this engine's repeats sit in the image; no effect in MID/SIDE routing. Double-click "
     "resets"},
    {"Width", 100.0, 100.0, &linear5, tvn::face::percentText, nullptr},
    {"Level", 0.0, -3.0, &levelFeel, tvn::face::decibelText,
     "LEVEL \xe2\x80\x94 this engine's level, how A and B balance; \xe2\x88\x92"
     "60 to +6 dB. Double-click resets"},
};

// Gives the parameter's live atomic, so that later reads need no lookup by id. An unknown id gives
// null, which release builds pass on because the assertion is not compiled in.
std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* raw = state.getRawParameterValue (id);
    // The ids come from the processor's own layout.
    jassert (raw != nullptr);
    return raw;
}

/** Until the editor's first tick gives the engine's own accent. */
ostrel::family::Theme firstTheme()
{
    return ostrel::family::Theme (juce::Colour (0xffffa94du));
}
} // namespace

//==============================================================================
EngineColumn::EngineColumn (TolvaneDelayAudioProcessor& p, int e)
    : processor (p)
    , engine (e)
    , noiseKey ("Noise", firstTheme(), tvn::face::productSet, "noise", true)
    , reverseKey ("Reverse", firstTheme(), tvn::face::productSet, "rev", true)
    , timeBlock (p, e)
    , machineBay (firstTheme(), tvn::face::productSet, "machine",
                  juce::StringArray (params::characterWords.data(), (int) params::characterWords.size()),
                  ostrel::family::KeyBay::single)
{
    // Children without a look of their own inherit this one, so setAccent() can recolour them
    // through it.
    setLookAndFeel (&look);
    // Clicks in the gaps between the controls go to whatever lies behind the column; the children
    // still receive theirs.
    setInterceptsMouseClicks (false, true);

    auto& state = processor.parameters;
    rawFilterType = rawValue (state, parameterId ("filterType"));
    rawRouting = rawValue (state, "routing");
    rawCharacter = rawValue (state, parameterId ("character"));

    const auto machineTip = utf8 ("Machine \xe2\x80\x94 the machine inside the feedback loop: Studio clean, Tape "
                                  "saturating, Bucket BBD, Ghost lo-fi. Sets the engine's light");
    // The machine keys stand for one choice parameter, so each gets the same parameter id and
    // tooltip.
    for (size_t i = 0; i < machineBay.caps.size(); ++i)
    {
        auto& cap = *machineBay.caps[i];
        tovik2::ui::setControllerParameter (cap, parameterId ("character"));
        cap.setTooltip (machineTip);
        machineBay.setKeyStyle ((int) i, ostrel::family::KeyStyle{12.0f, false, true});
    }
    machineBay.onContextClick = [] (juce::Component& key, const juce::MouseEvent&) {
        tvn::face::showControlMenu (key, {-1, -1});
    };
    // A click reports itself before it changes anything, also on the lit machine, which changes
    // nothing; the arrow keys and the wheel report through the change.
    machineBay.onKeyClicked = [this] (int)
    {
        if (onEditStart)
            onEditStart();
    };
    // Takes a copy, so onKeyClicked has to be assigned before this line.
    machineBay.onChange = machineBay.onKeyClicked;
    addAndMakeVisible (machineBay);
    machineBinding = std::make_unique<ostrel::family::ChoiceBinding> (state, parameterId ("character"), machineBay, 0);

    setUpKey (noiseKey, "noise",
              "Noise \xe2\x80\x94 the machine's noise floor: hiss, splice, clock whine; wear behaviors stay when off",
              noiseAttachment);
    setUpKey (reverseKey, "reverse",
              "Reverse \xe2\x80\x94 plays this engine's repeats backwards; the loop keeps recirculating forwards",
              reverseAttachment);

    addAndMakeVisible (timeBlock);

    feedbackKnob = std::make_unique<tvnui::PrecisionKnob> (
        state, parameterId ("feedback"), "Feedback", engine == 0 ? 38.0 : 25.0, linear5, tvnui::PrecisionKnob::stacked);
    feedbackKnob->slider.textFromValueFunction = tvn::face::percentText;
    feedbackKnob->slider.setTooltip (utf8 ("Feedback \xe2\x80\x94 repeat decay; over 100 % the loop self-oscillates "
                                           "(bounded). Wheel over a stage lane rides it, double-click resets"));
    // Assigning textFromValueFunction does not rebuild text that already exists, so the slider's
    // text and the knob's own are refreshed here.
    feedbackKnob->slider.updateText();
    feedbackKnob->refreshValueText();
    addAndMakeVisible (*feedbackKnob);

    auto* depth = state.getParameter (parameterId ("depth"));
    jassert (depth != nullptr);
    // The rail takes the parameter by reference, so the id has to exist in the layout. It also
    // gets the processor's undo guard, with which it opens its own undo steps.
    depthRail = std::make_unique<DepthRail> (*depth, "Depth", &processor.undoGuard);
    addAndMakeVisible (*depthRail);

    buildKnobs();

    // Word order is the parameter's choice order. Off has to stay first, because updateControls()
    // takes any index above 0 as an active filter.
    filterWord = makeWord ("filterType", {"Off", "LP", "HP", "BP"},
                           "Filter \xe2\x80\x94 loop filter type; Off is bit-transparent. It sits inside the feedback "
                           "path, so its effect compounds");
    pitchModeWord = makeWord ("pitchMode", {"Quartz", "Slide"},
                              "Pitch mode \xe2\x80\x94 Quartz randomizes splices, Slide glides the ratio");

    // Looks up onEditStart when it is called, so the owner may set it after construction. The
    // function is then copied to the nine knobs, the rail and the time block, which is why this
    // comes after buildKnobs().
    feedbackKnob->onInteraction = [this]
    {
        if (onEditStart)
            onEditStart();
    };
    for (auto& knob : knobs)
        knob->onInteraction = feedbackKnob->onInteraction;
    depthRail->onEditStart = feedbackKnob->onInteraction;
    timeBlock.onEditStart = feedbackKnob->onInteraction;

    accentFade.set (accentTarget);
    // Sets the first enabled states from the current parameters, without waiting for a later
    // update.
    updateControls();
}

EngineColumn::~EngineColumn()
{
    // Ends typed text and gestures while the controls and their bindings still exist.
    closeEntries();
    // Bindings before the controls they point at; the rest goes in reverse member order.
    machineBinding.reset();
    pitchModeWord.reset();
    filterWord.reset();
    for (auto& knob : knobs)
        knob.reset();
    depthRail.reset();
    feedbackKnob.reset();
    // JUCE requires a look to be detached before it is destroyed, and this one is a member of the
    // column.
    setLookAndFeel (nullptr);
}

void EngineColumn::setUpKey (ostrel::family::Key& key, const juce::String& suffix, const char* tooltip,
                             std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment)
{
    key.setTooltip (utf8 (tooltip));
    tovik2::ui::setControllerParameter (key, parameterId (suffix));
    // Fills the caller's member through the reference. The attachment refers to the key, so it
    // must not outlive it.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters,
                                                                                         parameterId (suffix), key);
    key.style = ostrel::family::KeyStyle{12.0f, false, true};
    key.repaint();
    // Set after the attachment is made: its first update may toggle the key, and in JUCE that can
    // run onClick while the column is still being built.
    key.onClick = [this] { closeEntries(); };
    key.onContextClick = [this] (juce::Component& k, const juce::MouseEvent&)
    {
        // Closing the entries may delete the column, the key or both, so both are checked before
        // the menu opens on the key.
        juce::Component::SafePointer<EngineColumn> self (this);
        juce::Component::SafePointer<juce::Component> keyAlive (&k);
        closeEntries();
        if (self != nullptr && keyAlive != nullptr)
            tvn::face::showControlMenu (*keyAlive, {-1, -1});
    };
    addAndMakeVisible (key);
}

void EngineColumn::buildKnobs()
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& row = knobRows[i];
        auto knob = std::make_unique<tvnui::PrecisionKnob> (processor.parameters, parameterId (knobSuffixes[i]),
                                                            row.caption, engine == 0 ? row.resetA : row.resetB,
                                                            *row.feel, tvnui::PrecisionKnob::side);
        // Width is tested first because its table entry has no tooltip; any other row without one
        // would get an empty string.
        knob->slider.setTooltip (i == widthRow            ? widthTooltip (engine)
                                 : row.tooltip != nullptr ? utf8 (row.tooltip)
                                                          : juce::String());
        addAndMakeVisible (*knob);
        knobs[i] = std::move (knob);
    }
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i]->slider.textFromValueFunction = knobRows[i].format;
    // The knobs made their first text before their format was installed, so it is made again here.
    // Without this they would show the old format until the value next changes.
    for (auto& knob : knobs)
    {
        knob->slider.updateText();
        knob->refreshValueText();
    }
}

std::unique_ptr<tvn::face::WordChoice> EngineColumn::makeWord (const juce::String& suffix,
                                                               const juce::StringArray& words, const char* tooltip)
{
    auto word = std::make_unique<tvn::face::WordChoice> (processor.parameters, parameterId (suffix), words, 14.0f,
                                                         juce::StringArray());
    word->setTooltip (utf8 (tooltip));
    // Called before the word changes its parameter. False reports that closing the entries deleted
    // the column, and the word with it.
    word->beforeChange = [this]
    {
        juce::Component::SafePointer<EngineColumn> self (this);
        closeEntries();
        return self != nullptr;
    };
    // The parent does not take ownership; the returned pointer has to be kept for as long as the
    // word is to be shown.
    addAndMakeVisible (*word);
    return word;
}

//==============================================================================
void EngineColumn::closeEntries()
{
    // Each close may run callbacks that delete the column, so self is tested after every one
    // before the next member is read.
    juce::Component::SafePointer<EngineColumn> self (this);
    timeBlock.closeEntry();
    if (self == nullptr)
        return;
    // The noise and reverse keys are wired to this method before the rail and the knobs exist, so
    // these pointers may still be null.
    if (depthRail != nullptr)
    {
        depthRail->closeEntry();
        if (self == nullptr)
            return;
    }
    if (feedbackKnob != nullptr)
    {
        feedbackKnob->closeEntry();
        if (self == nullptr)
            return;
    }
    for (auto& knob : knobs)
        if (knob != nullptr)
        {
            // After a deletion the knobs array is gone too, so the loop has to be left at once and
            // not merely skip an entry.
            knob->closeEntry();
            if (self == nullptr)
                return;
        }
}

// False means that a knob is missing or refused the change, or that the column was deleted; after
// a false result the caller cannot count on the column still existing.
bool EngineColumn::updateControls()
{
    juce::Component::SafePointer<EngineColumn> self (this);
    auto& meters = processor.router.meters;
    // A relaxed load is enough, because this is a single reading and no other data is taken to be
    // ready on the strength of it.
    const float shortMode = (engine == 0 ? meters.shortModeA : meters.shortModeB).load (std::memory_order_relaxed);
    const bool filterOn =
        tvn::face::rawOrDefault (rawFilterType, processor.parameters, parameterId ("filterType")) > 0.5f;
    // A choice parameter's raw value is its index held as a float, so it is rounded before the
    // comparison.
    const bool midSide = juce::roundToInt (tvn::face::rawOrDefault (rawRouting, processor.parameters, "routing")) == 3;

    // With routing at 3, engine 0 loses Pan and Width while engine 1 loses Pan alone. Freq and Res
    // depend on the filter being on, and Diffuse goes off while the engine's short mode is
    // reported.
    const std::pair<int, bool> states[] = {{diffuseRow, !(shortMode > 0.5f)},
                                           {freqRow, filterOn},
                                           {resRow, filterOn},
                                           {panRow, !midSide},
                                           {widthRow, !midSide || engine == 1}};
    for (const auto& [row, enabled] : states)
    {
        auto& knob = knobs[(size_t) row];
        // The order of the tests matters: null before the call, and self after it, because the
        // call itself may delete the column.
        if (knob == nullptr || !knob->setKnobEnabled (enabled) || self == nullptr)
            return false;
    }
    return self != nullptr;
}

void EngineColumn::setAccent (juce::Colour c)
{
    accent = c;
    // Changing the look repaints nothing by itself, and several controls hold their own copy of
    // the colour or theme, so they are updated one by one below.
    look.setAccent (c, tvn::face::secondShade (c));
    const ostrel::family::Theme theme (c);
    machineBay.theme = theme;
    machineBay.repaint();
    for (auto* word : {filterWord.get(), pitchModeWord.get()})
        if (word != nullptr)
        {
            // makeWord() does not set the scale, so the words receive the column's current one
            // here with the accent.
            word->scale = scale;
            word->accent = c;
            word->repaint();
        }
    for (auto* key : {&noiseKey, &reverseKey})
    {
        key->theme = theme;
        key->repaint();
    }
    if (depthRail != nullptr)
    {
        depthRail->setAccent (c);
        // DepthRail::setAccent() repaints at most its readout, so the cap's new light needs this
        // call.
        depthRail->repaint();
    }
    if (feedbackKnob != nullptr)
        feedbackKnob->setGlowColour (c);
    timeBlock.setAccent (c);
    for (auto& knob : knobs)
        if (knob != nullptr)
            knob->setGlowColour (c);
}

void EngineColumn::visibilityChanged()
{
    // Typed text and gestures would otherwise stay open on controls that can no longer be reached.
    if (!isVisible())
        closeEntries();
}

void EngineColumn::enablementChanged()
{
    // isEnabled() takes the parents into account, so disabling a component around the column
    // closes the entries too.
    if (!isEnabled())
        closeEntries();
}

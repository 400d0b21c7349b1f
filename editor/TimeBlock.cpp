/*
 * Shows and edits one engine's delay time, as a note division when the engine is synced and as
 * free time otherwise. Scrubbing, the wheel, taps, typed values and the division menu all write to
 * the processor's parameters and leave the readout alone. The parameter listener only raises a
 * flag, and refresh, which the editor's tick calls, turns it into new text and a repaint. Ending
 * an edit or notifying the host can delete this block, so the handlers keep a SafePointer and stop
 * once it is null. Gestures begun by a scrub are tracked by flags and ended in endScrub.
 */
#include "editor/TimeBlock.h"

#include "editor/face/LightType.h"
#include "editor/face/ProductArt.h"
#include "editor/face/ValueText.h"
#include "processor/PluginProcessor.h"
#include "toolkit/ui/ControllerHooks.h"

#include <cmath>

namespace
{
using tovik2::ui::FeelSpec;

// Colours the keys until setAccent replaces their themes.
constexpr juce::uint32 accentAtStart = 0xffffa94d;
constexpr juce::uint32 labelColour = 0xffb4bbc6;
constexpr juce::uint32 numeralColour = 0xffeef1f5;
constexpr juce::uint32 unitColour = 0xff7a828e;

/** Pointer travel before a press becomes a scrub. */
constexpr int scrubThresholdPx = 3;
/** Travel for one division when synced, and for doubling the free time. */
constexpr float pxPerDivision = 24.0f;
constexpr float pxPerOctave = 150.0f;
constexpr float fineScrub = 0.25f;
/** The free time's range, as the parameter table bounds it. */
constexpr float minTimeMs = EngineParam::row (EngineParam::time).start;
constexpr float maxTimeMs = EngineParam::row (EngineParam::time).end;
/** Taps further apart than this start over. */
constexpr double tapTimeoutMs = 3000.0;
/** Weight of the previous smoothed interval against the new one. */
constexpr double tapSmoothing = 0.4;
/** The effective delay is redrawn once it has moved this far. */
constexpr float shownDelayStepMs = 0.05f;

// The plain character constructor of juce::String expects ASCII, so the tooltips with dashes in
// them are decoded as UTF-8 here.
juce::String text (const char* utf8)
{
    return juce::String (juce::CharPointer_UTF8 (utf8));
}

// Rounds to the nearest pixel where a cast would cut towards zero: -0.75 becomes -1, not 0.
int R (float v)
{
    return juce::roundToInt (v);
}

// Checks the four keyboard modifiers only; mouse button flags held in the same object do not
// count.
bool plainMods (const juce::ModifierKeys& m)
{
    return !(m.isShiftDown() || m.isCtrlDown() || m.isCommandDown() || m.isAltDown());
}
} // namespace

// The factors are one semitone, about 1.0595, and a tenth of it, about 1.0058. From 500 ms, one
// step up gives about 529.7 ms or 502.9 ms.
const FeelSpec TimeBlock::semitoneFeel{
    FeelSpec::ratio, std::pow (2.0, 1.0 / 12.0), std::pow (2.0, 1.0 / 120.0), 1.0, 0.1, 0.0, 0.15, 0.0, 0.0, true, 0.0};
// Divisions are table rows, so the step is a fixed amount and not a ratio, and it is the same size
// in both places.
const FeelSpec TimeBlock::divisionFeel{FeelSpec::fixed, 1.0, 1.0, 0.0, 1.0, 0.0, 0.15, 0.0, 0.0, true, 0.0};

TimeBlock::TimeBlock (TolvaneDelayAudioProcessor& p, int e)
    : processor (p)
    , engine (e)
    , timeId (engineParameterId (e, "time").getParamID())
    , syncId (engineParameterId (e, "sync").getParamID())
    , divisionId (engineParameterId (e, "division").getParamID())
    , timeModeId (engineParameterId (e, "timeMode").getParamID())
    , syncKey ("Sync", ostrel::family::Theme (juce::Colour (accentAtStart)), tvn::face::productSet, "sync", true)
    , tapKey ("Tap", ostrel::family::Theme (juce::Colour (accentAtStart)), tvn::face::productSet, "tap", false)
{
    auto& state = processor.parameters;
    editWord.setTitle ("Edit");
    editWord.setWantsKeyboardFocus (true);
    editWord.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // A lookup gives null for an unknown id, so these pointers are checked before they are
    // dereferenced.
    timeParameter = state.getParameter (timeId);
    syncParameter = state.getParameter (syncId);
    divisionParameter = state.getParameter (divisionId);
    timeModeParameter = state.getParameter (timeModeId);
    rawSync = state.getRawParameterValue (syncId);
    rawTime = state.getRawParameterValue (timeId);
    rawDivision = state.getRawParameterValue (divisionId);

    coalescer.setOnBegin ([this] { beginTransaction ("Delay time"); });

    const auto blockTip = text ("TIME \xe2\x80\x94 drag the readout to scrub: note divisions when synced, ") +
                          tvn::face::rangeText (minTimeMs, maxTimeMs, "ms") +
                          " free. Shift = fine, wheel steps, double-click resets";
    setTooltip (blockTip);
    syncKey.setTooltip (text ("SYNC \xe2\x80\x94 locks this engine's time to the host tempo; 21 note values, "
                              "triplet and dotted included"));

    addAndMakeVisible (syncKey);
    // Keeps the key and the sync parameter in step in both directions. It refers to the key and
    // the state, so it has to go before either of them.
    if (syncParameter != nullptr)
        syncAttachment =
            std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, syncId, syncKey);
    tovik2::ui::setControllerParameter (syncKey, syncId);
    syncKey.style = ostrel::family::KeyStyle{12.0f, false, true};
    syncKey.repaint();
    syncKey.onContextClick = [this] (juce::Component&, const juce::MouseEvent&)
    {
        // Closing the entry can delete this block, and syncKey is one of its members, so the
        // pointer is checked before the menu is shown.
        juce::Component::SafePointer<TimeBlock> self (this);
        closeEntry();
        if (self != nullptr)
            tvn::face::showControlMenu (syncKey, {-1, -1});
    };
    // The attachment writes the parameter; this handler only ends whatever else was being edited.
    syncKey.onClick = [this] { (void) startInteraction(); };

    addAndMakeVisible (tapKey);
    tapKey.onClick = [this] { tap(); };
    tapKey.lit = false;
    tapKey.repaint();
    // Needed for the pressed state: the key lights up while it is held down, which a click
    // callback could not show.
    tapKey.addListener (this);
    tapKey.setTooltip (text ("TAP \xe2\x80\x94 tap a tempo to set this engine's free time; taps switch SYNC off"));

    if (timeModeParameter != nullptr)
    {
        timeModeWord = std::make_unique<tvn::face::WordChoice> (
            *timeModeParameter, juce::StringArray{"Repitch", "Fade"}, 14.0f, juce::StringArray{}, state.undoManager);
        timeModeWord->setTooltip (text ("TIME MODE \xe2\x80\x94 REPITCH glides like a tape transport (doppler), "
                                        "FADE crossfades cleanly at constant pitch"));
        timeModeWord->beforeChange = [this] { return startInteraction(); };
        addAndMakeVisible (*timeModeWord);
    }

    // The destructor removes this same set of ids; an id added here has to be added there too, or
    // the state would keep a dangling listener.
    for (const auto* id : {&timeId, &syncId, &divisionId, &timeModeId})
        state.addParameterListener (*id, this);

    tovik2::ui::setAccessibleText (*this, engineTitle (" time"), "drag the readout to scrub the delay time");
    tovik2::ui::setAccessibleText (syncKey, engineTitle (" sync"), "sync the delay time to the host tempo");
    tovik2::ui::setAccessibleText (tapKey, engineTitle (" tap tempo"), "tap a tempo to set the free delay time");
    setWantsKeyboardFocus (true);
    syncKey.setWantsKeyboardFocus (true);
    tapKey.setWantsKeyboardFocus (true);
    if (timeModeWord != nullptr)
    {
        tovik2::ui::setAccessibleText (*timeModeWord, engineTitle (" time-change mode"),
                                       "repitch glides like tape, fade crossfades at constant pitch");
        timeModeWord->setWantsKeyboardFocus (true);
    }

    if (timeParameter != nullptr)
    {
        entry = std::make_unique<tovik2::ui::ParameterValueEntry> (*timeParameter, engineTitle (" time"), blockTip,
                                                                   &processor.undoGuard);
        entry->hideName();
        entry->setFeel (semitoneFeel);
        entry->setComponentID (timeId);
        // Copied so that the parser below holds its own id and does not reach back into the block.
        const auto id = timeId;
        entry->setConverters ([] (float v) { return tvn::face::delayTimeText (v); },
                              [id] (const juce::String& t) { return tvn::face::parseNativeValue (id, t); });
        // Typing and scrubbing must not overlap, so starting to type first ends the scrub and its
        // gestures. That can delete the block, hence the check before the owner is told.
        entry->onBeginEdit = [this]
        {
            juce::Component::SafePointer<TimeBlock> self (this);
            endScrub();
            if (self != nullptr && onEditStart)
                onEditStart();
        };
        addChildComponent (*entry);
    }

    editWord.setTooltip ("Enter an exact free time, or choose a synced note division. The main readout still "
                         "scrubs and double-click resets.");
    editWord.onClick = [this] { openExact(); };
    addAndMakeVisible (editWord);

    setInterceptsMouseClicks (true, true);
    // Fills the readout at once, so the first paint does not depend on a tick having run.
    refreshText();
}

// SafePointers to this block still resolve here, because they are cleared later, in the base
// class's destructor. The checks inside closeEntry therefore pass, and any open gesture is ended.
// Listeners and the attachment go next, while the objects they refer to still exist.
TimeBlock::~TimeBlock()
{
    closeEntry();
    auto& state = processor.parameters;
    for (const auto* id : {&timeId, &syncId, &divisionId, &timeModeId})
        state.removeParameterListener (*id, this);
    tapKey.removeListener (this);
    syncAttachment.reset();
    timeModeWord.reset();
    coalescer.detach();
    entry.reset();
}

// The suffix brings its own leading space: engine 1 with " sync" gives "Engine B sync".
juce::String TimeBlock::engineTitle (const char* suffix) const
{
    return juce::String ("Engine ") + (engine == 0 ? "A" : "B") + suffix;
}

// A missing parameter reads as not synced, so the block falls back to free time.
bool TimeBlock::isSynced() const
{
    return rawSync != nullptr && rawSync->load() > 0.5f;
}

void TimeBlock::beginTransaction (const juce::String& name)
{
    processor.undoGuard.beginNewTransaction (name);
}

// Takes the value in the parameter's own units. The begin and end calls frame it as one complete
// edit for the host, and no member of the block is touched after the host is notified.
void TimeBlock::setInOneGesture (juce::RangedAudioParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    parameter.endChangeGesture();
}

// The common start of a new edit: it closes the typed entry, ends a scrub and tells the owner.
// False means the block was deleted on the way, and the caller must then return without touching a
// member.
bool TimeBlock::startInteraction()
{
    juce::Component::SafePointer<TimeBlock> self (this);
    closeEntry();
    if (self != nullptr && onEditStart)
        onEditStart();
    return self != nullptr;
}

// Parameter listeners can be called from the audio thread, so no text is built and nothing is
// repainted here; refresh picks the flag up.
void TimeBlock::parameterChanged (const juce::String&, float)
{
    dirty.exchange (true);
}

void TimeBlock::buttonStateChanged (juce::Button* button)
{
    if (button != &tapKey)
        return;
    tapKey.lit = tapKey.getState() == juce::Button::buttonDown;
    tapKey.repaint();
}

//==============================================================================
void TimeBlock::refresh()
{
    juce::Component::SafePointer<TimeBlock> self (this);
    // Hides the entry when typing has finished, and also when sync was switched on during typing,
    // as the entry edits only the free time.
    if (entry != nullptr && entry->isVisible() && (!entry->isEditing() || isSynced()))
    {
        entry->cancelEdit();
        entry->coalescer.flush();
        if (self == nullptr)
            return;
        entry->setVisible (false);
    }

    const auto& meters = processor.router.meters;
    const float delay = (engine == 0 ? meters.delayMsA : meters.delayMsB).load (std::memory_order_relaxed);
    // Compared with the last drawn value and not the last measured one, so a slow drift adds up
    // until it shows. After 500.00 ms, 500.04 is skipped and 500.06 is drawn.
    if (std::abs (delay - shownDelay) > shownDelayStepMs)
    {
        shownDelay = delay;
        repaint();
    }

    // The flag is cleared before the values are read. A change that arrives during the read raises
    // it again and is shown on the next tick.
    if (dirty.exchange (false))
    {
        refreshText();
        repaint();
    }
}

TimeBlock::Texts TimeBlock::textsFor (bool synced, float division, float timeMs, float tempoBpm)
{
    Texts t;
    if (synced)
    {
        // Rounded and clamped before it is used as an index, so an odd raw value cannot read
        // outside the table.
        const int i = juce::jlimit (0, numNoteDivisions - 1, juce::roundToInt (division));
        const auto& d = divisionTable()[(size_t) i];
        // A whole note lasts 240 / bpm seconds. At 120 bpm that is 2 s, so a quarter note, 0.25 of
        // it, gives 500 ms. The floor of 1 bpm avoids a division by zero while the tempo reads as
        // 0.
        const double ms = 240.0 / std::max ((double) tempoBpm, 1.0) * d.wholeNotes * 1000.0;
        t.main = d.label;
        t.detail = tvn::face::fixedText (ms, 1) + " ms at " + tvn::face::fixedText (tempoBpm, 1) + " bpm";
    }
    else if (timeMs >= 1000.0f)
    {
        // Two decimals in seconds from 1000 ms up: 1500 ms reads as 1.50 s.
        t.main = tvn::face::fixedText (timeMs / 1000.0f, 2);
        t.unit = "s";
    }
    else
    {
        t.main = juce::String (juce::roundToInt (timeMs));
        t.unit = "ms";
    }
    return t;
}

void TimeBlock::refreshText()
{
    const bool synced = isSynced();
    // Controller mapping follows the readout, so the block stands for the division when synced and
    // for the time when free.
    tovik2::ui::setControllerParameter (*this, synced ? divisionId : timeId);
    texts = textsFor (synced, rawDivision != nullptr ? rawDivision->load() : 13.0f,
                      rawTime != nullptr ? rawTime->load() : 500.0f,
                      processor.router.meters.tempoBpm.load (std::memory_order_relaxed));
}

// Drops unfinished typing and flushes pending steps before hiding. The flush can notify the host,
// so the block is checked again before the entry is touched.
void TimeBlock::hideEntry()
{
    if (entry == nullptr)
        return;
    juce::Component::SafePointer<TimeBlock> self (this);
    entry->cancelEdit();
    entry->coalescer.flush();
    if (self != nullptr)
        entry->setVisible (false);
}

void TimeBlock::closeEntry()
{
    juce::Component::SafePointer<TimeBlock> self (this);
    hideEntry();
    if (self != nullptr)
        endScrub();
}

// May be called at any time: with no scrub running, the flags are false and no gesture is ended.
// Mouse release, lost focus, hiding, disabling and new edits all rely on that.
void TimeBlock::endScrub()
{
    juce::Component::SafePointer<TimeBlock> self (this);
    scrubbing = false;
    coalescer.flush();
    if (self == nullptr)
        return;
    const bool wasDragging = std::exchange (dragging, false);
    // Both flags are taken before either gesture ends: ending one can lead the host to delete the
    // block. The parameters belong to the processor, so the other gesture still ends then.
    auto* const endTime = std::exchange (timeGestureBegun, false) ? timeParameter : nullptr;
    auto* const endDivision = std::exchange (divisionGestureBegun, false) ? divisionParameter : nullptr;
    if (endTime != nullptr)
        endTime->endChangeGesture();
    if (endDivision != nullptr)
        endDivision->endChangeGesture();
    if (wasDragging && self != nullptr)
        repaint();
}

//==============================================================================
juce::PopupMenu TimeBlock::divisionMenu() const
{
    // The block's own look (the column's): a menu without one is drawn in the framework's default.
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // With no raw value, -1 matches no row, so nothing is ticked.
    const int current = rawDivision != nullptr ? juce::roundToInt (rawDivision->load()) : -1;
    // Item ids start at 1, because a popup menu returns 0 when it is dismissed. chooseDivision
    // takes the 1 off again.
    for (int i = 0; i < numNoteDivisions; ++i)
        menu.addItem (i + 1, divisionTable()[(size_t) i].label, true, i == current);
    return menu;
}

void TimeBlock::chooseDivision (int result)
{
    // Covers a dismissed menu, whose result is 0. Result 14 selects table row 13.
    if (result < 1 || result > numNoteDivisions || divisionParameter == nullptr)
        return;
    // The menu is asynchronous, so another edit may have begun since it opened.
    if (!startInteraction())
        return;
    beginTransaction ("Delay division");
    setInOneGesture (*divisionParameter, (float) (result - 1));
}

void TimeBlock::openExact()
{
    if (!startInteraction())
        return;

    if (isSynced())
    {
        // The menu can outlive the block. The deletion check dismisses it, and the callback tests
        // the pointer as well before it acts.
        juce::Component::SafePointer<TimeBlock> self (this);
        divisionMenu().showMenuAsync (
            juce::PopupMenu::Options().withTargetComponent (&editWord).withDeletionCheck (*this),
            [self] (int result)
            {
                if (self != nullptr)
                    self->chooseDivision (result);
            });
    }
    else if (entry != nullptr)
    {
        // Shown before editing begins, since a hidden component cannot take the keyboard focus.
        entry->setVisible (true);
        entry->beginEdit();
    }
}

// The first tap only sets the starting point; the time is written from the second tap on.
void TimeBlock::tap()
{
    juce::Component::SafePointer<TimeBlock> self (this);
    if (!startInteraction())
        return;

    // A clock that has been set replaces the system timer, so the intervals can be driven from
    // outside.
    const double now = clock ? clock() : juce::Time::getMillisecondCounterHiRes();
    if (lastTap > 0.0 && now - lastTap < tapTimeoutMs)
    {
        const double interval = now - lastTap;
        // Taps at 1000, 1500 and 2100 ms give 500 first, then 0.4 * 500 + 0.6 * 600 = 560 ms. Zero
        // means there is no earlier interval to mix in.
        smoothedInterval =
            smoothedInterval == 0.0 ? interval : tapSmoothing * smoothedInterval + (1.0 - tapSmoothing) * interval;
        const float ms = (float) juce::jlimit ((double) minTimeMs, (double) maxTimeMs, smoothedInterval);

        // Sync off and the new time are one edit, to undo and to the host.
        beginTransaction ("Tap tempo");
        // Written only when sync is on, so taps in free time send the host no needless sync edit.
        if (syncParameter != nullptr && syncParameter->getValue() > 0.5f)
            setInOneGesture (*syncParameter, 0.0f);
        if (self == nullptr)
            return;
        if (timeParameter != nullptr)
            setInOneGesture (*timeParameter, ms);
        if (self == nullptr)
            return;
    }
    else
    {
        // A long pause drops the old average, so a new tempo is not pulled towards the last one.
        smoothedInterval = 0.0;
    }
    lastTap = now;
}

//==============================================================================
void TimeBlock::mouseMove (const juce::MouseEvent& e)
{
    const bool inside = scrubRect.contains (e.getPosition());
    // The cursor and the paint change only when the pointer crosses the edge of the readout, not
    // on every move.
    if (inside == hover)
        return;
    hover = inside;
    setMouseCursor (hover ? juce::MouseCursor::UpDownLeftRightResizeCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void TimeBlock::mouseDown (const juce::MouseEvent& e)
{
    if (!startInteraction())
        return;

    const bool inside = scrubRect.contains (e.getPosition());
    if (e.mods.isPopupMenu())
    {
        scrubbing = dragging = false;
        if (inside)
            tvn::face::showControlMenu (*this, {-1, -1});
        return;
    }
    if (isEnabled() && inside && e.mods.isLeftButtonDown())
    {
        scrubbing = true;
        dragging = false;
        // The start values are fixed here, and the whole drag is worked out from them. No gesture
        // opens yet, so a plain click leaves no edit behind.
        scrubAccumulator = lastDistance = 0.0f;
        scrubStartTime = rawTime != nullptr ? rawTime->load() : 500.0f;
        scrubStartDivision = rawDivision != nullptr ? juce::roundToInt (rawDivision->load()) : 13;
        return;
    }
    scrubbing = dragging = false;
}

void TimeBlock::mouseDrag (const juce::MouseEvent& e)
{
    if (!scrubbing)
        return;
    juce::Component::SafePointer<TimeBlock> self (this);
    const auto travel = e.position - e.mouseDownPosition;
    const int dx = juce::roundToInt (travel.x);
    const int dy = juce::roundToInt (travel.y);

    if (!dragging)
    {
        // Travel of 3 px on both axes is still a click; 4 px on either one starts the scrub.
        if (std::abs (dx) <= scrubThresholdPx && std::abs (dy) <= scrubThresholdPx)
            return;
        dragging = true;
        // Wheel steps still pending belong to the edit before this one, so they are finished
        // before the new transaction starts.
        coalescer.flush();
        if (self == nullptr)
            return;
        beginTransaction ("Delay time");
        if (timeParameter != nullptr)
        {
            // Set before the host is told, so if the call leads back into endScrub, the gesture is
            // ended there.
            timeGestureBegun = true;
            timeParameter->beginChangeGesture();
        }
        if (self == nullptr)
            return;
        // Both gestures are opened because sync can change in the middle of a drag, after which
        // the drag writes the other parameter.
        if (divisionParameter != nullptr)
        {
            divisionGestureBegun = true;
            divisionParameter->beginChangeGesture();
        }
        if (self == nullptr)
            return;
    }

    // Right and up lengthen the time.
    const float distance = (float) (dx - dy);
    // Adds up the movement since the last event instead of scaling the total, so pressing Shift
    // halfway does not make the value jump. 48 px plain and then 40 px with Shift give 58.
    scrubAccumulator += (distance - lastDistance) * (e.mods.isShiftDown() ? fineScrub : 1.0f);
    lastDistance = distance;

    if (isSynced())
    {
        if (divisionParameter == nullptr)
            return;
        // Truncation leaves the start row unchanged for less than 24 px either way. An accumulated
        // 58 px is 2.4 rows and moves two.
        const int index = juce::jlimit (0, numNoteDivisions - 1,
                                        scrubStartDivision + (int) std::trunc (scrubAccumulator / pxPerDivision));
        const float normalised = (float) index / (float) (numNoteDivisions - 1);
        // Many drag events land on the same row; the host is notified only when the row differs.
        if (std::abs (divisionParameter->getValue() - normalised) > 0.001f)
            divisionParameter->setValueNotifyingHost (normalised);
    }
    else if (timeParameter != nullptr)
    {
        // From a start of 500 ms, 75 px gives 500 * 2^0.5, about 707 ms, and -150 px gives 250 ms.
        // Working from the start value keeps rounding errors from building up.
        const float ms =
            juce::jlimit (minTimeMs, maxTimeMs, scrubStartTime * std::pow (2.0f, scrubAccumulator / pxPerOctave));
        timeParameter->setValueNotifyingHost (timeParameter->convertTo0to1 (ms));
    }
    if (self != nullptr)
        repaint();
}

void TimeBlock::mouseUp (const juce::MouseEvent&)
{
    endScrub();
}

// The mouse release may never arrive once the focus is gone, and the host would be left with open
// gestures.
void TimeBlock::focusLost (FocusChangeType)
{
    endScrub();
}

void TimeBlock::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Picked before the other edits are closed. The parameter belongs to the processor, so the
    // pointer stays valid, and nothing of the block is used after the host is notified.
    auto* target = isSynced() ? divisionParameter : timeParameter;
    if (!scrubRect.contains (e.getPosition()) || target == nullptr)
        return;
    if (!startInteraction())
        return;
    beginTransaction ("Reset delay time");
    target->beginChangeGesture();
    // The default is already normalised and needs no conversion.
    target->setValueNotifyingHost (target->getDefaultValue());
    target->endChangeGesture();
}

void TimeBlock::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Away from the readout the base class hands the wheel to the parent, so a scrolling parent
    // still gets it.
    if (!scrubRect.contains (e.getPosition()))
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }
    juce::Component::SafePointer<TimeBlock> self (this);
    // startInteraction is not used here: it runs endScrub, whose flush would cut a run of wheel
    // steps into separate edits. The scrub is ended only when a drag is really under way.
    hideEntry();
    if (self == nullptr)
        return;
    // Ending the scrub's gestures can lead the host to delete the editor, this block with it.
    if (dragging)
        endScrub();
    if (self == nullptr)
        return;
    scrubbing = false;
    if (onEditStart)
        onEditStart();
    if (self == nullptr)
        return;

    const bool synced = isSynced();
    // Chosen again on each wheel event, since sync may have changed since the last one.
    coalescer.setParameter (synced ? divisionParameter : timeParameter);
    if (self == nullptr)
        return;
    const int steps = tovik2::ui::wheelSteps (wheelState, wheel, e.eventTime.toMilliseconds());
    if (steps == 0)
        coalescer.touch();
    else
        coalescer.step (steps, synced ? divisionFeel : semitoneFeel, e.mods.isShiftDown());
}

bool TimeBlock::keyPressed (const juce::KeyPress& key)
{
    // Only a bare Return is taken; other keys, and Return with a modifier, pass on to the parent.
    if (key.getKeyCode() != juce::KeyPress::returnKey || !plainMods (key.getModifiers()))
        return false;
    openExact();
    return true;
}

void TimeBlock::visibilityChanged()
{
    // A hidden block must not leave a gesture open or an entry half typed.
    if (!isVisible())
        closeEntry();
}

void TimeBlock::enablementChanged()
{
    if (!isEnabled())
        closeEntry();
}

//==============================================================================
void TimeBlock::paint (juce::Graphics& g)
{
    // The positions and sizes below are at the design size and multiplied by the scale.
    const float s = scale;
    tvn::face::drawTextLeft (g, tvn::face::storeFont (13.0 * s, 0, 0.0f), juce::Colour (labelColour), "Time", 6.0f * s,
                             14.0f * s);

    juce::Font numerals = tvn::face::storeFont (40.0 * s, 0, 0.0f);
    // Uses the light typeface when it is loaded; otherwise the store font above stands in at the
    // same height.
    if (auto* light = tvn::face::LightType::getInstance(); light != nullptr && light->typeface != nullptr)
        numerals = juce::Font (light->typeface).withHeight (40.0f * s);
    const auto numeralTone = juce::Colour (numeralColour).withMultipliedAlpha (hover ? 1.0f : 0.96f);
    tvn::face::drawTextLeft (g, numerals, numeralTone, texts.main, 6.0f * s, 58.0f * s);

    if (texts.unit.isNotEmpty())
        tvn::face::drawTextLeft (g, tvn::face::storeFont (15.0 * s, 0, 0.0f), juce::Colour (unitColour), texts.unit,
                                 6.0f * s + tvn::face::storeTextWidth (numerals, texts.main) + 6.0f * s, 65.0f * s);

    // When synced, the detail holds the computed length and tempo. In free time it is empty, and
    // the delay the engine reports is shown instead.
    const auto detail = texts.detail.isNotEmpty() ? texts.detail : tvn::face::fixedText (shownDelay, 1) + " ms";
    tvn::face::drawTextLeft (g, tvn::face::storeFont (11.0 * s, 0, 0.0f),
                             dragging ? accent : juce::Colour (labelColour), detail, 6.0f * s, 88.0f * s);
}

void TimeBlock::resized()
{
    const float s = scale;
    // Measured at the design size and scaled afterwards, so the Edit word keeps its distance from
    // the painted label at any scale.
    const auto label = tvn::face::storeFont (13.0, 0, 0.0f);
    editWord.setBounds (R ((tvn::face::storeTextWidth (label, "Time") + 12.0f) * s), R (2.0f * s),
                        R ((tvn::face::storeTextWidth (label, "Edit") + 12.0f) * s), R (24.0f * s));
    if (timeModeWord != nullptr)
        timeModeWord->setBounds (R (-1.0f * s), R (104.0f * s), R (timeModeWord->naturalWidth() * s), R (30.0f * s));

    // The two keys take their bounds from the whole canvas, not from this block's size, so they
    // depend on setCanvas having run.
    const juce::Rectangle<int> canvas (canvasOrigin.x, canvasOrigin.y, canvasSize.x, canvasSize.y);
    tapKey.setBounds (tapKey.regionBounds (canvas));
    tapKey.repaint();
    syncKey.setBounds (syncKey.regionBounds (canvas));
    syncKey.repaint();

    // At scale 1 this covers y from 20 to 98, which leaves the label row above and the time mode
    // word at 104 free of scrubbing.
    scrubRect = {R (0.0f), R (20.0f * s), R (162.0f * s), R (78.0f * s)};
    if (entry != nullptr)
        entry->setBounds (R (2.0f * s), R (38.0f * s), R (150.0f * s), R (40.0f * s));
}

void TimeBlock::setCanvas (float newScale, juce::Point<int> origin, juce::Point<int> size)
{
    scale = newScale;
    canvasOrigin = origin;
    canvasSize = size;
    if (entry != nullptr)
    {
        if (!entry->boxed)
        {
            entry->boxed = true;
            entry->repaint();
        }
        // The first call changes the text already in the field and the second the text typed
        // later; either one alone could leave mixed sizes.
        entry->getTextEditor().applyFontToAllText (tvn::face::storeFont (15.0 * scale, 1, 0.0f));
        entry->getTextEditor().setFont (tvn::face::storeFont (15.0 * scale, 1, 0.0f));
    }
    if (timeModeWord != nullptr)
    {
        timeModeWord->accent = accent;
        timeModeWord->scale = scale;
    }
    editWord.scale = scale;
    editWord.colour = juce::Colour (unitColour);
    editWord.repaint();
    // Called directly because the scale or canvas can change while the block's own bounds stay the
    // same, and then no layout would follow.
    resized();
    repaint();
}

// Runs on each tick of a colour fade, so it only passes colours on and repaints; no bounds are
// worked out here.
void TimeBlock::setAccent (juce::Colour c)
{
    accent = c;
    if (entry != nullptr)
    {
        entry->backgroundColour = juce::Colour (0xff0b0d11);
        entry->textColour = juce::Colour (numeralColour);
        entry->accentColour = c;
        entry->applyEditorColours();
        entry->repaint();
    }
    syncKey.theme = ostrel::family::Theme (c);
    syncKey.repaint();
    tapKey.theme = ostrel::family::Theme (c);
    tapKey.repaint();
    if (timeModeWord != nullptr)
    {
        timeModeWord->scale = scale;
        timeModeWord->accent = c;
        timeModeWord->repaint();
    }
    repaint();
}

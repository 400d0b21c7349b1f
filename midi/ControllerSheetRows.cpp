// The rows of the sheet's list and the list's keyboard actions: Return
// learns the selected control, Delete removes its mapping.

#include "midi/ControllerSheetRow.h"

#include "toolkit/ui/ControllerHooks.h"

namespace ostrel::midi
{
namespace
{
/** A row that is neither selected nor hovered draws its name this far towards the dim colour. */
constexpr float restingNameBlend = 0.55f;

/** A hovered row's fill keeps this much of the well colour's alpha. */
constexpr float hoverFillAlpha = 0.55f;

// The escaped dashes in these texts are UTF-8 bytes, which a plain juce::String constructor would
// not decode.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

// Adds the three words as hidden children; updateWords decides later which of them show.
ControllerSheet::Row::Row (ControllerSheet& s)
    : sheet (s)
    , learnWord ("Learn", utf8 ("LEARN \xe2\x80\x94 move a hardware control to bind the next CC to this parameter"))
    , removeWord ("Remove", utf8 ("REMOVE \xe2\x80\x94 remove this mapping; the parameter stays at its current value"))
    , cancelWord ("Cancel", utf8 ("CANCEL \xe2\x80\x94 stop listening for a controller"))
{
    for (auto* word : {&learnWord, &removeWord, &cancelWord})
    {
        // A pointer into the sheet, so the words follow its current theme and scale and must not
        // outlive it.
        word->theme = &sheet.themeBlock;
        // Lets the row hear the mouse enter and leave its words, which would otherwise go to the
        // words alone and leave the row's look out of date.
        word->addMouseListener (this, false);
        addChildComponent (word);
    }

    for (auto* word : {&removeWord, &cancelWord})
    {
        word->muted = true;
        word->justification = juce::Justification::centredRight;
    }

    // The list may hand this row to another control while the engine call
    // runs, so each word acts on the id it was clicked for.
    learnWord.onClick = [this]
    {
        const auto control = id;
        sheet.learn (control);
    };
    removeWord.onClick = [this]
    {
        const auto control = id;
        sheet.remove (control);
    };
    cancelWord.onClick = [this]
    {
        // The engine call may end with the sheet deleted, and this row with it. Only the local
        // owner is used afterwards, not the row's members.
        const SafePointer<ControllerSheet> owner (&sheet);
        sheet.engine.stopListening();

        if (owner != nullptr)
            owner->refresh (false);
    };
}

ControllerSheet::Row::~Row()
{
    for (auto* word : {&learnWord, &removeWord, &cancelWord})
        word->removeMouseListener (this);
}

// Overwrites every field, so nothing of the control this row showed before remains. The fields are
// set first because updateWords and paint read them.
void ControllerSheet::Row::update (const Control& entry, bool isSelected, bool isLearning, bool isWaiting,
                                   bool hasSeparator)
{
    id = entry.id;
    name = entry.name;
    hasMapping = entry.hasMapping;
    mapping = entry.mapping;
    selected = isSelected;
    learning = isLearning;
    waiting = isWaiting;
    separator = hasSeparator;

    setTitle (name);
    // Every row has the same words, so their accessible titles carry the control's name to tell
    // them apart.
    learnWord.setTitle ("Learn " + name);
    removeWord.setTitle ("Remove mapping for " + name);
    cancelWord.setTitle ("Cancel learn for " + name);
    removeWord.setEnabled (hasMapping);

    juce::String about;

    // In 14-bit MIDI the fine controller is numbered 32 above the coarse one: CC 1 pairs with CC
    // 33.
    if (hasMapping && mapping.highResolution)
        about = "14-bit: CC " + juce::String (mapping.cc) + " coarse with CC " + juce::String (mapping.cc + 32) +
                " fine; select to edit";
    else if (hasMapping)
        about = "select to edit its mapping";
    else
        about = "choose Learn, then move a hardware control";

    setTooltip (name + utf8 (" \xe2\x80\x94 ") + about);

    updateWords();
    // Called directly because the sheet's layout can change while the row keeps its size, and then
    // no resize would arrive to move the words.
    resized();
    repaint();
}

// Both the focus and the mouse test include child components. Without that, moving the mouse from
// the row onto a word would hide the word under it.
bool ControllerSheet::Row::isActive() const
{
    const bool wordFocused =
        learnWord.hasKeyboardFocus (true) || removeWord.hasKeyboardFocus (true) || cancelWord.hasKeyboardFocus (true);
    return selected || learning || wordFocused || isMouseOver (true);
}

// While learning, Cancel alone shows; otherwise an active row offers Learn, and Remove if there is
// a mapping to remove.
void ControllerSheet::Row::updateWords()
{
    const bool active = isActive();
    learnWord.setVisible (active && !learning);
    removeWord.setVisible (active && hasMapping && !learning);
    cancelWord.setVisible (learning);
}

void ControllerSheet::Row::resized()
{
    const auto& l = sheet.layout;
    const int h = getHeight();
    learnWord.setBounds (l.learnX, 0, l.learnWidth, h);
    removeWord.setBounds (l.learnX + l.learnWidth, 0, l.removeWidth, h);
    // Cancel takes Remove's place. The two never show together, since one needs learning and the
    // other needs its absence.
    cancelWord.setBounds (removeWord.getBounds());
}

// A 14-bit mapping names both controllers, as in "1+33".
juce::String ControllerSheet::Row::ccText() const
{
    if (mapping.highResolution)
        return juce::String (mapping.cc) + "+" + juce::String (mapping.cc + 32);

    return juce::String (mapping.cc);
}

// Channel 0 stands for any channel.
juce::String ControllerSheet::Row::channelText() const
{
    return mapping.channel == 0 ? juce::String ("Any") : juce::String (mapping.channel);
}

// Gives the numbers without a percent sign, which paint adds in a dimmer colour: 0 to 1 reads "0 –
// 100". A toggle mapping shows a word instead of its range.
juce::String ControllerSheet::Row::rangeText() const
{
    if (mapping.toggle)
        return "Toggle";

    return formatPercent (mapping.min) + utf8 (" \xe2\x80\x93 ") + formatPercent (mapping.max);
}

// Falls back to a shorter text when the full one is wider than the given space. The short one is
// not measured.
juce::String ControllerSheet::Row::hintText (int width) const
{
    const auto& b = sheet.themeBlock;
    const juce::String full = waiting ? "Choose a device first" : "Move a control on your device";

    if (b.textWidth (SheetTheme::Role::note, full) <= (float) width)
        return full;

    return waiting ? "Choose a device" : "Move a control";
}

void ControllerSheet::Row::paint (juce::Graphics& g)
{
    const auto& b = sheet.themeBlock;
    const auto& t = b.theme;
    const auto& l = sheet.layout;
    const auto left = juce::Justification::centredLeft;
    // The fill and separator stop at the search field's width when the row is wider.
    const int w = std::max (1, std::min (sheet.searchField.getWidth(), getWidth()));
    const int h = getHeight();
    const bool hovered = isMouseOver (true);
    const auto r = [&] (float n) { return sheet.r (n); };

    if (selected)
    {
        g.setColour (t.well);
        g.fillRect (0, 0, w, h);
        g.setColour (t.accent);
        // The accent bar stays clear of the row's top and bottom: with r(7) equal to 7, a row 40
        // high gets a bar 26 high.
        g.fillRect (0, r (7), std::max (2, r (2)), std::max (1, h - 2 * r (7)));
    }
    else if (hovered)
    {
        g.setColour (t.well.withMultipliedAlpha (hoverFillAlpha));
        g.fillRect (0, 0, w, h);
    }

    juce::Colour nameColour = t.textStrong;

    // Names of selected, mapped or learning rows keep the strong colour. The others are normal
    // under the mouse and drawn towards the dim colour at rest.
    if (!(selected || hasMapping || learning))
        nameColour = hovered ? t.text : t.text.interpolatedWith (t.textDim, restingNameBlend);

    b.drawText (g, name, {l.nameX, 0, l.nameWidth, h}, SheetTheme::Role::name, nameColour, left);

    // The learn hint takes the place of the mapping's values, even for a control that already has
    // one.
    if (learning)
    {
        const int d = std::max (4, r (6));
        g.setColour (waiting ? t.textFaint : t.signal);
        g.fillEllipse ((float) l.ccX, (float) (h / 2 - d / 2), (float) d, (float) d);

        const int x = l.ccX + d + r (10);
        // The hint ends just before Cancel, so this relies on resized having placed that word.
        const int width = cancelWord.getX() - x - r (8);
        b.drawText (g, hintText (width), {x, 0, width, h}, SheetTheme::Role::note, waiting ? t.textDim : t.text, left);
    }
    else if (hasMapping)
    {
        const auto colour = selected ? t.textStrong : t.text;
        b.drawText (g, ccText(), {l.ccX, 0, l.channelX - l.ccX - r (6), h}, SheetTheme::Role::value, colour, left);
        b.drawText (g, channelText(), {l.channelX, 0, l.rangeX - l.channelX - r (6), h}, SheetTheme::Role::value,
                    colour, left);

        if (l.rangeWidth > 0)
        {
            const auto range = rangeText();
            b.drawText (g, range, {l.rangeX, 0, l.rangeWidth, h}, SheetTheme::Role::value, colour, left);

            if (!mapping.toggle)
            {
                // The sign follows the measured width of the text, so it sits right behind the
                // last digit whatever the range.
                const int x = l.rangeX + juce::roundToInt (b.textWidth (SheetTheme::Role::value, range)) + r (4);
                b.drawText (g, "%", {x, 0, r (14), h}, SheetTheme::Role::note, t.textDim, left);
            }
        }
    }

    if (separator)
    {
        g.setColour (t.edge);
        g.fillRect (0, h - 1, w, 1);
    }
}

void ControllerSheet::Row::mouseDown (const juce::MouseEvent& e)
{
    // Presses on the words reach the row as their listener; those are the words' own.
    if (e.eventComponent == this)
        sheet.selectControl (id);
}

// Also arrives for the words, through the listener set in the constructor. Leaving one is handled
// the same way, so both recompute what shows.
void ControllerSheet::Row::mouseEnter (const juce::MouseEvent&)
{
    updateWords();
    repaint();
}

void ControllerSheet::Row::mouseExit (const juce::MouseEvent&)
{
    updateWords();
    repaint();
}

//==============================================================================
juce::Component* ControllerSheet::refreshComponentForRow (int row, bool selected, juce::Component* existing)
{
    if (!juce::isPositiveAndBelow (row, (int) controls.size()))
        return existing;

    // The list hands over ownership of the old component and takes ownership of the returned one.
    // A Row is reused; anything else is deleted here, and deleting null does nothing.
    auto* component = dynamic_cast<Row*> (existing);

    if (component == nullptr)
    {
        delete existing;
        component = new Row (*this);
    }

    const auto& entry = controls[(size_t) row];
    const bool learning = entry.id == lastLearnTarget;
    // True only for the last mapped row with an unmapped one after it. With three mapped controls
    // out of five that is row 2; if all are mapped, no row has it.
    const bool separator =
        entry.hasMapping && row + 1 < (int) controls.size() && !controls[(size_t) row + 1].hasMapping;
    // A learning row counts as waiting while no device is set, which changes its hint and greys
    // its dot.
    component->update (entry, selected, learning, learning && lastDevice.isEmpty(), separator);
    return component;
}

void ControllerSheet::returnKeyPressed (int lastRowSelected)
{
    if (juce::isPositiveAndBelow (lastRowSelected, (int) controls.size()))
        learn (controls[(size_t) lastRowSelected].id);
}

// Does nothing for a control without a mapping or when no row is selected.
void ControllerSheet::deleteKeyPressed (int lastRowSelected)
{
    if (juce::isPositiveAndBelow (lastRowSelected, (int) controls.size()) &&
        controls[(size_t) lastRowSelected].hasMapping)
        remove (controls[(size_t) lastRowSelected].id);
}

void ControllerSheet::learn (const juce::String& control)
{
    // A copy: the caller's may live in the list that the refresh rebuilds.
    const auto parameterId = control;
    // The engine call and the refresh may each end with the sheet deleted, so the pointer is
    // tested after both.
    const SafePointer<ControllerSheet> self (this);
    engine.startListening (parameterId);

    if (self == nullptr)
        return;

    note.clear();
    refresh (false);

    // Selecting comes after the refresh so that the control is looked up in the rebuilt list.
    if (self != nullptr)
        selectControl (parameterId);
}

void ControllerSheet::remove (const juce::String& control)
{
    // Copied for the same reason as in learn: deleteKeyPressed passes an id that lives inside
    // controls.
    const auto parameterId = control;
    const SafePointer<ControllerSheet> self (this);
    engine.removeMapping (parameterId);

    if (self == nullptr)
        return;

    note.clear();
    refresh (false);
}

// Turns a fraction into a percentage with at most one decimal: 0.5 becomes "50.0" and then "50",
// while 0.125 stays "12.5".
juce::String ControllerSheet::formatPercent (float value)
{
    auto text = juce::String (value * 100.0f, 1);
    return text.endsWith (".0") ? text.dropLastCharacters (2) : text;
}
} // namespace ostrel::midi

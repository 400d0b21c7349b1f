// The sheet's Mapping section: the number fields of the selected control's
// mapping, the 7/14-bit and Follow/Toggle choices, Apply with its checks,
// and the section's geometry and painting.

#include "midi/ControllerSheet.h"

namespace ostrel::midi
{
namespace
{
// Holds edits to the selected control's mapping in the fields and words until apply checks them
// and offers the result to the engine. fourteenWord and toggleWord carry the real state of the two
// choices; sevenWord and followWord only mirror their opposites through syncModeWords.
// syncToggleMode decides which inputs are usable, and editorNote picks the text below them, whose
// presence also sets the section's height. Layout has to come before painting, which uses the
// stored rectangles and draws nothing when the heading is empty.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

bool focusIsIn (const juce::Component& c)
{
    return c.hasKeyboardFocus (true);
}

bool enabledWithParent (const juce::Component& c)
{
    const auto* parent = c.getParentComponent();
    return c.isEnabled() && (parent == nullptr || parent->isEnabled());
}

const char* const mappingUpdated = "Mapping updated.";
const char* const enterNumbers = "Enter a number in each field.";
const char* const wholeNumbers = "CC and channel must be whole numbers.";
// Broken into two lines, as many as paintMappingSection allows a message.
const char* const toggleNote = "Toggle switches Off/On once per press; range is unused.\n7-bit only. Release does not "
                               "switch.";
} // namespace

void ControllerSheet::connectMappingEditor()
{
    fourteenWord.onClick = [this]
    {
        // False means the sheet was deleted while the focus moved, so body must not be touched.
        if (syncToggleMode())
            body.repaint();
    };
    sevenWord.onClick = [this]
    {
        // Acts only while 14-bit is on. The state is cleared silently and the handler called by
        // hand, so it runs exactly once.
        if (fourteenWord.getToggleState())
        {
            fourteenWord.setToggleState (false, juce::dontSendNotification);
            fourteenWord.onClick();
        }
    };
    toggleWord.onClick = [this]
    {
        if (toggleWord.getToggleState())
        {
            // apply reads fourteenWord even when it is disabled, so 14-bit has to be off before
            // toggle mode locks it. The message is cleared because it would otherwise hide the
            // toggle note.
            fourteenWord.setToggleState (false, juce::dontSendNotification);
            editorMessage.clear();
        }

        syncToggleMode();
    };
    followWord.onClick = [this]
    {
        // Works like sevenWord: turning toggle mode off goes through toggleWord's own handler,
        // which re-enables the range and 14-bit inputs.
        if (toggleWord.getToggleState())
        {
            toggleWord.setToggleState (false, juce::dontSendNotification);
            toggleWord.onClick();
        }
    };
    applyWord.onClick = [this] { apply(); };

    for (auto* field : {&ccField, &channelField, &rangeStartField, &rangeEndField})
        field->onReturnKey = [this] { apply(); };
}

bool ControllerSheet::syncToggleMode()
{
    const SafePointer<ControllerSheet> self (this);

    // The ranges and the 14-bit choice belong to continuous travel: off in
    // toggle mode. Parameters that cannot toggle keep them.
    const bool usable = applyWord.isEnabled() && !toggleWord.getToggleState();

    for (juce::Component* c :
         {(juce::Component*) &rangeStartField, (juce::Component*) &rangeEndField, (juce::Component*) &fourteenWord})
    {
        // Disabling a focused component makes juce give its focus away, so it is first sent to
        // closeWord, a known place.
        if (!usable && c->isEnabled() && focusIsIn (*c))
        {
            closeWord.grabKeyboardFocus();

            if (self == nullptr)
                return false;
        }

        c->setEnabled (usable);
    }

    // The layout also sets the fields' opacity and the space for the note, both of which depend on
    // the mode.
    if (getWidth() > 0)
        resized();

    // Tells the caller whether the sheet still exists.
    return self != nullptr;
}

void ControllerSheet::syncModeWords()
{
    // Silent updates, so the mirrored words do not fire their handlers and switch the mode back.
    // Called from both layout and painting, which keeps the pairs opposite whenever they are
    // shown.
    sevenWord.setToggleState (!fourteenWord.getToggleState(), juce::dontSendNotification);
    sevenWord.setEnabled (fourteenWord.isEnabled());
    followWord.setToggleState (!toggleWord.getToggleState(), juce::dontSendNotification);
    followWord.setEnabled (toggleWord.isEnabled());
}

bool ControllerSheet::isNumberText (const juce::String& text)
{
    // Digits with at most one point: "12.5", ".5" and "5." pass, while an empty text, ".", "1.2.3"
    // and "-3" fail. Without a point both searches return -1 and so agree.
    return text.isNotEmpty() && text.containsAnyOf ("0123456789") && text.containsOnly ("0123456789.") &&
           text.indexOfChar ('.') == text.lastIndexOfChar ('.');
}

juce::String ControllerSheet::editorNote() const
{
    // The result of the last action outranks the toggle note. An empty result makes the layout
    // reserve no height for the message.
    if (editorMessage.isNotEmpty())
        return editorMessage;

    if (enabledWithParent (applyWord) && toggleWord.getToggleState())
        return toggleNote;

    return {};
}

void ControllerSheet::apply()
{
    // Only an existing mapping can be edited; with none for the selected control, Apply and Return
    // do nothing.
    const auto existing = findMapping (selectedId);

    if (!existing)
        return;

    const bool toggleMode = toggleWord.getToggleState();
    const auto ccText = ccField.getText(), channelText = channelField.getText();
    const auto startText = rangeStartField.getText(), endText = rangeEndField.getText();

    // The range texts are not checked in toggle mode, where their fields are disabled and their
    // values unused.
    if (!isNumberText (ccText) || !isNumberText (channelText) ||
        (!toggleMode && (!isNumberText (startText) || !isNumberText (endText))))
    {
        editorMessage = enterNumbers;
    }
    else if (!ccText.containsOnly ("0123456789") || !channelText.containsOnly ("0123456789"))
    {
        // Reached by texts such as "7.0", which pass as numbers but would lose their fraction as a
        // CC or channel.
        editorMessage = wholeNumbers;
    }
    else
    {
        // Not clamped: what the engine refuses is what the user is told about.
        MidiLearn::Mapping edited;
        edited.parameter = selectedId;
        edited.cc = ccText.getIntValue();
        edited.channel = channelText.getIntValue();
        // The fields show percent and the mapping stores fractions, so 25 becomes 0.25. Toggle
        // mode keeps the old range, which is there again after a return to Follow.
        edited.min = toggleMode ? existing->min : startText.getFloatValue() / 100.0f;
        edited.max = toggleMode ? existing->max : endText.getFloatValue() / 100.0f;
        edited.highResolution = fourteenWord.getToggleState();
        edited.toggle = toggleMode;

        // setMapping, refresh and selectControl are each followed by a check, since any of them
        // may end with the sheet deleted.
        const SafePointer<ControllerSheet> self (this);
        const bool adopted = engine.setMapping (edited);

        if (self == nullptr)
            return;

        if (adopted)
        {
            note.clear();
            refresh (false);

            if (self == nullptr)
                return;

            // Takes the id from the applied mapping, which holds even if refresh has changed
            // selectedId.
            selectControl (edited.parameter);

            if (self == nullptr)
                return;

            // Set last, so nothing refresh or selectControl does to editorMessage can replace the
            // confirmation.
            editorMessage = mappingUpdated;
        }
        else
        {
            // The literal is split after each \x93 because a hex escape would otherwise swallow
            // the digits that follow it.
            editorMessage = utf8 ("Not a usable CC. 14-bit needs 0\xe2\x80\x93"
                                  "31;\n6, 38, 96\xe2\x80\x93"
                                  "101 and 120\xe2\x80\x93"
                                  "127 are reserved.");
        }
    }

    if (getWidth() > 0)
        resized();
}

//==============================================================================
int ControllerSheet::layoutMappingEditor (int x, int y, int width)
{
    auto& l = layout;
    const std::initializer_list<juce::Component*> parts{&ccField,       &channelField, &rangeStartField,
                                                        &rangeEndField, &fourteenWord, &sevenWord,
                                                        &followWord,    &toggleWord,   &applyWord};

    if (!enabledWithParent (applyWord) || isLearning())
    {
        // The parts are hidden by empty bounds, not by visibility. The emptied heading stops the
        // painter, and returning y makes the section take no height.
        for (auto* c : parts)
            c->setBounds ({});

        l.mappingHeading = l.mappingName = l.mappingLabels = l.bitsLabel = l.buttonLabel = {};
        l.mappingMessage = {x, y, width, 0};
        return y;
    }

    const int line = r (32);
    const int labelWidth = r (76);
    const int top = y + r (36) + r (30);
    l.mappingHeading = {x, y, width, r (36)};
    l.mappingName = {x, y + r (36), width, r (28)};
    // Three rows of 32 for CC, channel and range. paintMappingSection steps through this rectangle
    // with the same row height, so the two must change together.
    l.mappingLabels = {x, top, labelWidth, 3 * line};

    const int fieldWidth = r (56), fieldHeight = r (26);
    // Centres the field in its row: (32 - 26) / 2 leaves 3 above it at scale 1.
    const int fieldDrop = (line - fieldHeight) / 2;
    const int fieldX = x + labelWidth;
    ccField.setBounds (fieldX, top + fieldDrop, fieldWidth, fieldHeight);
    channelField.setBounds (fieldX, top + line + fieldDrop, fieldWidth, fieldHeight);
    rangeStartField.setBounds (fieldX, top + 2 * line + fieldDrop, fieldWidth, fieldHeight);
    rangeEndField.setBounds (fieldX + fieldWidth + r (20), top + 2 * line + fieldDrop, fieldWidth, fieldHeight);

    syncModeWords();
    int row = top + 3 * line;
    l.bitsLabel = {x, row, labelWidth, line};
    sevenWord.setBounds (fieldX, row, sevenWord.preferredWidth(), line);
    fourteenWord.setBounds (sevenWord.getRight() + r (16), row, fourteenWord.preferredWidth(), line);

    // The row also appears when the word is disabled but already on, so an existing toggle mapping
    // stays visible. resized uses the same condition to reserve 32 for it.
    if (toggleWord.isEnabled() || toggleWord.getToggleState())
    {
        row += line;
        l.buttonLabel = {x, row, labelWidth, line};
        followWord.setBounds (fieldX, row, followWord.preferredWidth(), line);
        toggleWord.setBounds (followWord.getRight() + r (16), row, toggleWord.preferredWidth(), line);
    }
    else
    {
        l.buttonLabel = {};
        followWord.setBounds ({});
        toggleWord.setBounds ({});
    }

    const int applyWidth = r (2) + applyWord.preferredWidth();
    // Apply shares the last row: Button when there is one, otherwise Bits.
    applyWord.setBounds (x + width - applyWidth, row, applyWidth, line);

    l.mappingMessage = {x, row + line, width, editorNote().isNotEmpty() ? r (32) : 0};
    return l.mappingMessage.getBottom();
}

void ControllerSheet::paintMappingSection (juce::Graphics& g)
{
    const auto& l = layout;

    if (l.mappingHeading.isEmpty())
        return;

    syncModeWords();

    const auto& t = themeBlock.theme;
    const auto left = juce::Justification::centredLeft;
    const bool toggleMode = toggleWord.getToggleState();
    const auto modeColour = toggleMode ? t.textFaint : t.textDim;

    // If selectedId is not among controls, the name line stays blank.
    for (const auto& c : controls)
        if (c.id == selectedId)
            themeBlock.drawText (g, c.name, l.mappingName, SheetTheme::Role::name, t.textStrong, left);

    const int line = r (32);
    const char* const labels[] = {"CC", "Channel", "Range"};

    for (int k = 0; k < 3; ++k)
        themeBlock.drawText (
            g, labels[k], {l.mappingLabels.getX(), l.mappingLabels.getY() + k * line, l.mappingLabels.getWidth(), line},
            SheetTheme::Role::label, k == 2 ? modeColour : t.textDim, left);

    if (!l.bitsLabel.isEmpty())
        themeBlock.drawText (g, "Bits", l.bitsLabel, SheetTheme::Role::label, t.textDim, left);

    if (!l.buttonLabel.isEmpty())
        themeBlock.drawText (g, "Button", l.buttonLabel, SheetTheme::Role::label, t.textDim, left);

    // The gap is scaled here, but the width must arrive already scaled.
    const auto besides = [this] (const juce::Component& field, int gap, int width)
    { return juce::Rectangle<int> (field.getRight() + r ((float) gap), field.getY(), width, field.getHeight()); };

    const auto ccText = ccField.getText();

    // In 14-bit mode the fine value travels on the controller 32 above, so CC 7 shows "fine: CC
    // 39". Text that is not a whole number shows nothing.
    if (fourteenWord.getToggleState() && ccText.isNotEmpty() && ccText.containsOnly ("0123456789"))
        themeBlock.drawText (g, "fine: CC " + juce::String (ccText.getIntValue() + 32),
                             besides (ccField, 10, std::max (0, r (100))), SheetTheme::Role::note, t.textDim, left);

    themeBlock.drawText (g, "0 = any", besides (channelField, 10, std::max (0, r (80))), SheetTheme::Role::note,
                         t.textDim, left);

    // The dash is centred in the space the layout left between the two range fields.
    const auto start = rangeStartField.getBounds(), end = rangeEndField.getBounds();
    themeBlock.drawText (g, utf8 ("\xe2\x80\x93"),
                         {start.getRight(), start.getY(), end.getX() - start.getRight(), start.getHeight()},
                         SheetTheme::Role::value, modeColour, juce::Justification::centred);
    themeBlock.drawText (g, "%", besides (rangeEndField, 6, std::max (0, r (16))), SheetTheme::Role::note, modeColour,
                         left);

    if (!l.mappingMessage.isEmpty())
    {
        const auto message = editorNote();
        // The confirmation is drawn dim; errors and the toggle note get the stronger text colour.
        g.setColour (message == mappingUpdated ? t.textDim : t.text);
        g.setFont (themeBlock.font (SheetTheme::Role::note));
        // At most two lines, and a scale of 1 keeps the text from being squeezed.
        g.drawFittedText (themeBlock.textFor (SheetTheme::Role::note, message), l.mappingMessage, left, 2, 1.0f);
    }
}
} // namespace ostrel::midi

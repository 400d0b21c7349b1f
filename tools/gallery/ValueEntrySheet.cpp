// The parameter value entry in each of its paint states: normal, hover,
// focused, editing, error and disabled; boxed and unboxed; with and without
// the name line.

#include "tools/gallery/Gallery.h"

#include "toolkit/ui/ParameterValueEntry.h"

#include <memory>

namespace
{
/** An entry that paints as focused or hovered on request: neither state can be
    had without a window and a pointer. */
class PosedEntry : public tovik2::ui::ParameterValueEntry
{
public:
    using ParameterValueEntry::ParameterValueEntry;

    bool posedFocus = false;
    bool posedHover = false;

    // The flags come from the sheet, so a picture can show focus or hover without either one
    // happening.
    void paint (juce::Graphics& g) override { paintEntry (g, posedFocus, posedHover); }
};

enum class State
{
    normal,
    hover,
    focused,
    editing,
    error,
    disabled
};

struct StateName
{
    State state;
    const char* caption;
};

const StateName states[] = {{State::normal, "normal"},   {State::hover, "hover"}, {State::focused, "focused"},
                            {State::editing, "editing"}, {State::error, "error"}, {State::disabled, "disabled"}};

std::unique_ptr<PosedEntry> makeEntry (juce::RangedAudioParameter& parameter, State state, bool boxed, bool withName)
{
    auto entry = std::make_unique<PosedEntry> (parameter, "Feedback", "How much of the echo returns", nullptr);
    // Shows one decimal and the unit, so the sheet's 42.5 reads "42.5 %"; the second function
    // turns typed text back into a number.
    entry->setConverters ([] (float v) { return juce::String (v, 1) + " %"; },
                          [] (const juce::String& t) { return tovik2::ui::parseValueWithUnit (t, "%"); });
    entry->boxed = boxed;

    if (!withName)
        entry->hideName();

    entry->setSize (withName ? 150 : 110, withName ? 44 : 28);
    entry->posedHover = state == State::hover;
    // An entry with its text editor open holds the focus, so editing and error are posed as
    // focused as well; hover is the only state that sets the other flag.
    entry->posedFocus = state == State::focused || state == State::editing || state == State::error;

    if (state == State::editing || state == State::error)
    {
        entry->beginEdit();
        // The text is replaced only after beginEdit, and false keeps the editor from sending a
        // change message. 62.5 lies within the sheet's 0 to 100 range and stays uncommitted, so
        // the editor is still open in the picture. 140 lies above the range, and committing it is
        // what brings up the error look.
        entry->getTextEditor().setText (state == State::error ? "140" : "62.5", false);

        if (state == State::error)
            entry->commit();
    }

    if (state == State::disabled)
        entry->setEnabled (false);

    return entry;
}
} // namespace

PENDREL_GALLERY_SHEET ("value-entry")
{
    // One parameter serves all 24 pictures (2 box styles x 2 name settings x 6 states). It is
    // declared ahead of the loops because each entry refers to it for its whole life.
    juce::AudioParameterFloat feedback (juce::ParameterID{"feedback", 1}, "Feedback",
                                        juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f), 42.5f);

    constexpr float scale = 2.0f;
    pendrel::gallery::ContactSheet sheet ("Parameter value entry (x2)", 320, 100, 6);

    for (const bool boxed : {true, false})
    {
        for (const bool withName : {true, false})
        {
            sheet.heading (juce::String (boxed ? "Boxed" : "Unboxed") +
                           (withName ? ", with the name line" : ", value only"));

            for (const auto& s : states)
            {
                // The entry is destroyed at the end of this pass, so the sheet must have painted
                // it by the time addComponent returns.
                auto entry = makeEntry (feedback, s.state, boxed, withName);
                sheet.addComponent (s.caption, *entry, scale);
            }
        }
    }

    return sheet.toImage();
}

// The sheet's Input and Window size sections and the footer's default
// actions: device words that follow the engine's device list, size words for
// the sizes the editor and the display can take, and the default mapping for
// new instances.

#include "midi/ControllerSheet.h"

#include <algorithm>
#include <array>

namespace ostrel::midi
{
namespace
{
// Turns the engine's device list and the sizes the editor allows into clickable words, and runs
// the actions behind them and behind the footer's default words. Device words are rebuilt when the
// engine's list differs from a stored snapshot, size words when the usable percentages change. The
// two layout methods take a top y and return their bottom, so that resized can stack them, and
// painting relies on the rectangles they stored. Calls into the engine, the editor size or
// keyboard focus may end with the sheet deleted, so a SafePointer is checked before members are
// used again.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Ties a word to its device: reconcileDeviceWords writes the identifier here and later finds the
// word again by it. "Off" carries the empty identifier.
const juce::Identifier deviceProperty{"ostrel.controller.device"};

/** The window sizes the sheet may offer, in percent of the design size. */
constexpr std::array<int, 6> sizePercentages{75, 100, 125, 135, 150, 160};

// The two default messages appear only on success; on failure the note takes the engine's status
// text instead.
const char* const savedDefault = "Saved as the default for new instances.";
const char* const clearedDefault = "New instances start with nothing mapped.";
const char* const noDevice = "No MIDI device connected.";
} // namespace

void ControllerSheet::connectInputAndDefaults()
{
    rescanWord.onClick = [this] { rescan(); };
    saveDefaultWord.onClick = [this] { saveDefault(); };
    clearDefaultWord.onClick = [this] { clearDefault(); };
}

//==============================================================================
void ControllerSheet::reconcileDeviceWords()
{
    // One snapshot serves the comparison, the new words and deviceWordsSource, so the three agree.
    const auto devices = engine.getDevices();

    // An empty list equals an empty snapshot, so without the flag the first call could return
    // before "Off" was ever built.
    if (deviceWordsBuilt && devices == deviceWordsSource)
        return;

    // When the engine has no answer, lastDevice keeps the previous choice and the mark stays where
    // it was.
    if (juce::String chosen; engine.tryGetDevice (chosen))
        lastDevice = chosen;

    // "Off" is first and always present, so words.front() below is valid even with no device
    // connected. Clicking it passes the empty identifier to the engine.
    std::vector<std::pair<juce::String, juce::String>> entries{{"Off", {}}};

    for (const auto& d : devices)
        entries.emplace_back (d.name, d.identifier);

    // Words that still have a device move from deviceWords into this vector, so after the loop
    // deviceWords holds just those whose device is gone.
    std::vector<std::unique_ptr<ControllerWord>> words;

    for (const auto& [label, identifier] : entries)
    {
        // Matching is by identifier, not by name, so a renamed device keeps its component and any
        // focus on it. A second entry with the same identifier finds no word left to take and gets
        // a new one.
        const auto old = std::find_if (deviceWords.begin(), deviceWords.end(),
                                       [&identifier = identifier] (const auto& w)
                                       { return w != nullptr && w->getProperties()[deviceProperty] == identifier; });
        std::unique_ptr<ControllerWord> word;

        if (old != deviceWords.end())
        {
            // Only the pointer moves; the component stays a child of deviceContent. The emptied
            // slot is erased at once because the focus test below dereferences what remains.
            word = std::move (*old);
            deviceWords.erase (old);
        }
        else
        {
            word = std::make_unique<ControllerWord> (
                label,
                utf8 ("DEVICE \xe2\x80\x94 use CC messages from this device; host automation remains available"));
            word->getProperties().set (deviceProperty, identifier);
            word->theme = &themeBlock;
            // The callback owns a copy of the identifier, as the entries vector ends with this
            // method. A reused word keeps its callback, which is still right because its
            // identifier is the same.
            word->onClick = [this, id = identifier] { chooseDevice (id); };
            deviceContent.addAndMakeVisible (*word);
        }

        // Set on reused words too, since the name can change while the identifier stays.
        word->setButtonText (label);
        word->setName (label);
        word->setTitle (label);
        // No notification, so marking a word does not act as a click and choose the device again.
        // An empty lastDevice marks "Off".
        word->setToggleState (identifier == lastDevice, juce::dontSendNotification);
        words.push_back (std::move (word));
    }

    // What is left of the old words goes: focus on one of them moves to "Off" first.
    const bool focusLeaving =
        std::any_of (deviceWords.begin(), deviceWords.end(), [] (const auto& w) { return w->hasKeyboardFocus (true); });

    if (focusLeaving)
    {
        // Moving the focus runs callbacks at once, so the sheet is checked before the old words
        // are replaced.
        const SafePointer<ControllerSheet> self (this);
        words.front()->grabKeyboardFocus();

        if (self == nullptr)
            return;
    }

    // The assignment destroys the leftover words, and a juce component removes itself from its
    // parent when destroyed.
    deviceWords = std::move (words);
    deviceWordsSource = devices;
    deviceWordsBuilt = true;

    resized();

    // A reused word can keep the focus yet land on another row. No focus change reports that, so
    // it is scrolled to here, after resized has given it its new bounds.
    for (auto& word : deviceWords)
        if (word->hasKeyboardFocus (true))
            scrollIntoView (word.get());
}

void ControllerSheet::chooseDevice (const juce::String& identifier)
{
    const SafePointer<ControllerSheet> self (this);
    engine.chooseDevice (identifier);

    if (self == nullptr)
        return;

    // Drops an earlier message, such as the one about a saved default, which no longer describes
    // the last action.
    note.clear();

    // Re-marked once the engine has finished opening the device.
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr)
                self->refresh (false);
        });
}

void ControllerSheet::rescan()
{
    const SafePointer<ControllerSheet> self (this);
    engine.rescanDevices();

    if (self == nullptr)
        return;

    // The words must match the new list before refresh runs. Reconciling can move the focus, hence
    // the second check of self.
    reconcileDeviceWords();

    if (self != nullptr)
        refresh (false);
}

void ControllerSheet::saveDefault()
{
    const SafePointer<ControllerSheet> self (this);
    const bool saved = engine.saveDefault();

    if (self == nullptr)
        return;

    note = saved ? juce::String (savedDefault) : engine.getStatus();
    // Asked of the engine rather than derived from saved, so a failed save leaves the Clear word
    // shown if an earlier default still exists.
    defaultExists = engine.hasDefault();
    resized();
}

void ControllerSheet::clearDefault()
{
    const SafePointer<ControllerSheet> self (this);
    const bool cleared = engine.clearDefault();

    if (self == nullptr)
        return;

    note = cleared ? juce::String (clearedDefault) : engine.getStatus();

    // The word is about to go.
    if (clearDefaultWord.hasKeyboardFocus (true))
        closeWord.grabKeyboardFocus();

    if (self == nullptr)
        return;

    // Changed only after the focus has left clearDefaultWord, because resized hides that word once
    // defaultExists is false.
    defaultExists = engine.hasDefault();
    resized();
}

//==============================================================================
tovik2::ui::EditorSize::Size ControllerSheet::sizeFor (int percent) const
{
    // Width and height are rounded separately: 135 percent of a base width of 801 is 1081.35,
    // giving 1081. markSizeChoice has to round the same way to recognise the size again.
    const auto base = editorSize.baseSize;
    return {juce::roundToInt (percent * (double) base.width / 100.0),
            juce::roundToInt (percent * (double) base.height / 100.0)};
}

void ControllerSheet::updateSizeChoices()
{
    const auto area = editorSize.displayArea();
    std::vector<int> offered;

    for (const int p : sizePercentages)
    {
        const auto target = sizeFor (p);

        // A percentage is offered only if constrain returns its size unchanged and it fits the
        // display. With no known display area, constrain alone decides.
        if (editorSize.constrain (target) == target && (!area || target.fits (*area)))
            offered.push_back (p);
    }

    // An unchanged set keeps the existing components and their focus. This form of std::equal also
    // compares the lengths.
    if (std::equal (offered.begin(), offered.end(), sizeChoices.begin(), sizeChoices.end(),
                    [] (int p, const SizeChoice& c) { return p == c.percent; }))
        return;

    const SafePointer<ControllerSheet> self (this);
    // Focus is remembered as a percentage because the word holding it is about to be destroyed.
    std::optional<int> focused;

    for (const auto& c : sizeChoices)
        if (c.word->hasKeyboardFocus (true))
            focused = c.percent;

    if (focused)
    {
        // closeWord holds the focus while the size words are replaced.
        closeWord.grabKeyboardFocus();

        if (self == nullptr)
            return;
    }

    sizeChoices.clear();

    for (const int p : offered)
    {
        auto word = std::make_unique<ControllerWord> (
            juce::String (p) + "%",
            utf8 ("WINDOW SIZE \xe2\x80\x94 resize the editor; this machine remembers the size"));
        // Only the number is set here, since paintInputAndSizeNotes draws one shared "%" after the
        // last word of the first line.
        word->displayText = juce::String (p);
        word->theme = &themeBlock;
        word->onClick = [this, p] { chooseSize (p); };
        body.addAndMakeVisible (*word);
        sizeChoices.push_back ({p, std::move (word)});
    }

    // A width of zero means the sheet has no bounds yet; it is laid out when it gets them.
    if (getWidth() > 0)
        resized();

    if (focused)
    {
        // Focus returns after the layout, so scrolling to it uses final bounds. If that percentage
        // is no longer offered, saveDefaultWord takes the focus.
        const auto same = std::find_if (sizeChoices.begin(), sizeChoices.end(),
                                        [&] (const SizeChoice& c) { return c.percent == *focused; });

        if (same != sizeChoices.end())
            same->word->grabKeyboardFocus();
        else
            saveDefaultWord.grabKeyboardFocus();
    }
}

void ControllerSheet::chooseSize (int percent)
{
    // Components may be resized only on the message thread, so a call from elsewhere does nothing.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return;

    const auto size = editorSize.constrain (sizeFor (percent));
    auto fitted = size;
    juce::String status;

    if (const auto area = editorSize.displayArea())
    {
        fitted = editorSize.largestFittingSize (size, *area);
        status = tovik2::ui::EditorSize::fitStatus (size, fitted, *area);
    }

    const SafePointer<ControllerSheet> self (this);
    // Stored before apply, the last point at which the sheet is known to exist. markSizeChoice
    // copies it into sizeNote.
    editorSize.status = status;

    if (!editorSize.apply (fitted, true) || self == nullptr)
        return;

    markSizeChoice();
}

void ControllerSheet::markSizeChoice()
{
    // The note's height is zero when it is empty, so a changed text needs a new layout.
    if (editorSize.status != sizeNote)
    {
        sizeNote = editorSize.status;

        if (getWidth() > 0)
            resized();
    }

    const auto base = editorSize.baseSize;
    const int baseWidth = std::max (1, base.width);
    // The nearest percentage counts only if it gives back the exact size. With a base width of
    // 800, 1080 gives 135 and matches; 1083 also rounds to 135 but 135 means 1080, so no word is
    // marked.
    const int p0 = juce::roundToInt (editor.getWidth() * 100.0 / baseWidth);
    const bool exact = editor.getWidth() == juce::roundToInt (baseWidth * p0 / 100.0) &&
                       editor.getHeight() == juce::roundToInt (p0 * base.height / 100.0);

    for (auto& c : sizeChoices)
        c.word->setToggleState (exact && c.percent == p0, juce::dontSendNotification);
}

//==============================================================================
int ControllerSheet::layoutInputSection (int x, int y, int width, int rows)
{
    layout.inputHeading = {x, y, width, r (36)};

    const int t = std::min (width, r (2) + rescanWord.preferredWidth());
    rescanWord.setVisible (true);
    rescanWord.setBounds (x + width - t, y, t, std::max (0, r (18)));

    const int rowHeight = r (28);
    // At least one row and at most one per word: five words with rows at 3 show three, and the
    // viewport scrolls to the others.
    const int shown = std::min ((int) deviceWords.size(), std::max (1, rows));
    deviceViewport.setVisible (true);
    deviceViewport.setBounds (x, y + r (36), width, shown * rowHeight);

    // Zero height when a device exists; the painter skips empty rectangles.
    layout.inputNoteArea = {x, deviceViewport.getBottom(), width, engine.getDevices().isEmpty() ? r (24) : 0};

    // Room for the scroll bar is kept even while it is hidden, so the words do not change width
    // when it appears.
    const int wordWidth = std::max (1, deviceViewport.getWidth() - deviceViewport.getScrollBarThickness() - r (4));

    for (size_t k = 0; k < deviceWords.size(); ++k)
        deviceWords[k]->setBounds (0, (int) k * rowHeight, wordWidth, rowHeight);

    deviceContent.setSize (wordWidth, std::max (1, (int) deviceWords.size() * rowHeight));
    return layout.inputNoteArea.getBottom();
}

int ControllerSheet::sizeChoiceLines (int width) const
{
    int words = 0;

    for (const auto& c : sizeChoices)
        words += c.word->preferredWidth();

    const int n = std::max (1, (int) sizeChoices.size());
    // Tests one line with gaps of 8 and 18 for the percent sign. At scale 1, six words of 30 need
    // 40 + 18 + 180 = 238, so a width of 232 takes two lines. A single word cannot be split and
    // stays on one.
    return n > 1 && (n - 1) * r (8) + r (18) + words > width ? 2 : 1;
}

int ControllerSheet::layoutSizeSection (int x, int y, int width)
{
    layout.sizeHeading = {x, y, width, r (36)};
    layout.sizePercent = {};

    const int lines = sizeChoiceLines (width);
    const int count = (int) sizeChoices.size();
    // Rounds up, so five words on two lines become three and two.
    const int perLine = (count + lines - 1) / lines;
    const int rowHeight = r (28);

    for (int i = 0; i < lines; ++i)
    {
        const int first = i * perLine, last = std::min (count, first + perLine);
        const int k = last - first;
        int widths = 0;

        for (int j = first; j < last; ++j)
            widths += sizeChoices[(size_t) j].word->preferredWidth();

        int gap = 0;

        if (k >= 2)
        {
            // Spare width is shared between the gaps, held from 6 to 16: three words of 30 in 232
            // leave 124 for two gaps, so 62 is cut to 16. Fewer than two words have no gap, which
            // also avoids dividing by zero.
            const int v = (width - r (18) - widths) / (k - 1);
            gap = v < r (6) ? r (6) : std::min (r (16), v);
        }

        const int rowY = y + r (36) + i * rowHeight;
        int wordX = x;

        for (int j = first; j < last; ++j)
        {
            auto& word = *sizeChoices[(size_t) j].word;
            word.setBounds (wordX, rowY, word.preferredWidth(), rowHeight);
            wordX = word.getRight() + gap;
        }

        if (i == 0 && k > 0)
            layout.sizePercent = {sizeChoices[(size_t) last - 1].word->getRight() + r (6), y + r (36), r (16),
                                  rowHeight};
    }

    layout.sizeNoteArea = {x, y + r (36) + lines * rowHeight, width, sizeNote.isNotEmpty() ? r (20) : 0};
    return layout.sizeNoteArea.getBottom();
}

void ControllerSheet::paintInputAndSizeNotes (juce::Graphics& g)
{
    const auto& l = layout;
    const auto& t = themeBlock.theme;
    const auto left = juce::Justification::centredLeft;

    if (!l.inputNoteArea.isEmpty())
        themeBlock.drawText (g, noDevice, l.inputNoteArea, SheetTheme::Role::note, t.textDim, left);

    if (!l.sizePercent.isEmpty())
        themeBlock.drawText (g, "%", l.sizePercent, SheetTheme::Role::note, t.textDim, left);

    if (!l.sizeNoteArea.isEmpty())
        themeBlock.drawText (g, sizeNote, l.sizeNoteArea, SheetTheme::Role::note, t.textDim, left);
}
} // namespace ostrel::midi

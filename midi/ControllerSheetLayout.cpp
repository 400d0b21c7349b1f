// The sheet's geometry: the scale, the panel, the two arrangements, the list
// column with its footer words and row columns, and keeping the focused
// child in view. All lengths are the design's, times the sheet's scale.

#include "midi/ControllerSheet.h"

#include "toolkit/ui/ApproxEqual.h"

namespace ostrel::midi
{
namespace
{
/** Disabled number fields keep this much opacity. */
constexpr float disabledFieldAlpha = 0.35f;

/** Highlight alpha of the field text selection over the faint colour. */
constexpr juce::uint8 fieldHighlightAlpha = 0x73;

/** The one-column arrangement shows the search field from this many controls on. */
constexpr size_t searchFieldMinimumControls = 9;

/** Device rows the two-column arrangement shows at least and at most, and in one column. */
constexpr int minDeviceRows = 2, maxDeviceRows = 6, compactDeviceRows = 3;

/** The smallest new view position that shows [top, top + height) in [viewTop, viewTop + viewHeight). */
int minimalScroll (int top, int height, int viewTop, int viewHeight)
{
    // Above the view, so the top edge decides.
    if (top < viewTop)
        return top;

    // Below the view, so the bottom edges are aligned: top 100 with height 30 in a view of 60 from
    // 50 ends at 130, past 110, and the new position is 70.
    if (top + height > viewTop + viewHeight)
        return top + height - viewHeight;

    return viewTop;
}
} // namespace

void ControllerSheet::resized()
{
    const int W = getWidth(), H = getHeight();
    const auto& t = themeBlock.theme;

    const double baseWidth = juce::jmax (1, editorSize.baseSize.width);
    const double baseHeight = juce::jmax (1, editorSize.baseSize.height);
    // The smaller ratio lets both directions fit: an editor of 1600 by 900 over a base of 1000 by
    // 600 gives 1.5, not 1.6. It is then held between the theme's minimum and maximum.
    const double m = std::min (editor.getWidth() / baseWidth, editor.getHeight() / baseHeight);
    const float s = (double) t.minScale > m ? t.minScale : (float) std::min ((double) t.maxScale, m);
    // Compared before the new scale is stored. The tolerance keeps rounding noise from setting the
    // fonts again.
    const bool scaleChanged = !tovik2::approxEqual (s, themeBlock.scale);
    themeBlock.scale = s;

    // A sixteenth of the width, at least 8 pixels and at most 32 scaled: at scale 1 a width of 400
    // gives 25 and 1000 gives 32.
    const int mx = std::min (std::max (8, W / 16), r (32));
    const int pw = std::min (std::max (1, W - 2 * mx), r (880));
    const int my = std::min (std::max (8, H / 16), r (32));
    const int ph = std::min (std::max (1, H - 2 * my), r (560));
    layout.panel = {(W - pw) / 2, (H - ph) / 2, pw, ph};

    const int pad = std::min (std::max (10, pw / 20), r (24));
    const int iw = std::max (0, pw - 2 * pad);
    const int ix = layout.panel.getX() + pad;
    // An eighth of the panel's height, from 30 pixels to 52 scaled, but never more than the panel
    // itself.
    const int hh = std::min (std::max (0, ph), std::min (std::max (30, ph / 8), r (52)));
    const int rest = std::max (0, ph) - hh;

    const int cw = std::min (iw, closeWord.preferredWidth() + r (8));
    closeWord.setBounds (ix + iw - cw, layout.panel.getY(), cw, hh);
    layout.titleArea = {ix, layout.panel.getY(), iw - cw, hh};

    const int vh = rest - std::min (rest, r (8));
    viewport.setBounds (ix, layout.panel.getY() + hh, iw, vh);

    const int barThickness = std::max (4, r (6));

    for (auto* port : {&viewport, &deviceViewport, list.getViewport()})
        port->setScrollBarThickness (barThickness);

    // Must be current before the list column is laid out, which counts in whole rows. The test
    // avoids rebuilding the list for an unchanged height.
    if (list.getRowHeight() != r (32))
        list.setRowHeight (r (32));

    styleFields (scaleChanged);
    searchField.setTextToShowWhenEmpty ("Search " + juce::String ((int) allControls.size()) + " controls", t.textDim);

    wide = iw >= r (640) && vh >= r (400);

    if (wide)
    {
        // The body exactly fills the viewport, so the two-column arrangement has no outer
        // scrolling.
        body.setSize (iw, vh);
        searchField.setVisible (true);

        const int bodyWidth = body.getWidth(), bodyHeight = body.getHeight();
        // The right column takes 232 and the list the remainder, less a gutter of 24. The divider
        // is the last pixel before the gutter.
        const int R = std::min (bodyWidth, r (232));
        const int L = bodyWidth - R;
        const int A = L - std::min (L, r (24));
        dividerX = A - 1;

        const int y0 = std::min (bodyHeight, r (20));
        layoutListColumn ({0, y0, A - std::min (A, r (24) + 1), bodyHeight - y0}, true, true);

        const int lines = sizeChoiceLines (R);
        const int e = toggleWord.isEnabled() || toggleWord.getToggleState() ? 32 : 0;
        const int sn = sizeNote.isNotEmpty() ? r (20) : 0;
        // Height the right column needs besides its device rows. 226 equals layoutMappingEditor's
        // heading 36, name 30, three field rows 96, Bits row 32 and message 32; the Button row is
        // added through e. A height changed in the section layouts has to be changed here too.
        const int fixed = lines * r (28) + r ((float) (226 + e)) + 2 * (r (36) + r (22)) + r (20) + sn;
        // At scale 1 with one size line and neither Button row nor size note, fixed is 390. A body
        // of 500 leaves 110, which is three rows of 28; a body of 400 leaves none and still gets
        // two.
        const int rows = juce::jlimit (minDeviceRows, maxDeviceRows, (bodyHeight - fixed) / std::max (1, r (28)));

        const int inputBottom = layoutInputSection (L, r (20), R, rows);
        const int sizeBottom = layoutSizeSection (L, inputBottom + r (22), R);
        layoutMappingEditor (L, sizeBottom + r (22), R);
    }
    else
    {
        int F = iw;
        int needed = layoutCompact (F);

        // Too tall at full width means a scroll bar, so a second pass leaves room for it. The
        // height is measured again because the narrower width can wrap the size words or stack the
        // sections.
        if (vh < needed)
        {
            F = std::max (1, F - viewport.getScrollBarThickness() - r (6));
            needed = layoutCompact (F);
        }

        body.setSize (F, std::max (vh, needed));
    }

    for (auto* field : {&ccField, &channelField, &rangeStartField, &rangeEndField})
        field->setAlpha (field->isEnabled() ? 1.0f : disabledFieldAlpha);

    // Labels are painted from stored rectangles, which can change while no component changes its
    // bounds.
    body.repaint();
    repaint();
}

void ControllerSheet::styleFields (bool scaleChanged)
{
    const auto& t = themeBlock.theme;
    // fontsApplied covers the first call, when the scale may equal its initial value and the fonts
    // would otherwise never be set.
    const bool refont = scaleChanged || !fontsApplied;

    for (auto* field : {&searchField, &ccField, &channelField, &rangeStartField, &rangeEndField})
    {
        field->setColour (juce::TextEditor::textColourId, t.textStrong);
        field->setColour (juce::TextEditor::backgroundColourId, t.well);
        field->setColour (juce::TextEditor::outlineColourId, t.rule);
        field->setColour (juce::TextEditor::focusedOutlineColourId, t.textDim);
        field->setColour (juce::TextEditor::highlightColourId, t.textFaint.withAlpha (fieldHighlightAlpha));
        field->setColour (juce::TextEditor::highlightedTextColourId, t.textStrong);
        field->setColour (juce::CaretComponent::caretColourId, t.textStrong);

        if (field->getBorder() != juce::BorderSize<int> (1))
            field->setBorder (juce::BorderSize<int> (1));

        const int left = field == &searchField ? r (12) : r (8);

        if (field->getLeftIndent() != left || field->getTopIndent() != 0)
            field->setIndents (left, 0);

        if (refont)
            field->applyFontToAllText (
                themeBlock.font (field == &searchField ? SheetTheme::Role::name : SheetTheme::Role::value));
    }

    fontsApplied = true;
}

int ControllerSheet::layoutCompact (int width)
{
    wide = false;
    dividerX = -1;

    int sw = r (18);

    // Allows 12 for each word, more than the gap of 8 that sizeChoiceLines tests, so a size
    // section of this width stays on one line.
    for (auto& choice : sizeChoices)
        sw += choice.word->preferredWidth() + r (12);

    int top = 0;

    // Side by side only if the input section keeps at least 150 beyond the gutter. With sw at 230
    // and scale 1 that takes a width of 404.
    if (width < r (24) + r (150) + sw)
    {
        const int sizeBottom = layoutSizeSection (0, r (12), width);
        top = layoutInputSection (0, sizeBottom + r (14), width, compactDeviceRows);
    }
    else
    {
        const int sizeBottom = layoutSizeSection (0, r (12), sw);
        const int inputBottom = layoutInputSection (sw + r (24), r (12), width - r (24) - sw, compactDeviceRows);
        top = std::max (sizeBottom, inputBottom);
    }

    const bool search = allControls.size() >= searchFieldMinimumControls;
    searchField.setVisible (search);

    const int f = search ? 46 : 0;
    const int rows = std::max (1, (int) controls.size());
    // Tall enough for the whole list, with one row kept when it is empty. 46 is the search field's
    // 32 plus its gap of 14, and 24 and 40 are the heads and footer; all must match what
    // layoutListColumn takes.
    const int blockHeight = rows * std::max (1, list.getRowHeight()) + r ((float) (f + 24 + 40));
    layoutListColumn ({0, top + r (14), width, blockHeight}, false, search);

    return layoutMappingEditor (0, layout.footer.getBottom() + r (12), width) + r (12);
}

void ControllerSheet::layoutListColumn (juce::Rectangle<int> area, bool margin, bool search)
{
    int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The margin shortens the search field, heads and footer, while the list keeps the full width,
    // which leaves its right edge for the scroll bar.
    const int mg = margin ? r (12) : 0;
    const int innerWidth = std::max (0, w - mg);

    if (search)
    {
        // Each part takes at most what is left, so in a low area the list shrinks first and no
        // height goes negative.
        const int sh = std::min (h, r (32));
        searchField.setBounds (x, y, innerWidth, sh);
        const int gap = std::min (h - sh, r (14));
        y += sh + gap;
        h -= sh + gap;
    }
    else
    {
        // The width is set even without a search field, because the row columns below are measured
        // from it.
        searchField.setBounds (x, y, innerWidth, 0);
    }

    const int headsHeight = std::min (h, r (24));
    layout.heads = {x, y, innerWidth, headsHeight};
    const int fh = std::min (h - headsHeight, r (40));
    layout.footer = {x, y + h - fh, innerWidth, fh};

    const int rowHeight = std::max (1, list.getRowHeight());
    // Cut to whole rows: 300 high less 24 and 40 leaves 236, which holds seven rows of 32, so 224.
    const int listHeight = std::max (0, (h - headsHeight - fh) / rowHeight * rowHeight);
    list.setBounds (x, y + headsHeight, w, listHeight);

    // Row columns, from the right: Learn and Remove, then range, channel and CC.
    auto& l = layout;
    const int t = searchField.getWidth();
    int v = r (64);
    l.learnX = t - r (12) - 2 * v;
    l.nameX = r (14);
    l.rangeWidth = r (92);
    // Read again after each change below, since it refers to the current learnX and rangeWidth.
    const auto roomForName = [&] { return l.learnX - l.nameX - l.rangeWidth - r (44) - r (60) - r (10); };

    // At a width of 460 and scale 1, learnX is 320 and the name has 100, so the range column goes
    // and the name gets 192. Only if that is still under 120 do the two buttons narrow from 64 to
    // 56.
    if (roomForName() < r (120))
        l.rangeWidth = 0;

    if (roomForName() < r (120))
    {
        v = r (56);
        l.learnX = t - r (12) - 2 * v;
    }

    l.rangeX = l.learnX - l.rangeWidth;
    l.channelX = l.rangeX - r (44);
    l.ccX = l.channelX - r (60);
    l.nameWidth = std::max (r (40), l.ccX - l.nameX - r (10));
    l.learnWidth = l.removeWidth = v;

    // Columns can move while a row keeps its size, and juce then calls no resized. Rows without a
    // component return null.
    for (int row = 0; row < getNumRows(); ++row)
        if (auto* c = list.getComponentForRowNumber (row))
            c->resized();

    // Footer words, from the right; the status takes what is left.
    const int wordY = l.footer.getY() + 1;
    const int wordHeight = l.footer.getHeight() < 2 ? 0 : l.footer.getHeight() - 1;
    int room = std::max (0, l.footer.getWidth() - r (12));

    clearDefaultWord.setVisible (defaultExists);

    if (defaultExists)
    {
        // Each word takes its width from the right end of room, and the minimum keeps room from
        // going below zero.
        const int cw = std::min (room, r (2) + clearDefaultWord.preferredWidth());
        room -= cw;
        clearDefaultWord.setBounds (l.footer.getX() + room, wordY, cw, wordHeight);
        room -= std::min (room, r (20));
    }

    // With no mappings there is nothing to save. The word then gets empty bounds and takes no
    // room, so the status text can use it.
    saveDefaultWord.setEnabled (!mappings.empty());

    if (!saveDefaultWord.isEnabled() || !body.isEnabled())
    {
        saveDefaultWord.setBounds ({});
    }
    else
    {
        const int sw = std::min (room, r (2) + saveDefaultWord.preferredWidth());
        room -= sw;
        saveDefaultWord.setBounds (l.footer.getX() + room, wordY, sw, wordHeight);
        room -= std::min (room, r (16));
    }

    l.status = {l.footer.getX(), wordY, room, wordHeight};
}

//==============================================================================
void ControllerSheet::Body::focusOfChildComponentChanged (FocusChangeType)
{
    // Keyboard movement between the body's children scrolls through here. The focused component
    // may be null or outside the body, which scrollIntoView ignores.
    sheet.scrollIntoView (juce::Component::getCurrentlyFocusedComponent());
}

void ControllerSheet::scrollIntoView (juce::Component* component)
{
    if (component == nullptr || !body.isParentOf (component))
        return;

    // The device list scrolls first, because the word's position in the body, measured next,
    // depends on it.
    if (deviceContent.isParentOf (component))
    {
        const auto b = deviceContent.getLocalArea (component, component->getLocalBounds());
        deviceViewport.setViewPosition (0, minimalScroll (b.getY(), b.getHeight(), deviceViewport.getViewPositionY(),
                                                          deviceViewport.getViewHeight()));
    }

    auto area = body.getLocalArea (component, component->getLocalBounds());

    const bool isSizeWord = std::any_of (sizeChoices.begin(), sizeChoices.end(),
                                         [component] (const SizeChoice& c) { return c.word.get() == component; });

    // The note under the size words is brought into view together with the focused word.
    if (isSizeWord && !layout.sizeNoteArea.isEmpty())
        area = area.isEmpty() ? layout.sizeNoteArea : area.getUnion (layout.sizeNoteArea);

    viewport.setViewPosition (
        0, minimalScroll (area.getY(), area.getHeight(), viewport.getViewPositionY(), viewport.getViewHeight()));
}
} // namespace ostrel::midi

// The sheet's painting: the backdrop and the panel, and the body with its
// column heads, the empty-list text, the footer status, the divider and the
// section headings.

#include "midi/ControllerSheet.h"

namespace ostrel::midi
{
// Draws from back to front: backdrop, panel fill, panel edge, title, then the rule under the
// title.
void ControllerSheet::paint (juce::Graphics& g)
{
    const auto& t = themeBlock.theme;
    const auto panel = layout.panel;
    const float corner = t.cornerRadius * themeBlock.scale;

    g.fillAll (t.backdrop);
    g.setColour (t.panel);
    g.fillRoundedRectangle (panel.toFloat(), corner);
    g.setColour (t.edge);
    // The half-pixel inset puts the one-pixel stroke on whole pixels: a panel at x 10, 200 wide,
    // gets an outline from 10.5 to 209.5, covering pixels 10 to 209. The size is held at zero or
    // more for an empty panel.
    g.drawRoundedRectangle ((float) panel.getX() + 0.5f, (float) panel.getY() + 0.5f,
                            (float) std::max (0, panel.getWidth() - 1), (float) std::max (0, panel.getHeight() - 1),
                            corner, 1.0f);

    themeBlock.drawText (g, title, layout.titleArea, SheetTheme::Role::title, t.title,
                         juce::Justification::centredLeft);
    g.setColour (t.rule);
    // One pixel is left free at each end so the rule does not paint over the panel's edge.
    g.fillRect (panel.getX() + 1, layout.titleArea.getBottom(), panel.getWidth() - 2, 1);
}

void ControllerSheet::paintBody (juce::Graphics& g)
{
    const auto& t = themeBlock.theme;
    const auto& l = layout;
    const auto left = juce::Justification::centredLeft;
    // The column offsets in the layout count from a row's left edge, and the rows paint with them
    // directly. Adding the list's position lines the heads up with the columns below.
    const int listX = list.getX();
    const auto heads = l.heads;

    themeBlock.drawText (g, "Control", {listX + l.nameX, heads.getY(), l.nameWidth, heads.getHeight()},
                         SheetTheme::Role::label, t.textDim, left);

    // Without a mapping or a running learn these columns would stay blank, so their heads are left
    // out. The test uses all mappings, not the filtered list, so the heads stay while a search
    // hides the mapped rows.
    if (!mappings.empty() || isLearning())
    {
        themeBlock.drawText (g, "CC", {listX + l.ccX, heads.getY(), l.channelX - l.ccX, heads.getHeight()},
                             SheetTheme::Role::label, t.textDim, left);
        themeBlock.drawText (g, "Ch", {listX + l.channelX, heads.getY(), l.rangeX - l.channelX, heads.getHeight()},
                             SheetTheme::Role::label, t.textDim, left);

        // A range width of zero drops the column; Row::paint makes the same test, so head and
        // values go together.
        if (l.rangeWidth > 0)
            themeBlock.drawText (g, "Range", {listX + l.rangeX, heads.getY(), l.rangeWidth, heads.getHeight()},
                                 SheetTheme::Role::label, t.textDim, left);
    }

    g.setColour (t.rule);
    g.fillRect (heads.getX(), heads.getBottom() - 1, heads.getWidth(), 1);

    // The message takes the place of the first row and says whether a search or an empty sheet is
    // the reason.
    if (controls.empty())
        themeBlock.drawText (
            g, searchField.getText().isNotEmpty() ? "No control has that name." : "No controls.",
            {listX + l.nameX, list.getY(), std::max (0, list.getWidth() - l.nameX), std::max (0, list.getRowHeight())},
            SheetTheme::Role::name, t.textDim, left);

    g.setColour (t.rule);
    g.fillRect (l.footer.getX(), l.footer.getY(), l.footer.getWidth(), 1);
    paintFooterStatus (g);

    // A negative dividerX means there is no divider. If r returns its argument unchanged, a body
    // 400 high gets a line from 20 to 388, ending 12 above the bottom.
    if (dividerX >= 0)
    {
        g.setColour (t.rule);
        g.fillRect (dividerX, r (20), 1, std::max (0, body.getHeight() - r (32)));
    }

    paintSectionHeading (g, l.inputHeading, "Input");
    paintSectionHeading (g, l.sizeHeading, "Window size");
    paintSectionHeading (g, l.mappingHeading, "Mapping");
    paintInputAndSizeNotes (g);
    paintMappingSection (g);
}

void ControllerSheet::paintFooterStatus (juce::Graphics& g)
{
    const auto line = footerLine();

    // Without text the dot is left out too.
    if (line.text.isEmpty())
        return;

    const auto status = layout.status;

    if (line.dot)
    {
        // The dot never gets smaller than 4 pixels. It is centred by halves: a status area 30 high
        // and a dot of 6 put its top 12 below the area's.
        const int d = std::max (4, r (6));
        g.setColour (line.dotColour);
        g.fillEllipse ((float) (status.getX() + r (2)), (float) (status.getY() + status.getHeight() / 2 - d / 2),
                       (float) d, (float) d);
    }

    // The indent is the offset that names have in the rows, and it leaves room for the dot on the
    // left.
    themeBlock.drawText (g, line.text,
                         {status.getX() + layout.nameX, status.getY(), std::max (0, status.getWidth() - layout.nameX),
                          status.getHeight()},
                         SheetTheme::Role::note, line.textColour, juce::Justification::centredLeft);
}

// An empty area draws nothing, so paintBody can call this for each section, whether or not the
// layout gave it space. Text and rule are placed from the area's top, so its height does not move
// them.
void ControllerSheet::paintSectionHeading (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text)
{
    if (area.getWidth() < 1 || area.getHeight() < 1)
        return;

    const auto& t = themeBlock.theme;
    themeBlock.drawText (g, text, {area.getX(), area.getY(), area.getWidth(), std::max (0, r (18))},
                         SheetTheme::Role::label, t.textDim, juce::Justification::centredLeft);
    g.setColour (t.rule);
    g.fillRect (area.getX(), area.getY() + r (25), area.getWidth(), 1);
}
} // namespace ostrel::midi

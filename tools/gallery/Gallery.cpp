/*
 * Collects the sheet renderers in one shared list and gives them a grid layout to draw with.
 * Static registration objects fill the list, and the program later calls each renderer it wants. A
 * renderer adds pictures and headings to a ContactSheet in reading order, and nothing is laid out
 * until toImage places the cells and then paints them. Two further helpers run the message loop
 * and compose the visible desktop windows into one image.
 */
#include "tools/gallery/Gallery.h"

namespace pendrel::gallery
{
namespace
{
constexpr int titleHeight = 40;
constexpr int captionHeight = 18;
constexpr int headingHeight = 28;
constexpr int padding = 12;
} // namespace

std::vector<SheetEntry>& sheets()
{
    // A local static is built on first use, so registration objects in other source files can add
    // to it whatever order static initialisation takes.
    static std::vector<SheetEntry> all;
    return all;
}

SheetRegistration::SheetRegistration (const char* name, SheetRenderer render)
{
    sheets().push_back ({name, std::move (render)});
}

// At least one column is enforced because toImage wraps when the incremented column equals the
// count; with 0 it would go from 0 to 1 and never wrap.
ContactSheet::ContactSheet (juce::String titleToUse, int width, int height, int columnCount, juce::Colour bg)
    : title (std::move (titleToUse))
    , cellWidth (width)
    , cellHeight (height)
    , columns (juce::jmax (1, columnCount))
    , background (bg)
{
}

void ContactSheet::add (const juce::String& caption, const juce::Image& picture)
{
    // Copying a juce::Image shares its pixels, so drawing into the picture after this call would
    // also change the sheet.
    cells.push_back ({caption, picture, false});
}

void ContactSheet::addComponent (const juce::String& caption, juce::Component& component, float scale)
{
    // The snapshot is taken at once, so the caller may change or destroy the component afterwards.
    add (caption, component.createComponentSnapshot (component.getLocalBounds(), true, scale));
}

void ContactSheet::heading (const juce::String& text)
{
    cells.push_back ({text, {}, true});
}

juce::Image ContactSheet::toImage() const
{
    // First pass: place every cell, so the image can be sized once.
    struct Placed
    {
        // Points into the cells vector, which stays unchanged for the whole of this const method.
        const Cell* cell;
        juce::Rectangle<int> area;
    };
    std::vector<Placed> placed;
    int x = 0, y = titleHeight, column = 0;
    const int rowHeight = cellHeight + captionHeight + padding;
    const int cellStep = cellWidth + padding;

    for (const auto& cell : cells)
    {
        if (cell.isHeading)
        {
            // Closes a partly filled row. A full row has already moved y on and reset the column,
            // so it leaves no blank row here.
            if (column != 0)
                y += rowHeight;
            placed.push_back ({&cell, {padding, y, columns * cellStep, headingHeight}});
            y += headingHeight;
            x = column = 0;
            continue;
        }

        placed.push_back ({&cell, {padding + x, y, cellWidth, cellHeight + captionHeight}});
        if (++column == columns)
        {
            column = x = 0;
            y += rowHeight;
        }
        else
        {
            x += cellStep;
        }
    }

    if (column != 0)
        y += rowHeight;

    // With two columns of 1206 x 402 cells and seven pictures, the width is 12 + 2 * 1218 = 2448
    // and the height 40 + 4 * 432 + 12 = 1780.
    juce::Image image (juce::Image::ARGB, padding + columns * cellStep, juce::jmax (y + padding, titleHeight + padding),
                       true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawText (title, padding, 0, image.getWidth() - 2 * padding, titleHeight, juce::Justification::centredLeft);

    for (const auto& p : placed)
    {
        if (p.cell->isHeading)
        {
            g.setColour (juce::Colours::white.withAlpha (0.85f));
            g.setFont (juce::Font (15.0f, juce::Font::bold));
            g.drawText (p.cell->caption, p.area, juce::Justification::bottomLeft);
            continue;
        }

        const auto pictureArea = p.area.withHeight (cellHeight);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawRect (pictureArea);

        if (p.cell->picture.isValid())
        {
            const auto& pic = p.cell->picture;
            // The cap of 1 means small pictures are never enlarged. A 320 x 48 picture in a 300 x
            // 240 cell gets min (1, 0.9375, 5) and is drawn at 300 x 45.
            const float fit = juce::jmin (1.0f, (float) cellWidth / (float) pic.getWidth(),
                                          (float) cellHeight / (float) pic.getHeight());
            const auto w = juce::roundToInt ((float) pic.getWidth() * fit);
            const auto h = juce::roundToInt ((float) pic.getHeight() * fit);
            g.setOpacity (1.0f); // drawImage takes the opacity of the frame's colour otherwise
            g.drawImage (pic, pictureArea.getCentreX() - w / 2, pictureArea.getCentreY() - h / 2, w, h, 0, 0,
                         pic.getWidth(), pic.getHeight());
        }

        g.setColour (juce::Colours::white.withAlpha (0.7f));
        g.setFont (juce::Font (12.0f));
        g.drawFittedText (p.cell->caption, p.area.withTrimmedTop (cellHeight), juce::Justification::centred, 1);
    }

    return image;
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::Image captureWindows (const juce::Component* except)
{
    auto& desktop = juce::Desktop::getInstance();
    juce::Rectangle<int> area;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != except && c->isVisible())
            area = area.isEmpty() ? c->getScreenBounds() : area.getUnion (c->getScreenBounds());

    if (area.isEmpty())
        return {};

    // Cleared to transparent, so gaps between windows stay see-through.
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);

        if (c == except || !c->isVisible())
            continue;

        // Screen positions become image positions: with windows at (100, 50) and (300, 200) the
        // origin is (100, 50), and the second lands at (200, 150).
        const auto at = c->getScreenPosition() - area.getPosition();
        g.drawImageAt (c->createComponentSnapshot (c->getLocalBounds()), at.x, at.y);
    }

    return image;
}
} // namespace pendrel::gallery

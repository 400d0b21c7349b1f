// What the card window tells its look: the component a card explains, what
// it should keep clear on the editor, and the editor's mean colour.

#include "toolkit/ui/TooltipCardWindow.h"

namespace tovik2::ui
{
namespace
{
/** A child covering this much of the editor is a container, walked into. */
constexpr double containerFraction = 0.6;
/** A component with a tip larger than this is a panel, avoided lightly. */
constexpr double panelFraction = 0.12;
/** Height kept clear above and below a slider. */
constexpr int sliderBand = 20;
/** Scale of the snapshot the editor colour is taken from. */
constexpr float snapshotScale = 0.125f;
// At the snapshot scale of 0.125, eight pixels become one, the least that still gives an image to
// average.
constexpr int minimumSnapshotSide = 8;

bool isControl (const juce::Component& c)
{
    return dynamic_cast<const juce::Slider*> (&c) != nullptr || dynamic_cast<const juce::Button*> (&c) != nullptr ||
           dynamic_cast<const juce::ComboBox*> (&c) != nullptr;
}

// getTooltip() is not const in the framework, hence the cast. A component that can have a tip but
// returns an empty one counts as having none.
bool hasTip (const juce::Component& c)
{
    auto* client = dynamic_cast<const juce::TooltipClient*> (&c);
    return client != nullptr && const_cast<juce::TooltipClient*> (client)->getTooltip().isNotEmpty();
}

// Multiplied as doubles, so large sides cannot overflow an int.
double areaOf (juce::Rectangle<int> r)
{
    return static_cast<double> (r.getWidth()) * r.getHeight();
}

// Walks the component tree and adds one rectangle for each thing worth keeping clear. A child that
// is added is not entered, so the parts inside a control are not charged again; plain groups add
// nothing themselves and only their children count. `parent` stays the same through the recursion
// as the coordinate base, while `container` moves down.
void collectAvoids (const juce::Component& parent, const juce::Component& container, const juce::Component& window,
                    juce::Rectangle<int> anchorBounds, double parentArea,
                    std::vector<TooltipCardLookAndFeel::Avoid>& avoids)
{
    for (auto* child : container.getChildren())
    {
        // Skipping a hidden or empty child skips everything inside it as well. The card window is
        // itself a child of the editor and must not avoid itself.
        if (child == &window || !child->isVisible() || child->getWidth() <= 0 || child->getHeight() <= 0)
            continue;

        const auto r = parent.getLocalArea (child, child->getLocalBounds());

        // Comes before the tests for tips and controls, so a component this large is never avoided
        // as a whole. In a 1000 by 500 editor that starts at 300000 square pixels, for example 700
        // by 450.
        if (areaOf (r) >= containerFraction * parentArea)
        {
            collectAvoids (parent, *child, window, anchorBounds, parentArea, avoids);
            continue;
        }

        // The anchor is recognised by its bounds and left out with all its children; the look
        // handles its surroundings through the placement.
        if (r == anchorBounds)
            continue;

        const bool isSlider = dynamic_cast<const juce::Slider*> (child) != nullptr;

        if (isSlider || isControl (*child) || dynamic_cast<const juce::TextEditor*> (child) != nullptr ||
            dynamic_cast<const juce::Label*> (child) != nullptr)
        {
            const auto area = isSlider ? r.expanded (0, sliderBand) : r;
            avoids.push_back ({area.toFloat(), TooltipCardLookAndFeel::faceWeight});
        }
        else if (hasTip (*child))
        {
            avoids.push_back ({r.toFloat(), areaOf (r) > panelFraction * parentArea
                                                ? TooltipCardLookAndFeel::panelWeight
                                                : TooltipCardLookAndFeel::faceWeight});
        }
        else
        {
            collectAvoids (parent, *child, window, anchorBounds, parentArea, avoids);
        }
    }
}
} // namespace

// Finds the component in one of two ways: a tip that begins with cardStart belongs to the
// remembered cardComponent wherever the mouse is, and any other tip is traced from the point
// upwards.
std::optional<TooltipCardLookAndFeel::Anchor> TooltipCardWindow::anchorFor (const juce::String& tip,
                                                                            juce::Point<int> point) const
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return std::nullopt;

    juce::Component* candidate = nullptr;

    if (tip[0] == detail::cardStart && cardComponent != nullptr)
    {
        candidate = cardComponent.getComponent();
    }
    else
    {
        candidate = parent->getComponentAt (point);

        // getComponentAt returns the deepest component, often a part without a tip, such as a
        // label inside a knob; climbing reaches the owner of the tip. The editor's own tip gives
        // no anchor.
        while (candidate != nullptr && candidate != parent && !hasTip (*candidate))
            candidate = candidate->getParentComponent();

        if (candidate == parent)
            candidate = nullptr;
    }

    // A remembered component may have left this editor since, and its bounds would then mean
    // nothing in the editor's coordinates.
    if (candidate == nullptr || !parent->isParentOf (candidate))
        return std::nullopt;

    TooltipCardLookAndFeel::Anchor anchor;
    anchor.bounds = parent->getLocalArea (candidate, candidate->getLocalBounds());
    anchor.isControl = isControl (*candidate);
    anchor.band = dynamic_cast<juce::Slider*> (candidate) != nullptr ? static_cast<float> (sliderBand) : 0.0f;
    return anchor;
}

// The editor is both the coordinate base and the first container. Without a parent the list is
// empty.
std::vector<TooltipCardLookAndFeel::Avoid> TooltipCardWindow::avoidOnFace (juce::Rectangle<int> anchorBounds) const
{
    std::vector<TooltipCardLookAndFeel::Avoid> avoids;

    if (auto* parent = getParentComponent())
        collectAvoids (*parent, *parent, *this, anchorBounds, areaOf (parent->getLocalBounds()), avoids);

    return avoids;
}

std::optional<juce::Colour> TooltipCardWindow::editorColour()
{
    auto* parent = getParentComponent();

    // A visible card would be in the snapshot and tint itself.
    if (parent == nullptr || isVisible() || parent->getWidth() < minimumSnapshotSide ||
        parent->getHeight() < minimumSnapshotSide)
        return std::nullopt;

    // The small scale keeps the averaging cheap: 800 by 600 becomes 100 by 75, so 7500 pixels are
    // read instead of 480000.
    const auto snapshot = parent->createComponentSnapshot (parent->getLocalBounds(), true, snapshotScale);
    const juce::Image::BitmapData pixels (snapshot, juce::Image::BitmapData::readOnly);

    double red = 0.0, green = 0.0, blue = 0.0, weight = 0.0;

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            // The channels come without alpha multiplied in, so each is weighted by it here. An
            // opaque pixel with red 200 and a half-transparent one with red 0 average to 200 /
            // 1.5, about 133.
            const auto c = pixels.getPixelColour (x, y);
            const double alpha = c.getFloatAlpha();
            red += c.getRed() * alpha;
            green += c.getGreen() * alpha;
            blue += c.getBlue() * alpha;
            weight += alpha;
        }
    }

    // A fully transparent snapshot has no colour and would divide by zero. With no value returned,
    // the look asks again for the next card.
    if (weight <= 0.0)
        return std::nullopt;

    const auto channel = [weight] (double sum)
    { return static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (sum / weight))); };
    return juce::Colour (channel (red), channel (green), channel (blue));
}
} // namespace tovik2::ui

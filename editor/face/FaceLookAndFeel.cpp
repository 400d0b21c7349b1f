/*
 * Draws the face's pop-up menus, corner resizer, labels and rotary sliders, passing the cases it
 * leaves alone to GlassLookAndFeel. Menu measuring and menu drawing are separate calls that agree
 * only through uiScale and matching insets, so a changed inset has to be changed in both. Accents
 * are read while drawing, so a new accent shows at the next repaint. A property on the slider
 * chooses between the precision knob, drawn entirely here, and a hover glow laid under the base
 * class's knob.
 */
#include "editor/face/FaceLookAndFeel.h"

#include "editor/face/ProductArt.h"
#include "family/Theme.h"

#include <cmath>

namespace tvn::face
{
namespace
{
constexpr juce::uint32 brightText = 0xffeef1f5;
constexpr juce::uint32 midText = 0xffb4bbc6;
constexpr juce::uint32 dimText = 0xff7a828e;

int round (float v)
{
    return juce::roundToInt (v);
}

// Angle 0 points straight up and grows clockwise, as JUCE's arcs do: a quarter turn gives (cx +
// radius, cy). Ticks and pointer therefore line up with the arcs.
juce::Point<float> onCircle (float cx, float cy, float angle, float radius)
{
    return {cx + std::sin (angle) * radius, cy - std::cos (angle) * radius};
}

/** Whether a held mouse button has the component, or one of its children, under it. */
bool pressedOver (const juce::Component& component)
{
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            if (auto* under = source.getComponentUnderMouse())
                if (under == &component || component.isParentOf (under))
                    return true;
    return false;
}
} // namespace

juce::Font faceFont (float size, float extraKerning)
{
    // Size 13 itself already takes index 1; 12.9 takes index 0.
    return ostrel::family::art::Store::getInstance().font (size, size >= 13.0f ? 1 : 0, extraKerning);
}

FaceLookAndFeel::FaceLookAndFeel()
{
    // The item and header drawing below uses the constants directly, so changing these ids alone
    // does not recolour those rows.
    setColour (juce::PopupMenu::backgroundColourId, popupBackground);
    setColour (juce::PopupMenu::textColourId, juce::Colour (midText));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (dimText));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (brightText));
}

FaceLookAndFeel::~FaceLookAndFeel() = default;

//==============================================================================
juce::Font FaceLookAndFeel::getPopupMenuFont()
{
    return storeFont (13.0 * uiScale, 0, 0.0f);
}

int FaceLookAndFeel::getPopupMenuBorderSize()
{
    return round (6.0f * uiScale);
}

juce::Component* FaceLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return options.getParentComponent();
}

void FaceLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (popupBackground);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 20));
    g.drawRect (0, 0, width, height, 1);
}

void FaceLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                 int& idealWidth, int& idealHeight)
{
    const float s = uiScale;
    // Separators ignore the standard item height, so a caller asking for tall rows still gets thin
    // dividers.
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = round (9.0f * s);
        return;
    }
    // A standard height can only raise the row: at scale 1 a request for 30 gives 30 and one for
    // 20 gives 26. Values below 1 count as no request.
    idealHeight = std::max (round (26.0f * s), standardMenuItemHeight < 1 ? 0 : standardMenuItemHeight);
    // The 64 covers the drawing insets: 34 before the text, 12 after it and 14 for a submenu
    // arrow, with 4 to spare.
    idealWidth = round (64.0f * s + storeTextWidth (getPopupMenuFont(), text));
}

void FaceLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable*, const juce::Colour* textColour)
{
    const float s = uiScale;
    const float x = (float) area.getX(), y = (float) area.getY(), w = (float) area.getWidth();
    const int h = area.getHeight();

    if (isSeparator)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 20));
        g.fillRect (round (x + 12.0f * s), area.getY() + h / 2, round (w - 24.0f * s), 1);
        return;
    }

    if (isHighlighted && isActive)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 13));
        g.fillRect (x + 3.0f * s, y, std::max (0.0f, w - 6.0f * s), (float) std::max (0, h));
    }

    juce::Colour colour;
    // The order sets priority: an inactive row is muted even if it has its own colour, and an
    // item's own colour wins over the highlighted and ticked shades.
    if (!isActive)
        colour = ostrel::family::mutedColour();
    else if (textColour != nullptr)
        colour = *textColour;
    else
        colour = juce::Colour (isHighlighted || isTicked ? brightText : midText);

    if (isTicked)
    {
        g.setColour (getAccent());
        // The tick is a short bar centred on the row. It spans 12 to 24 design pixels, clear of
        // the text at 34.
        g.fillRect (round (x + 12.0f * s), round (y + (float) h / 2.0f - s), round (12.0f * s), round (2.0f * s));
    }

    g.setFont (getPopupMenuFont());
    const float left = x + 34.0f * s;
    // For a row 200 wide at x 0 and scale 1, text starts at 34 and has 166 - 12 = 154. A submenu
    // leaves 140, so text ends at 174, before the arrow at 184.5. Both limits keep a very narrow
    // row from giving a negative width.
    float width = std::max (0.0f, std::max (0.0f, x + w - left) - 12.0f * s);

    if (hasSubMenu)
    {
        const float right = x + w - 14.0f * s;
        const float cy = y + (float) h / 2.0f;
        juce::Path arrow;
        arrow.startNewSubPath (right - 1.5f * s, cy - 3.0f * s);
        arrow.lineTo (right + 1.5f * s, cy);
        arrow.lineTo (right - 1.5f * s, cy + 3.0f * s);
        g.setColour (colour);
        g.strokePath (arrow,
                      juce::PathStrokeType (1.2f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        width -= std::min (width, 14.0f * s);
    }

    const juce::Rectangle<int> box (round (left), round (y), round (width), h);
    if (shortcutKeyText.isNotEmpty())
    {
        g.setColour (juce::Colour (dimText));
        g.drawText (shortcutKeyText, box, juce::Justification::centredRight, true);
    }
    g.setColour (colour);
    g.drawText (text, box, juce::Justification::centredLeft, true);
}

void FaceLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    const float s = uiScale;
    g.setFont (storeFont (11.0 * s, 0, 0.14f));
    g.setColour (juce::Colour (dimText));
    // The 34 inset matches the items' text, so headings and items share a left edge.
    g.drawText (sectionName.toUpperCase(),
                juce::Rectangle<int> (round ((float) area.getX() + 34.0f * s), area.getY(),
                                      round (std::max (0.0f, (float) area.getWidth() - 34.0f * s)),
                                      round (std::max (0.0f, (float) area.getHeight() - 2.0f * s))),
                juce::Justification::bottomLeft, true);
}

juce::PopupMenu::Options FaceLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The base options keep the target and the selected item; the later calls replace its row
    // height and minimum width. At scale 1 a box 150 wide opens a menu at least 220 wide, and one
    // 300 wide keeps 300.
    return juce::LookAndFeel_V2::getOptionsForComboBoxPopupMenu (box, label)
        .withStandardItemHeight (round (26.0f * uiScale))
        .withMinimumWidth (std::max (box.getWidth(), round (220.0f * uiScale)));
}

//==============================================================================
void FaceLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    const float a = isMouseDragging ? 0.3f : (isMouseOver ? 0.2f : 0.09f);
    const float fw = (float) w, fh = (float) h;
    const float m = (float) std::min (w, h);
    // Each pass draws one diagonal whose distance from the corner follows the shorter side: 8.4
    // and 14.4 px for a 20 px square. The dark line goes first and the light one lies a pixel
    // lower and further right, which gives an engraved edge.
    for (const float k : {0.42f, 0.72f})
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
        g.drawLine (fw - k * m, fh - 2.0f, fw - 2.0f, fh - k * m, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (a));
        g.drawLine (fw - k * m, fh - 1.0f, fw - 1.0f, fh - k * m, 1.0f);
    }
}

//==============================================================================
void FaceLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (label.isBeingEdited())
    {
        GlassLookAndFeel::drawLabel (g, label);
        return;
    }

    auto* parent = label.getParentComponent();
    // A label without a parent fails both casts and takes the plain path at the end.
    if (auto* slider = dynamic_cast<juce::Slider*> (parent))
    {
        // The press may be on the slider or on a child such as this label, so dragging either
        // lights the value.
        if (slider->isEnabled() && pressedOver (*slider))
        {
            g.setColour (getAccentLight());
            g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 13.5f, juce::Font::bold));
            g.drawFittedText (label.getText(), label.getLocalBounds(), label.getJustificationType(), 1);
            return;
        }
        GlassLookAndFeel::drawLabel (g, label);
        return;
    }
    if (dynamic_cast<juce::ComboBox*> (parent) != nullptr)
    {
        GlassLookAndFeel::drawLabel (g, label);
        return;
    }

    auto colour = label.findColour (juce::Label::textColourId);
    // Halving is relative to the label's own alpha: 255 becomes 127, and an already faint label
    // gets fainter still.
    if (!label.isEnabled())
        colour = colour.withAlpha ((juce::uint8) std::min (255, colour.getAlpha() / 2));
    g.setColour (colour);
    g.setFont (getLabelFont (label));
    g.drawFittedText (label.getText(), label.getLocalBounds(), label.getJustificationType(), 1);
}

//==============================================================================
void FaceLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                                        float startAngle, float endAngle, juce::Slider& slider)
{
    if ((bool) slider.getProperties().getWithDefault ("pendrelPrecision", false))
    {
        drawPrecisionRotary (g, x, y, width, height, proportion, startAngle, endAngle, slider);
        return;
    }

    if (slider.isEnabled() && (slider.isMouseOverOrDragging()))
    {
        // These lines find the circle the glow surrounds: a square inset by 6 px, centred in the
        // longer direction. For 72 x 72, m is 60 and the diameter k is 2 x 0.66 x 25.5 = 33.66.
        const float u = (float) std::max (0, height - 12), v = (float) std::max (0, width - 12);
        const float m = std::min (u, v);
        const float k = 2.0f * 0.66f * (m / 2.0f - 4.5f);
        const float left = (float) x + 6.0f + (v - m) / 2.0f + m / 2.0f - k / 2.0f;
        const float top = (float) y + 6.0f + (u - m) / 2.0f + m / 2.0f - k / 2.0f;
        g.setColour (getAccent().withAlpha ((juce::uint8) 10));
        // Half the 7 px stroke is added to the radius, so the halo starts at the circle's edge and
        // grows outward only. The size limits cover sliders too small for a positive diameter.
        g.drawEllipse (left - 3.5f, top - 3.5f, std::max (0.0f, k + 7.0f), std::max (0.0f, k + 7.0f), 7.0f);
        g.setColour (getAccentLight().withAlpha ((juce::uint8) 26));
        g.drawEllipse (left - 0.8f, top - 0.8f, std::max (0.0f, k + 1.6f), std::max (0.0f, k + 1.6f), 1.2f);
    }
    // The base knob comes last so that it paints over the glow.
    GlassLookAndFeel::drawRotarySlider (g, x, y, width, height, proportion, startAngle, endAngle, slider);
}

void FaceLookAndFeel::drawPrecisionRotary (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                                           float startAngle, float endAngle, juce::Slider& slider)
{
    const juce::Graphics::ScopedSaveState state (g);
    const bool layer = !slider.isEnabled();
    // The layer fades the finished knob as one picture; fading each stroke separately would let
    // overlapping parts show through. It must be ended below, so an early return in between would
    // leave it open.
    if (layer)
        g.beginTransparencyLayer (0.38f);

    const float cx = (float) x + (float) width / 2.0f, cy = (float) y + (float) height / 2.0f;
    const float r0 = (float) std::min (width, height) / 2.0f - 1.5f;
    // A 44 px slider gives r0 = 20.5 and rk = 17. At 26 px or less the body stays at radius 8 and
    // no longer shrinks with the track.
    const float rk = std::max (8.0f, r0 - 3.5f);

    // The body image is sized in physical pixels, so dividing by ds brings it back to logical
    // ones: 68 px at a factor of 2 is drawn 34 wide. The floor of 1 avoids rendering it below
    // logical size.
    const float ds = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    const auto& body = paintKnob (round (2.0f * rk), ds);
    const float bw = (float) body.getWidth() / ds, bh = (float) body.getHeight() / ds;
    g.drawImage (body, juce::Rectangle<float> (cx - bw / 2.0f, cy - bh / 2.0f, bw, bh));

    const juce::Colour tickColour (0xff79818c);
    // Seventeen ticks bound sixteen equal steps, so both ends get one. Indices 0, 4, 8, 12 and 16
    // are the longer, stronger ones, and they grow inward from r0.
    for (int i = 0; i <= 16; ++i)
    {
        const float a = startAngle + (float) i * (endAngle - startAngle) / 16.0f;
        const bool major = i % 4 == 0;
        g.setColour (tickColour.withAlpha (major ? 0.55f : 0.24f));
        g.drawLine (juce::Line<float> (onCircle (cx, cy, a, r0 - (major ? 3.1f : 1.7f)), onCircle (cx, cy, a, r0)),
                    0.8f);
    }

    juce::Path track;
    track.addCentredArc (cx, cy, r0, r0, 0.0f, startAngle, endAngle, true);
    g.setColour (juce::Colour (0xff272c35).withAlpha ((juce::uint8) 204));
    g.strokePath (track, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // The filled arc runs from the start angle, so proportion 0 leaves it empty and 0.5 ends it
    // halfway round. The pointer uses the same angle and cannot drift from the arc's end.
    const float angle = startAngle + proportion * (endAngle - startAngle);
    juce::Path value;
    value.addCentredArc (cx, cy, r0, r0, 0.0f, startAngle, angle, true);
    g.setColour (getAccent().withAlpha ((juce::uint8) 38));
    // The wide faint stroke goes under the narrow bright one to form its glow.
    g.strokePath (value, juce::PathStrokeType (5.0f));
    g.setColour (getAccentLight());
    g.strokePath (value, juce::PathStrokeType (2.0f));

    g.setColour (juce::Colour (0xfff2f5f8).withAlpha ((juce::uint8) 242));
    g.drawLine (juce::Line<float> (onCircle (cx, cy, angle, 0.46f * rk), onCircle (cx, cy, angle, 0.87f * rk)), 1.8f);

    // Passing true counts focus held by a child, so the ring stays while the slider's text box is
    // being edited.
    if (slider.hasKeyboardFocus (true) || slider.isMouseOverOrDragging())
    {
        g.setColour (getAccent().withAlpha ((juce::uint8) 128));
        g.drawEllipse (cx - rk, cy - rk, 2.0f * rk, 2.0f * rk, 1.0f);
    }

    if (layer)
        g.endTransparencyLayer();
}
} // namespace tvn::face

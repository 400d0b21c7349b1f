// Tooltip cards as they paint (plain, tinted, with the first-use note, seen
// again without the detail) and diagrams of where the placement search puts
// them: the anchor, the rectangles it avoids with their weights, every
// candidate it tried and the one it chose.

#include "tools/gallery/Gallery.h"

#include "toolkit/ui/TooltipCardWindow.h"

namespace
{
using tovik2::ui::TooltipCardLookAndFeel;
using tovik2::ui::TooltipCardWindow;
using Placement = TooltipCardLookAndFeel::Placement;
using FloatRect = juce::Rectangle<float>;

// The escaped bytes are UTF-8, so the string goes through CharPointer_UTF8; juce::String expects
// plain ASCII from a bare literal. The space after \x94 also ends that escape, which would
// otherwise swallow a following hex digit such as "c".
const juce::String engineTip = juce::String (juce::CharPointer_UTF8 (
    "Engine A \xe2\x80\x94 click to edit A; its lamp turns it on or off (its repeats fade over about 0.1 s)"));
const juce::String freezeTip = "Freeze holds the echoes. Click again to release.";
const juce::String mixTip = "MIX - blends the dry signal with the echoes at 60 %. Hold Shift to set it in fine steps.";
// The line break marks off the title here, where mixTip uses a spaced hyphen and freezeTip has no
// title at all.
const juce::String timeTip = "Time\nThe delay of engine B in ms, or a note value when synced to the host tempo.";

/** A card for a plain tip as the window builds it, painted at a scale. */
juce::Image card (const juce::String& tip, int hint, std::optional<juce::Colour> tint, float scale = 2.0f)
{
    juce::Component editor;
    TooltipCardWindow window (&editor, 850);
    // The encoded text carries the tip and the hint together. The same string must go to both
    // getTooltipBounds() and drawTooltip(), or the measured size would not match what is painted.
    const auto encoded = window.buildCard (editor, tip, hint);

    // A look of its own, so a tint can be set without touching the window's. Without a tint the
    // provider is left as constructed.
    TooltipCardLookAndFeel look;
    if (tint)
        look.accentProvider = [tint] { return tint; };

    // Just the width and height are used below, so where the card would land for this mouse point
    // has no effect on the picture.
    const auto bounds = look.getTooltipBounds (encoded, {600, 100}, {0, 0, 1240, 840});
    // Cleared to transparent, so whatever the card leaves unpainted stays see-through. The card is
    // drawn in its own units and the transform enlarges it.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (bounds.getWidth() * scale),
                       juce::roundToInt (bounds.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    look.drawTooltip (g, encoded, bounds.getWidth(), bounds.getHeight());
    return image;
}

/** The placement search drawn to scale: area and inset, region, avoids with
    their weights, the anchor, the candidates and the chosen card. */
juce::Image diagram (const Placement& p, float scale)
{
    // The search reports the candidates it looked at through this vector, so the diagram shows the
    // real run and not a second calculation.
    std::vector<TooltipCardLookAndFeel::Candidate> considered;
    const auto chosen = TooltipCardLookAndFeel::placeCard (p, &considered).toFloat();

    const auto area = p.area.toFloat();
    // A border around the area, in the placement's units, keeps things that reach past the edge
    // visible. An area of 460 x 300 at scale 1.2 gives an image of 624 x 432.
    const float pad = 30.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((area.getWidth() + 2 * pad) * scale),
                       juce::roundToInt ((area.getHeight() + 2 * pad) * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff202329));
    // Moves first and scales afterwards, so the area's top left lands at pad times scale: 36
    // pixels in at scale 1.2.
    g.addTransform (juce::AffineTransform::translation (pad - area.getX(), pad - area.getY()).scaled (scale));
    // One pixel wide once scaled, whatever the scale; the text size below is divided for the same
    // reason.
    const float line = 1.0f / scale;

    g.setColour (juce::Colour (0xff0c0d10));
    g.fillRect (area);
    // Works out the inset again for the outline, so it has to follow the rule placeCard() uses.
    // For the 20 x 16 area the quarters are 5 and 4, so the inset is at most 4.
    const float e = juce::jmin (p.margin, area.getWidth() / 4.0f, area.getHeight() / 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.drawRect (area.reduced (e), line);

    if (p.region)
    {
        g.setColour (juce::Colour (0xff3a4a6a).withAlpha (0.5f));
        g.fillRect (*p.region);
    }

    g.setFont (juce::Font (11.0f / scale));
    for (const auto& avoid : p.avoids)
    {
        // The same 1.5 limit splits heavy from light in addSlider() and is named in the sheet's
        // heading; change them together.
        const auto colour = avoid.weight >= 1.5f ? juce::Colour (0xffff5a4a) : juce::Colour (0xffffb04a);
        g.setColour (colour.withAlpha (0.28f));
        g.fillRect (avoid.area);
        g.setColour (colour);
        g.drawRect (avoid.area, line);
        g.drawText (juce::String (avoid.weight, 2), avoid.area.reduced (2.0f * line), juce::Justification::topLeft,
                    false);
    }

    // Drawn over the avoids so that their fills do not hide the outlines. The anchor and the
    // chosen card follow on top, the card translucent so that what it covers still shows.
    for (const auto& c : considered)
    {
        g.setColour (c.qualifies ? juce::Colour (0x90a0c8ff) : juce::Colour (0x40ffffff));
        g.drawRect (c.bounds, line);
    }

    g.setColour (juce::Colour (0xff4aa3ff));
    g.fillRect (p.anchor);

    g.setColour (juce::Colour (0xff5ae08a).withAlpha (0.35f));
    g.fillRect (chosen);
    g.setColour (juce::Colour (0xff5ae08a));
    g.drawRect (chosen, 2.0f * line);
    return image;
}

void addSlider (Placement& p, FloatRect slider, float weight)
{
    // A heavy slider gets two bands of 20, above and below, and is not itself an avoid: (500, 400,
    // 60, 60) gives y 380 to 400 and 460 to 480. A light one becomes a single rectangle, its
    // height grown from 60 to 100.
    if (weight >= 1.5f)
    {
        p.avoids.push_back ({{slider.getX(), slider.getY() - 20, slider.getWidth(), 20}, weight});
        p.avoids.push_back ({{slider.getX(), slider.getBottom(), slider.getWidth(), 20}, weight});
    }
    else
    {
        p.avoids.push_back ({slider.expanded (0, 20), weight});
    }
}

/** The placement over a large panel, as the card look builds it. */
Placement overPanel (juce::Rectangle<int> panel, juce::Point<int> mouse, juce::Rectangle<int> area)
{
    // The anchor is a 52-unit square centred on the mouse, not the panel, which is too large to
    // place a card beside.
    auto p = Placement{240, 70, FloatRect (mouse.x - 26.0f, mouse.y - 26.0f, 52, 52), area};
    // The card goes towards the roomier half. A panel from y 100 to 600 has its centre at 350, so
    // a mouse at 250 prefers below and one at 480 above.
    p.preferBelow = (float) mouse.y < panel.toFloat().getCentreY();
    p.region = panel.toFloat();
    // The panel as a whole weighs little, since the card has to lie on it, while the 140-unit
    // square around the mouse weighs enough to count as heavy.
    p.avoids.push_back ({panel.toFloat(), 0.35f});
    p.avoids.push_back ({FloatRect (mouse.x - 70.0f, mouse.y - 70.0f, 140, 140), 2.5f});
    return p;
}

// The tooltip base is what lets the cast in faceWithCard() find a tip on this component; a plain
// juce::Component would yield none.
class TipComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xff182029));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    }
};

struct KnobLike : juce::Slider
{
    // No text box, because it would be a child component that getComponentAt() could return in
    // place of the slider.
    KnobLike()
        : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox)
    {
    }
};

/** A small face with controls and a panel, the card placed by the real
    window's providers for the mouse at a point. */
juce::Image faceWithCard (juce::Point<int> mouse)
{
    struct Face : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2a1d12)); }
    } face;
    face.setSize (620, 420);
    // Components start out invisible, and getComponentAt() finds nothing in an invisible one.
    face.setVisible (true);

    KnobLike feedback, drive, tone;
    juce::TextButton freeze ("Freeze"), bypass ("Bypass");
    TipComponent stage;
    int x = 30;
    // The sliders start at x 30, 220 and 410, each 150 wide with gaps of 40.
    for (auto* s : {&feedback, &drive, &tone})
    {
        face.addAndMakeVisible (*s);
        s->setBounds (x, 60, 150, 28);
        x += 190;
    }
    feedback.setTooltip (mixTip);
    drive.setTooltip ("Drive - how hard the echoes hit the machine");
    tone.setTooltip ("Tone - the loop filter's cut-off");
    face.addAndMakeVisible (freeze);
    freeze.setBounds (30, 130, 90, 26);
    freeze.setTooltip (freezeTip);
    face.addAndMakeVisible (bypass);
    bypass.setBounds (130, 130, 90, 26);
    face.addAndMakeVisible (stage);
    stage.setBounds (30, 190, 560, 200);
    stage.setTooltip ("The echo stage shows both engines' repeats as they fade");

    TooltipCardWindow window (&face, 850);
    // Gives the deepest component at the point, or the face itself between controls, which has no
    // tip. The mouse must lie inside the 620 x 420 face, because the result is dereferenced below.
    juce::Component* under = face.getComponentAt (mouse);
    auto* client = dynamic_cast<juce::TooltipClient*> (under);
    const auto tip = client != nullptr ? client->getTooltip() : juce::String();
    const auto encoded = window.buildCard (*under, tip, TooltipCardWindow::plainCard);

    // The window's own look, unlike in card(), because its providers are what this picture is
    // meant to exercise.
    auto& look = window.getCardLook();
    const auto bounds = look.getTooltipBounds (encoded, mouse, face.getLocalBounds());

    auto image = face.createComponentSnapshot (face.getLocalBounds());
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.fillEllipse (mouse.toFloat().x - 3, mouse.toFloat().y - 3, 6, 6);
    // Moved after the dot is drawn, since drawTooltip() paints from (0, 0) and the dot is in face
    // coordinates.
    g.setOrigin (bounds.getPosition());
    look.drawTooltip (g, encoded, bounds.getWidth(), bounds.getHeight());
    return image;
}
} // namespace

PENDREL_GALLERY_SHEET ("tooltips")
{
    pendrel::gallery::ContactSheet sheet ("Tooltip cards and their placement", 620, 300, 3);

    sheet.heading ("Cards (2x): plain, first-use note, seen again, tinted by the editor");
    sheet.add ("engine tab: title, body, no-break space before s)", card (engineTip, TooltipCardWindow::plainCard, {}));
    sheet.add ("first use: the options-menu note", card (engineTip, TooltipCardWindow::firstUseNote, {}));
    sheet.add ("body and detail", card (freezeTip, TooltipCardWindow::plainCard, {}));
    sheet.add ("seen again: no detail", card (freezeTip, TooltipCardWindow::seenBefore, {}));
    sheet.add ("tinted: Tape orange, with detail",
               card (mixTip, TooltipCardWindow::plainCard, juce::Colour (0xffffa94d)));
    sheet.add ("tinted: Ghost green, first line as title, note",
               card (timeTip, TooltipCardWindow::firstUseNote, juce::Colour (0xff86efc1)));

    sheet.heading ("Placement: blue anchor, red avoids (>= 1.5 push), orange light avoids, "
                   "outlines = candidates (bright = fits), green = chosen");
    {
        const FloatRect slider (500, 400, 60, 60);
        // Card width and height, then the anchor, then the area the card must stay in. The
        // neighbours at x 420 and 580 are light avoids, the slider's own bands heavy ones.
        auto p = Placement{200, 60, slider, {300, 250, 460, 300}};
        addSlider (p, slider, 4.0f);
        addSlider (p, {420, 400, 60, 60}, 1.0f);
        addSlider (p, {580, 400, 60, 60}, 1.0f);
        sheet.add ("slider in a row: pushed past its band", diagram (p, 1.2f));
    }
    sheet.add ("button: above is preferred (below +0.03)",
               diagram (Placement{200, 60, {500, 400, 80, 24}, {300, 250, 460, 300}}, 1.2f));
    {
        // The same placement as the button above but for preferBelow, so any difference between
        // the two pictures comes from that flag.
        auto p = Placement{200, 60, {500, 400, 80, 24}, {300, 250, 460, 300}};
        p.preferBelow = true;
        sheet.add ("preferBelow: below wins", diagram (p, 1.2f));
    }
    sheet.add ("large panel, mouse in its upper half: below",
               diagram (overPanel ({100, 100, 800, 500}, {500, 250}, {0, 0, 1000, 700}), 0.32f));
    sheet.add ("large panel, mouse in its lower half: above",
               diagram (overPanel ({100, 100, 800, 500}, {500, 480}, {0, 0, 1000, 700}), 0.32f));
    {
        // The heavy square spans (230, 130) to (370, 270), leaving 230 on either side for a card
        // 280 wide, and 130 above and below for one 120 high, with just 10 over for margins.
        auto p = Placement{280, 120, {274, 174, 52, 52}, {0, 0, 600, 400}};
        p.region = FloatRect (0, 0, 600, 400);
        p.avoids.push_back ({{230, 130, 140, 140}, 2.5f});
        sheet.add ("no room beside the mouse: inner corner, tie to the first", diagram (p, 0.6f));
    }
    // A 280 x 180 card has 20 to spare each way in 300 x 200, so it covers the anchor wherever it
    // sits inside the area.
    sheet.add ("nothing fits: centred, roomier side, clamped",
               diagram (Placement{280, 180, {100, 50, 50, 30}, {0, 0, 300, 200}}, 0.9f));
    sheet.add ("tiny editor: inset is a quarter of the smaller side",
               diagram (Placement{4, 4, {0, 0, 1, 1}, {0, 0, 20, 16}}, 6.0f));
    // The anchor's centre is at x 1215 and the area ends at 1240, so a card 200 wide centred on it
    // would reach 1315.
    sheet.add ("near the right edge: clamped",
               diagram (Placement{200, 60, {1200, 400, 30, 30}, {900, 250, 340, 300}}, 1.0f));

    return sheet.toImage();
}

PENDREL_GALLERY_SHEET ("tooltips-face")
{
    pendrel::gallery::ContactSheet sheet ("Tooltip cards on a face, placed through the window's providers "
                                          "(white dot = mouse)",
                                          620, 420, 2);
    // Each call builds a fresh face and window, so no card state carries over between pictures.
    // This point lies on the first slider, which spans (30, 60) to (180, 88).
    sheet.add ("over a slider: beside it, clear of its bands", faceWithCard ({100, 74}));
    sheet.add ("over a button: above would cover the sliders, so below", faceWithCard ({70, 143}));
    // The stage runs from y 190 to 390 with its centre at 290, so 240 falls in the upper half and
    // 360 in the lower.
    sheet.add ("over the echo stage, upper half: below the mouse", faceWithCard ({300, 240}));
    sheet.add ("over the echo stage, lower half: above the mouse", faceWithCard ({400, 360}));
    return sheet.toImage();
}

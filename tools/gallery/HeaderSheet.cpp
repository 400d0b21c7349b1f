// The product's header bar over the top of the deck picture, at scales 1 and 2, in the states a
// reviewer must see: idle, the seat under a hovered preset name, the lit Options pits, a lit key
// with Undo disabled, a long preset name cut with an ellipsis, and the editor's smallest width.

#include "tools/gallery/Gallery.h"

#include "family/BrandMark.h"
#include "family/Header.h"
#include "family/art/ArtDrawing.h"
#include "family/art/Store.h"
#include "resources/ArtResources.h"

namespace
{
using ostrel::family::Header;

constexpr int designWidth = 1240, designHeight = 840;
/** Design pixels of deck shown under the header. */
constexpr int shownHeight = 64;
constexpr float productMinScale = 11.0f / 13.0f;

/** A stand-in for the editor's title painter: the mark, then the product word. */
void paintTitle (juce::Graphics& g, float s)
{
    const float h = std::max (0.0f, (float) juce::roundToInt (46.0f * s) - 18.0f * s);
    float x = 14.0f * s;
    if (ostrel::family::brandMarkImage().isValid())
    {
        const float m = std::min (h, 22.0f * s);
        constexpr float markAspect = 3.4375f;
        ostrel::family::drawBrandMark (g, {14.0f * s, 9.0f * s + (h - m) / 2.0f, markAspect * m, m}, 33);
        x = std::min (212.0f * s, 28.0f * s + markAspect * m);
    }
    auto font = juce::Font (11.0f * s, juce::Font::bold).withExtraKerningFactor (0.24f);
    if (font.getStringWidthFloat ("PENDREL") > 212.0f * s - x)
        font = font.withExtraKerningFactor (0.12f);
    g.setFont (font);
    g.setColour (juce::Colour (0xff79818c));
    g.drawText ("PENDREL", juce::Rectangle<float> (x, 9.0f * s, 212.0f * s - x, h), juce::Justification::centredLeft,
                false);
}

Header::Spec productSpec()
{
    Header::Spec spec;
    spec.title = "PENDREL DELAY";
    spec.keys = Header::keyBaySpec();
    spec.artSet = "pendeck";
    spec.showPresets = spec.showOptions = spec.showUndoRedo = true;
    spec.metrics = Header::Metrics().forWidth ((float) designWidth);
    spec.keyPlacement = 1;
    spec.brandWidth = 298.0f;
    spec.paintBrand = paintTitle;
    spec.minScale = productMinScale;
    return spec;
}

/** The top of an editor `width` wide: the deck picture with the header fitted over it. */
struct EditorTop : juce::Component
{
    explicit EditorTop (int width)
        : header (ostrel::family::Theme (juce::Colour (0xff7ed4e6)), productSpec())
    {
        const float s = (float) width / (float) designWidth;
        setSize (width, juce::roundToInt ((float) shownHeight * s));
        addAndMakeVisible (header);
        header.fitTo (width, juce::roundToInt ((float) designHeight * s), s);
        header.setPresetName ("Default");
        header.setLitKey (0);
        header.setUndoRedoEnabled (true, true);
    }

    void paint (juce::Graphics& g) override
    {
        const float t = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
        const float s = (float) getWidth() / (float) designWidth;
        const auto deck = ostrel::family::art::Store::getInstance().renderDeck (
            "pendeck", juce::roundToInt (t * (float) getWidth()), juce::roundToInt (t * (float) designHeight * s));
        const juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (1.0f);
        ostrel::family::art::drawArtImage (g, deck, t, 0.0f, 0.0f);
    }

    Header header;
};

void addStates (pendrel::gallery::ContactSheet& sheet, float scale)
{
    sheet.heading ("Header at 1240 wide, scale " + juce::String (scale));
    {
        EditorTop top (designWidth);
        sheet.addComponent ("idle: A lit, Undo and Redo enabled", top, scale);
    }
    {
        EditorTop top (designWidth);
        top.header.presetsCap->setState (juce::Button::buttonOver);
        sheet.addComponent ("Presets hovered: the seat under the name", top, scale);
    }
    {
        EditorTop top (designWidth);
        top.header.optionsCap->setState (juce::Button::buttonOver);
        sheet.addComponent ("Options hovered: pits lit", top, scale);
    }
    {
        EditorTop top (designWidth);
        top.header.optionsCap->setState (juce::Button::buttonDown);
        sheet.addComponent ("Options pressed: pits dark", top, scale);
    }
    {
        EditorTop top (designWidth);
        top.header.setLitKey (1);
        top.header.setUndoRedoEnabled (false, true);
        top.header.keyCaps[2]->setState (juce::Button::buttonOver);
        sheet.addComponent ("B lit, Undo disabled, Copy hovered", top, scale);
    }
    {
        EditorTop top (designWidth);
        top.header.setPresetName ("A very long preset name that cannot fit in the name box of the header at all");
        sheet.addComponent ("a long preset name ends with an ellipsis", top, scale);
    }
    {
        EditorTop top (1004);
        top.header.presetsCap->setState (juce::Button::buttonOver);
        sheet.addComponent ("the editor's smallest width, 1004: the row at 11/13, Presets hovered", top, scale);
    }
}
} // namespace

PENDREL_GALLERY_SHEET ("header")
{
    // The product face registers its art set itself; the gallery stands in for it.
    ostrel::family::art::Store::getInstance().registerSet (
        "pendeck", PendeckData::namedResourceList, PendeckData::originalFilenames, PendeckData::namedResourceListSize,
        &PendeckData::getNamedResource);

    pendrel::gallery::ContactSheet sheet ("Header bar over the deck", 2480, 128, 1);
    for (const float scale : {1.0f, 2.0f})
        addStates (sheet, scale);
    return sheet.toImage();
}

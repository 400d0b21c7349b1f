#pragma once

#include "editor/face/TolvaneLookAndFeel.h"

namespace tvn::face
{
/** The family font at `size`, semibold from 13 up, with extra kerning. */
juce::Font faceFont (float size, float extraKerning);

/**
    The product's look: the toolkit's dark glass with popup and combo-box menus sized by the UI
    scale and set in the product font, a quiet corner resizer, the value label of a pressed
    slider in the second accent, and the precision knobs' scale, arcs and pointer.

    The editor owns one, each engine column another; `uiScale` is set by the editor's layout.
    Message thread only.
*/
class FaceLookAndFeel : public TolvaneLookAndFeel
{
public:
    FaceLookAndFeel();
    ~FaceLookAndFeel() override;

    juce::Colour popupBackground{0xff15171c};
    float uiScale = 1.0f;

    //==============================================================================
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;
    int getPopupMenuBorderSize() override;

    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

private:
    void drawPrecisionRotary (juce::Graphics&, int x, int y, int width, int height, float proportion, float startAngle,
                              float endAngle, juce::Slider&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FaceLookAndFeel)
};
} // namespace tvn::face

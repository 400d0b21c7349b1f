#pragma once

#include "toolkit/ui/TooltipCardText.h"

#include <functional>
#include <optional>
#include <vector>

namespace tovik2::ui
{
/**
    The look the tooltip card window gives itself: sizes a card for its text,
    places it next to the control it explains without covering that control,
    the mouse or other controls, and paints it. The card window is a child of
    the editor, so every rectangle is in the editor's coordinates.

    The window installs three providers: what is under the mouse (the anchor),
    what to keep clear (avoid rectangles) and the editor's colour (for the
    tint). Message thread only.
*/
class TooltipCardLookAndFeel : public juce::LookAndFeel_V4
{
public:
    using Style = TooltipCardStyle;

    /** What a card explains. */
    struct Anchor
    {
        juce::Rectangle<int> bounds;
        /** A slider, button or combo box. */
        bool isControl = false;
        /** Height kept clear above and below (20 for a slider). */
        float band = 0.0f;
    };

    /** A rectangle a card should not cover, and how much covering it costs. */
    struct Avoid
    {
        juce::Rectangle<float> area;
        float weight = 1.0f;
    };

    /** What placeCard solves. */
    struct Placement
    {
        int cardW = 0, cardH = 0;
        /** The card sits next to this and never covers it. */
        juce::Rectangle<float> anchor;
        /** The parent's area. */
        juce::Rectangle<int> area;
        bool preferBelow = false;
        std::vector<Avoid> avoids;
        /** A large panel whose inner corners may take the card. */
        std::optional<juce::Rectangle<float>> region;
        float margin = 6.0f;
    };

    /** One position placeCard considered, for diagrams and tests. */
    struct Candidate
    {
        juce::Rectangle<float> bounds;
        float cost = 0.0f;
        /** Inside the inset area and clear of the anchor. */
        bool qualifies = false;
        /** Cost plus the overlap and distance charges; valid when it qualifies. */
        float score = 0.0f;
    };

    /** Weights of the things a card avoids. */
    static constexpr float faceWeight = 1.0f;
    static constexpr float panelWeight = 0.35f;
    static constexpr float mouseWeight = 2.5f;
    static constexpr float bandWeight = 4.0f;
    /** The widest card, before its padding. */
    static constexpr float maxTextWidth = 278.0f;

    Style style;

    std::function<std::optional<Anchor> (const juce::String& tip, juce::Point<int> position)> anchorProvider;
    std::function<std::vector<Avoid> (juce::Rectangle<int> anchorBounds)> avoidProvider;
    std::function<std::optional<juce::Colour>()> accentProvider;

    TooltipCardLookAndFeel() = default;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> position,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    /** The narrowest wrap width that keeps the number of lines the text needs
        at the widest card; cached for the last text. */
    float balancedWidth (const juce::String& tip);

    /** The best of the candidate positions around the anchor (or a clamped
        fallback when none fits). When `considered` is given it receives every
        candidate in the order they were scored. */
    static juce::Rectangle<int> placeCard (const Placement& placement, std::vector<Candidate>* considered = nullptr);

    /** The editor colour the cards are tinted with, once it is known. */
    std::optional<juce::Colour> getAccent() const;

    /** How many text layouts balancedWidth has made (a cache hit makes none). */
    int getLayoutCount() const noexcept { return layoutCount; }

private:
    int linesAt (const juce::String& tip, float width);

    juce::String cachedText;
    float cachedWidth = 0.0f;
    juce::Colour accent;
    bool hasAccent = false;
    int layoutCount = 0;
};
} // namespace tovik2::ui

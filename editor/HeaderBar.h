/*
 * Chooses the header class at compile time: the family's own where its file is found, otherwise a
 * simple component of the same name and namespace, so the editor's code compiles unchanged with
 * either. The fallback keeps the specification, preset name, lit key and undo flags it is given,
 * and paints its title, name and A or B mark as one line of text. The editor builds it from a
 * `Spec`, then pushes state in through the setters.
 */
#pragma once

// The family header bar. Until the family's own header is part of this tree, a stand-in with
// the members the editor uses takes its place (it paints a marked placeholder).
#if __has_include("family/Header.h")
#include "family/Header.h"
#else
#include "family/Cap.h"
#include "family/Theme.h"

#include <functional>
#include <memory>
#include <vector>

namespace ostrel::family
{
class Header : public juce::Component
{
public:
    struct KeySpec
    {
        juce::String label, text;
        float x = 0.0f, width = 0.0f;
        int group = 0;
        bool spacer = false;
        float minWidth = 0.0f;
    };
    struct Metrics
    {
        float designWidth = 1100.0f;
        float height = 48.0f;
        // Works on a copy, so it can be called on a temporary and leaves the original metrics as
        // they were.
        Metrics forWidth (float w) const
        {
            auto m = *this;
            m.designWidth = w;
            return m;
        }
    };
    struct Spec
    {
        juce::String title, subtitle;
        std::vector<KeySpec> keys;
        juce::String artSet;
        bool showPresets = false, showOptions = false;
        Metrics metrics;
        int keyPlacement = 0;
        bool showUndoRedo = false;
        float brandWidth = 0.0f;
        std::function<void (juce::Graphics&, float)> paintBrand;
        float minScale = 0.0f;
        bool compact = false;
    };
    struct Layout
    {
        float height = 48.0f;
    };

    static std::vector<KeySpec> keyBaySpec()
    {
        // Each entry gives the label, text, x and width; the remaining fields keep their defaults.
        // A ends at 796 + 28 = 824, exactly where B begins.
        return {{"A", "A\nThe first of two settings to compare.", 796.0f, 28.0f},
                {"B", "B\nThe second of two settings to compare.", 824.0f, 28.0f},
                {"Copy", "Copy\nCopy the lit setting to the other.", 866.0f, 48.0f}};
    }

    Header (Theme t, Spec s)
        : theme (std::move (t))
        , spec (std::move (s))
    {
        // Sized from the member, because the parameter `s` has already been moved from.
        litKeys.assign (spec.keys.size(), false);
        presetsCap = std::make_unique<detail::Cap> ("Presets");
        addAndMakeVisible (*presetsCap);
    }

    std::function<void (int)> presetStep, onKey;
    std::function<void()> onPresets, onOptions, onUndo, onRedo;

    void setPresetName (const juce::String& name)
    {
        if (name != presetName)
        {
            presetName = name;
            repaint();
        }
    }
    void setLitKey (int index)
    {
        // At most one key ends up lit. An index that matches no key, such as -1, clears them all.
        for (size_t j = 0; j < litKeys.size(); ++j)
            litKeys[j] = (int) j == index;
        repaint();
    }
    void setUndoRedoEnabled (bool canUndo, bool canRedo)
    {
        undoEnabled = canUndo;
        redoEnabled = canRedo;
    }
    void fitTo (int width, int, float ownerScale)
    {
        // The floor applies to the stored `scale` but not to the bounds. With a minimum of 11/13
        // and an owner scale of 0.8, `scale` becomes about 0.846 while the height is 48 * 0.8,
        // rounded to 38.
        scale = std::max (ownerScale, spec.minScale);
        setBounds (0, 0, width, juce::roundToInt (ownerScale * lastLayout.height));
        presetsCap->setBounds ((juce::Rectangle<float> (322.0f, 10.0f, 300.0f, 28.0f) * ownerScale).toNearestInt());
    }
    void refreshBrandArt() {}

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0x99ff00ffu));
        g.drawRect (getLocalBounds().reduced (2), 1);
        g.setColour (theme.midText);
        // The size test comes first because keys 0 and 1 are read by index, and a specification
        // may hold fewer than two.
        g.drawText (spec.title + "   " + presetName + "   (header stand-in)  " +
                        (litKeys.size() > 1 ? (litKeys[1]   ? "[B]"
                                               : litKeys[0] ? "[A]"
                                                            : "")
                                            : ""),
                    getLocalBounds().reduced (16, 0), juce::Justification::centredLeft);
    }

    Theme theme;
    Spec spec;
    Layout lastLayout;
    float scale = 1.0f;
    juce::String presetName;
    std::vector<bool> litKeys;
    bool undoEnabled = false, redoEnabled = false;
    std::unique_ptr<detail::Cap> presetsCap;
};
} // namespace ostrel::family
#endif

// The header bar's wiring: what its caps do, the preset step they share with the [ and ] keys,
// and the brand block the header leaves to the editor.

#include "editor/PluginEditor.h"
#include "family/BrandMark.h"
#include "family/art/ArtDrawing.h"
#include "processor/PluginProcessor.h"

namespace
{
const juce::String productWord = "PENDREL";
constexpr juce::uint32 productWordColour = 0xff79818c;

// In design units: the brand block's right edge, its top, the mark's left edge and the gap after it.
constexpr float blockRight = 212.0f, blockTop = 9.0f, markLeft = 14.0f, markGap = 14.0f;
constexpr float markMaxHeight = 22.0f, wordHeight = 11.0f;
/** The mark's width over its height. */
constexpr float markAspect = 3.4375f;
constexpr float wordKerning = 0.24f, narrowWordKerning = 0.12f;
} // namespace

void TolvaneDelayAudioProcessorEditor::installHeaderCallbacks()
{
    auto& h = *header;
    h.presetStep = [this] (int delta) { stepPreset (delta < 0 ? -1 : +1); };

    h.onPresets = [this]
    {
        if (!closeOpenEntries())
            return;
        // The popup opens under the selector: put it where the cap is.
        if (header != nullptr && header->presetsCap != nullptr)
            presetBox.setBounds (header->presetsCap->getBounds() + header->getPosition());
        presetBox.showPopup();
    };

    h.onKey = [this] (int index)
    {
        if (!closeOpenEntries())
            return;
        if (index == 0 || index == 1)
        {
            processor.selectSlot (index == 1);
            refreshPresetDisplay();
        }
        else if (index == 2)
        {
            processor.copyActiveSlotToOther();
        }
    };

    h.onUndo = [this] { undoOrRedo (false); };
    h.onRedo = [this] { undoOrRedo (true); };
    h.onOptions = [this] { showOptionsMenu(); };
}

void TolvaneDelayAudioProcessorEditor::stepPreset (int delta)
{
    if (!closeOpenEntries())
        return;
    const int n = processor.getNumPrograms();
    if (n <= 0)
        return;
    const int target = (n + (delta + processor.getCurrentProgram()) % n) % n;

    applyProgram (target);
    presetBox.setSelectedId (target + 1, juce::dontSendNotification);
    if (header != nullptr)
        header->setPresetName (presetBox.getText());
}

void TolvaneDelayAudioProcessorEditor::applyProgram (int program)
{
    processor.loadAsUndoStep (processor.getProgramName (program),
                              [this, program]
                              {
                                  // Inside the step: undoing it brings back a user preset's name.
                                  userPresetMenu.clearCurrentName();
                                  processor.setCurrentProgram (program);
                                  return true;
                              });
    shownProgram = processor.getCurrentProgram();
    // Our own change: the slow poll must not take it for the host's and close a new entry.
    seenProgramChanges = processor.programChangeCount.load();
}

void TolvaneDelayAudioProcessorEditor::undoOrRedo (bool redo)
{
    if (!closeOpenEntries())
        return;
    if (redo ? processor.undoGuard.redo() : processor.undoGuard.undo())
    {
        // A preset's step brings back the program and the shown preset with its values.
        shownProgram = processor.getCurrentProgram();
        syncPresetState();
    }
}

//==============================================================================
TolvaneDelayAudioProcessorEditor::HeaderTitleLayout TolvaneDelayAudioProcessorEditor::headerTitleLayout (float s,
                                                                                                         bool withMark)
{
    // The header's own text band: 46 design units high, less its margins above and below.
    const float h = std::max (0.0f, (float) juce::roundToInt (46.0f * s) - 18.0f * s);
    const float top = blockTop * s;
    HeaderTitleLayout layout;
    float x = std::min (blockRight * s, markLeft * s);
    if (withMark)
    {
        const float m = std::min (h, markMaxHeight * s);
        layout.mark = {markLeft * s, top + (h - m) / 2.0f, markAspect * m, m};
        x = std::min (blockRight * s, (markLeft + markGap) * s + markAspect * m);
    }
    layout.word = {x, top, blockRight * s - x, h};
    return layout;
}

juce::Font TolvaneDelayAudioProcessorEditor::headerTitleFont (float s, float room)
{
    const juce::Font font (juce::Font::getDefaultSansSerifFontName(), wordHeight * s, juce::Font::bold);
    const auto wide = font.withExtraKerningFactor (wordKerning);
    if (ostrel::family::art::textWidth (wide, productWord) <= room)
        return wide;
    return font.withExtraKerningFactor (narrowWordKerning);
}

void TolvaneDelayAudioProcessorEditor::paintHeaderTitle (juce::Graphics& g, float s)
{
    const bool withMark = ostrel::family::brandMarkImage().isValid();
    const auto layout = headerTitleLayout (s, withMark);
    if (withMark)
        ostrel::family::drawBrandMark (g, layout.mark, juce::Justification::centredLeft);

    g.setFont (headerTitleFont (s, layout.word.getWidth()));
    g.setColour (juce::Colour (productWordColour));
    g.drawText (productWord, layout.word, juce::Justification::centredLeft, false);
}

/*
 * Connects the stage to the processor's parameters and takes in the editor's settings for scale,
 * accent, light and layout. The constructor looks up each lane's parameters once, and later reads
 * go through the stored pointers. Layout changes end in resized, which recomputes the plot area
 * and then either prepares the art or leaves artDirty set. closeEntry ends open edits, and it also
 * runs when the stage is hidden, disabled or destroyed.
 */
#include "editor/stage/EchoStageDisplay.h"

#include "editor/face/Accent.h"
#include "family/ShortcutText.h"
#include "processor/PluginProcessor.h"

namespace
{
/** The suffixes of Lane::raw and Lane::parameters. */
constexpr const char* rawSuffixes[EchoStageDisplay::numRawValues] = {"character", "feedback", "depth", "on",
                                                                     "reverse",   "sync",     "time",  "division"};
// closeEntry matches gesture bits to parameters by this order, so a change here also needs one in
// the LaneParameter enum and in its bits array.
constexpr const char* parameterSuffixes[EchoStageDisplay::numLaneParameters] = {"time", "division", "depth",
                                                                                "feedback"};

/** What a raw value reads as should its id ever fail to resolve: the parameter's default, engine
    A then engine B. The ids are the processor's own, so this is a guard, not a path. */
constexpr float rawDefaults[2][EchoStageDisplay::numRawValues] = {
    {1.0f, 38.0f, 25.0f, 1.0f, 0.0f, 1.0f, 500.0f, 13.0f}, {2.0f, 25.0f, -15.0f, 1.0f, 0.0f, 1.0f, 375.0f, 11.0f}};
} // namespace

EchoStageDisplay::EchoStageDisplay (TolvaneDelayAudioProcessor& p)
    : processor (p)
    , images (tvn::face::ProductImages::getShared())
{
    // An opaque component gets nothing painted behind it, so paint has to cover the whole bounds.
    setOpaque (true);
    setTitle ("Echo stage");
    setDescription ("drag a head node: sideways sets time, up and down sets depth");
    // Key words in capitals, named as the shortcut sheet names them on this system.
    setTooltip (ostrel::family::shortcutText::description (
        juce::String::fromUTF8 ("ECHO STAGE \xe2\x80\x94 drag a head node: sideways = time, up/down = depth; "
                                "last repeat or wheel = feedback. CMD+wheel = time, ALT+wheel = depth, "
                                "SHIFT = fine, right-click for the lane menu")));

    for (int i = 0; i < 2; ++i)
    {
        auto& lane = lanes[(size_t) i];
        lane.colour = tvn::face::characterAccent (lane.character);

        for (int k = 0; k < numRawValues; ++k)
        {
            // The pointer leads to the live atomic value, so polling needs no further lookup by
            // id. A null pointer stops debug builds just below; in release builds rawValue falls
            // back to the defaults.
            lane.raw[(size_t) k] = processor.parameters.getRawParameterValue (parameterIdFor (i, rawSuffixes[k]));
            jassert (lane.raw[(size_t) k] != nullptr);
        }

        for (int k = 0; k < numLaneParameters; ++k)
            lane.parameters[(size_t) k] = engineParameter (i, parameterSuffixes[k]);
    }

    // The undo transaction opens when a wheel gesture begins, not at each wheel step, so the steps
    // of one gesture are undone together.
    wheelGesture.setOnBegin ([this] { beginTransaction ("Stage wheel"); });
}

EchoStageDisplay::~EchoStageDisplay()
{
    // Comes first, while the lanes and the wheel gesture are still intact, so that the host sees
    // an end for each gesture begun.
    closeEntry();

    for (auto& name : readoutNames)
        name = {};

    for (auto& value : readoutValues)
        value = {};

    wheelGesture.detach();

    // The leases are given back while images still holds the cache they point into.
    for (auto& lease : lampLeases)
        lease.release();

    stageLease.release();
    lightLease.release();
    previousLightLease.release();
    stageImage = {};
    light = {};
    previousLight = {};
}

//==============================================================================
float EchoStageDisplay::rawValue (int laneIndex, RawValue which) const noexcept
{
    // Relaxed order is enough because each value is used on its own and guards no other data.
    if (const auto* value = lanes[(size_t) laneIndex].raw[(size_t) which])
        return value->load (std::memory_order_relaxed);

    jassertfalse;
    return rawDefaults[laneIndex][which];
}

juce::RangedAudioParameter* EchoStageDisplay::engineParameter (int laneIndex, const juce::String& suffix) const
{
    return processor.parameters.getParameter (parameterIdFor (laneIndex, suffix));
}

void EchoStageDisplay::beginTransaction (const juce::String& name)
{
    processor.undoGuard.beginNewTransaction (name);
}

//==============================================================================
void EchoStageDisplay::closeEntry()
{
    // The state is cleared before any gesture ends: ending one notifies the host, which may call
    // back into the stage or delete it, and must find it idle.
    std::array<juce::RangedAudioParameter*, numLaneParameters> ending{};

    if (press.lane >= 0 && dragActive)
    {
        const auto& parameters = lanes[(size_t) press.lane].parameters;
        // The bits stand in the order of Lane::parameters: dragGestures = 5 is time (1) plus depth
        // (4), so slots 0 and 2 are ended.
        const int bits[] = {timeGesture, divisionGesture, depthGesture, feedbackGesture};

        for (int k = 0; k < numLaneParameters; ++k)
            if ((dragGestures & bits[k]) != 0)
                ending[(size_t) k] = parameters[(size_t) k];
    }

    press = {};
    dragGestures = 0;
    dragActive = dragTime = dragFeedback = dragDepth = false;
    wheelGesture.flush();

    // From here on only the local array may be touched, because the stage may no longer exist
    // after the first call.
    for (auto* parameter : ending)
        if (parameter != nullptr)
            parameter->endChangeGesture();
}

void EchoStageDisplay::selectLane (int lane)
{
    selectedLane = juce::jlimit (0, 1, lane);
    settledFrames = 0;
    repaint();
}

void EchoStageDisplay::setScale (float newScale)
{
    if (std::abs (newScale - uiScale) > 0.0001f)
    {
        uiScale = newScale;
        // Called directly because the component's size has not changed, so the framework would not
        // do it. The scale is part of the bake key, so the art has to be laid out again.
        resized();
        repaint();
    }
}

void EchoStageDisplay::setReduceVisualEffects (bool reduce)
{
    if (reduce != reduceVisualEffects)
    {
        reduceVisualEffects = reduce;
        settledFrames = 0;
        repaint();
    }
}

void EchoStageDisplay::setLightLevel (float level)
{
    level = juce::jlimit (0.0f, 1.0f, level);

    // Compared with the stored value: a ramp slower than this per frame repaints once it has
    // moved that far from what was painted (the tick compares with the picture).
    if (std::abs (level - lightLevel) > 0.002f)
        settledFrames = 0;

    lightLevel = level;
}

void EchoStageDisplay::setAccent (juce::Colour colour, bool animate)
{
    // The same colour still goes on when there is no light yet, so that one can be made.
    if (colour == accent && light.isValid())
        return;

    // Kept because checkBake needs the old colour to bake the outgoing light again during a fade.
    previousAccent = accent;
    accent = colour;

    // With no area or with a layout pending, only the colour is noted; prepareArt later leases the
    // light for it.
    if (getWidth() <= 0 || getHeight() <= 0 || artDirty)
        return;

    auto fresh = leaseLight (colour);

    if (animate && light.isValid())
    {
        // Image and lease move together, so the old light stays in use while it fades. A change
        // during a fade drops the older light and starts again from the latest one.
        previousLight = std::move (light);
        previousLightLease = std::move (lightLease);
        accentBlend = 0.0f;
    }
    else
    {
        previousLight = {};
        previousLightLease.release();
        accentBlend = 1.0f;
    }

    installLease (lightLease, light, std::move (fresh));
    repaint();
}

void EchoStageDisplay::setLampSize (int px)
{
    if (px == lampSize)
        return;

    lampSize = px;

    for (int i = 0; i < 2; ++i)
    {
        const auto& lane = lanes[(size_t) i];

        // A valid second sprite marks a lane that has been baked; other lanes wait for their first
        // bake. The comparison uses the clamped size, so going from 192 to 160 bakes nothing.
        if (lane.lampImages[1].isValid() && lane.bakedSize != juce::jmax (lampSize, 192))
            bakeLamps (i, lane.bakedCharacter);
    }
}

void EchoStageDisplay::setBottomInset (int inset)
{
    if (inset != bottomInset)
    {
        bottomInset = inset;
        resized();
        repaint();
    }
}

//==============================================================================
void EchoStageDisplay::resized()
{
    // Has to precede prepareArt, since the bake geometry includes the plot area.
    plotArea = Geometry::plotAreaFor (getWidth(), getHeight(), bottomInset);

    for (auto& lane : lanes)
        lane.laidOut = false;

    artDirty = true;

    // The art is prepared at once only when a window peer exists; otherwise artDirty stays set for
    // a later prepareArt.
    if (getPeer() != nullptr || (getParentComponent() != nullptr && getParentComponent()->getPeer() != nullptr))
        prepareArt();
}

void EchoStageDisplay::visibilityChanged()
{
    // Hiding the stage in the middle of a drag would otherwise leave the host with an open change
    // gesture.
    if (!isVisible())
        closeEntry();
}

void EchoStageDisplay::enablementChanged()
{
    if (!isEnabled())
        closeEntry();
}

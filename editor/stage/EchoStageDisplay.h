#pragma once

#include "editor/face/ProductImages.h"
#include "editor/stage/SpriteFill.h"
#include "processor/Parameters.h"
#include "toolkit/ui/FeelSettings.h"
#include "toolkit/ui/GestureCoalescer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TolvaneDelayAudioProcessor;

namespace StageArt
{
struct BakeGeometry;
}

/**
    The editor's central display and direct-manipulation surface: engine A and engine B as two
    lanes of echo nodes. The head node sits at the engine's delay time (sideways) and depth (front
    at the bottom, back at the top); the repeats after it follow the feedback. The input meter,
    the ducking, freeze and the host tempo feed the decorations.

    The editor's display tick drives everything through tick(): the stage polls the parameters
    and the processor's meters and has no listeners. Pointer input edits the engine parameters
    directly (sideways drag = time or division, vertical = depth, the last repeat or Alt =
    feedback, the wheel with Ctrl/Alt, the lane menu).

    Message thread only.
*/
class EchoStageDisplay : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** A hit-test result: the lane (-1 none, 0 engine A, 1 engine B) and the part of it. */
    struct Hit
    {
        enum Target
        {
            none = 0,
            head = 1, ///< the head node
            line = 2, ///< the lane's depth line anywhere along the time axis
            tail = 3  ///< the last repeat drawn for the lane
        };

        int lane = -1;
        int target = none;

        bool operator== (const Hit& other) const noexcept { return lane == other.lane && target == other.target; }
        bool operator!= (const Hit& other) const noexcept { return !operator== (other); }
    };

    /** The raw parameter values a lane polls, in the order of Lane::raw. */
    enum RawValue
    {
        rawCharacter = 0,
        rawFeedback,
        rawDepth,
        rawOn,
        rawReverse,
        rawSync,
        rawTime,
        rawDivision,
        numRawValues
    };

    /** The parameters a lane edits, in the order of Lane::parameters. */
    enum LaneParameter
    {
        timeParameter = 0,
        divisionParameter,
        depthParameter,
        feedbackParameter,
        numLaneParameters
    };

    /** Sprites of a lane's lamp, in bake order. */
    static constexpr int lampSprites = 8;

    /** One engine as the stage shows it. Shown values ease towards the parameters and meters;
        the node fields are written by the tick and by the lane painting. */
    struct Lane
    {
        float shownTimeMs = 500.0f;                      ///< eased delay time of the head node
        float shownFeedback = 0.4f;                      ///< eased feedback as a fraction
        float shownDepth = 0.0f;                         ///< eased depth, -1 front ... +1 back
        float shownLevel = 0.0f;                         ///< eased engine peak
        float shownOn = 1.0f;                            ///< eased on state, 0 ... 1
        float hitFlash = 0.0f;                           ///< 1 when the engine peak jumps, decays per frame
        float lastPeak = 0.0f;                           ///< engine peak of the previous frame
        bool reversed = false;                           ///< reverse repeats
        bool synced = true;                              ///< time follows the host tempo
        int character = 1;                               ///< character the lamps were last asked for
        std::array<juce::Image, lampSprites> lampImages; ///< baked sprites; empty = not baked
        /** Each sprite's pixels that are not fully transparent: drawing is clipped to them. */
        std::array<juce::Rectangle<int>, lampSprites> lampOpaque;
        /** Where each sprite's filtered samples can pick anything up, for the stage's own fill. */
        std::array<SpriteFill::Reach, lampSprites> lampReach;
        int bakedCharacter = 0;           ///< character the sprites were baked for
        int bakedSize = 0;                ///< sprite size they were baked at, px
        juce::Colour colour{0xffffa94d};  ///< lane colour by character
        float hoverGlow = 0.0f;           ///< 0 ... 1, hover highlight of the head node
        float grabGlow = 0.0f;            ///< 0 ... 1, highlight while the head node is dragged
        float headX = 0.0f, headY = 0.0f; ///< head-node centre
        float tailX = 0.0f, tailY = 0.0f; ///< centre of the last full repeat (written by painting)
        float headRadius = 0.0f;
        float tailRadius = 0.0f;     ///< 0 or less: no tail drawn yet
        bool laidOut = false;        ///< the node geometry is valid
        int fullNodes = 0, dots = 0; ///< repeats the last paint drew as lamps and as faint dots
        std::array<const std::atomic<float>*, numRawValues> raw{}; ///< live values in their own units
        std::array<juce::RangedAudioParameter*, numLaneParameters> parameters{};
    };

    /**
        The stage's coordinate rules, as plain values: the plot area, the UI scale, the time span
        and the component height. The display builds one from its members; tests build their own.
    */
    struct Geometry
    {
        juce::Rectangle<float> plotArea;
        float uiScale = 1.0f;
        float spanMs = 2000.0f;
        float height = 0.0f; ///< component height, px

        /** The plot rectangle of a component of that size. */
        static juce::Rectangle<float> plotAreaFor (int width, int height, int bottomInset) noexcept;

        float timeStartX() const noexcept; ///< x of time 0
        float timeEndX() const noexcept;   ///< x of spanMs
        float pixelsPerMs() const noexcept;
        /** The x of a node at time t, kept on the axis. */
        float timeToX (float timeMs) const noexcept;
        float depthToY (float depth) const noexcept;
        float yToDepth (float y) const noexcept;
        static float depthScale (float depth) noexcept;
        float headRadiusAt (float depth) const noexcept;
        /** The lamp sprite size for a pixel scale: a multiple of 32, at least 192. */
        int lampSizeFor (float pixelScale) const noexcept;
        /** The nearest part of either lane under a point; ties go to lane 0, nodes beat lines. */
        Hit targetAt (const std::array<Lane, 2>& lanes, juce::Point<float> p) const noexcept;
    };

    explicit EchoStageDisplay (TolvaneDelayAudioProcessor& processor);
    ~EchoStageDisplay() override;

    //==============================================================================
    // Editor calls

    /** Advances every animation by one display frame of dtMs (0 ... 100) and decides whether to repaint. */
    void tick (float dtMs);

    /** Makes the next tick show where the lanes and meters stand at once instead of easing
        towards it (after a time in which nobody could see the stage). */
    void catchUp() noexcept { catchingUp = true; }

    /** Ends the drag in progress and the wheel gesture; every change gesture the stage began ends. */
    void closeEntry();

    void selectLane (int lane);
    void setScale (float newScale);
    void setReduceVisualEffects (bool reduce);
    void setLightLevel (float level);
    void setAccent (juce::Colour colour, bool animate);
    void setLampSize (int px);
    /** Pixels taken from the bottom of the plot area; the editor keeps 0. */
    void setBottomInset (int inset);
    /** Lays the baked art out again; the editor calls it while artDirty is set. */
    void prepareArt();

    /** Opens the lane's menu (engine on, sync, reverse, resets, copy) at the mouse. */
    void showLaneMenu (int lane);

    /** Called with the lane after a press has selected it. */
    std::function<void (int)> onLaneSelected;

    /** Called with the lane before a press, wheel or menu edit on it. */
    std::function<void (int)> onBeforeLaneEdit;

    //==============================================================================
    // Geometry (component coordinates)

    Geometry geometry() const noexcept;
    float pixelsPerMs() const noexcept { return geometry().pixelsPerMs(); }
    float depthToY (float depth) const noexcept { return geometry().depthToY (depth); }
    float yToDepth (float y) const noexcept { return geometry().yToDepth (y); }
    static float depthScale (float depth) noexcept { return Geometry::depthScale (depth); }
    float headRadiusAt (float depth) const noexcept { return geometry().headRadiusAt (depth); }
    int lampSizeFor (float scale) const noexcept { return geometry().lampSizeFor (scale); }
    /** A point of this component in device pixels of its window at a pixel scale; (0, 0) when the
        component is collapsed to nothing. */
    juce::Point<float> devicePoint (juce::Point<float> p, float scale) const;
    Hit targetAt (juce::Point<float> p) const noexcept { return geometry().targetAt (lanes, p); }

    //==============================================================================
    // Read-only views for the editor and for tests

    const Lane& lane (int index) const noexcept { return lanes[(size_t) juce::jlimit (0, 1, index)]; }
    int getSelectedLane() const noexcept { return selectedLane; }
    juce::Rectangle<float> getPlotArea() const noexcept { return plotArea; }
    float getUiScale() const noexcept { return uiScale; }
    juce::Colour getAccent() const noexcept { return accent; }
    float getAccentBlend() const noexcept { return accentBlend; }
    int getLampSize() const noexcept { return lampSize; }
    bool hasLight() const noexcept { return light.isValid(); }
    bool hasPreviousLight() const noexcept { return previousLight.isValid(); }
    Hit getHover() const noexcept { return hover; }
    Hit getPress() const noexcept { return press; }
    bool isDragActive() const noexcept { return dragActive; }
    bool isWheelGestureOpen() const noexcept { return wheelGesture.isGestureOpen(); }

    float getInputLevelDb() const noexcept { return inputLevelDb; }
    float getInputHoldDb() const noexcept { return inputHoldDb; }
    float getShownLevelDb() const noexcept { return shownLevelDb; }
    float getShownHoldDb() const noexcept { return shownHoldDb; }
    float getSpanMs() const noexcept { return spanMs; }

    int getSettledFrames() const noexcept { return settledFrames; }
    /** How many times the tick has asked for a repaint. */
    int getTickRepaints() const noexcept { return tickRepaints; }

    int getReadoutRows() const noexcept { return readoutRows; }
    juce::String getReadoutName (int row) const { return readoutNames[(size_t) juce::jlimit (0, 2, row)]; }
    juce::String getReadoutValue (int row) const { return readoutValues[(size_t) juce::jlimit (0, 2, row)]; }
    float getReadoutAlpha() const noexcept { return readoutAlpha; }
    float getReadoutHoldMs() const noexcept { return readoutHoldMs; }
    juce::Point<float> getReadoutAnchor() const noexcept { return readoutAnchor; }

    /** The latest art bakes asked for, found in the cache or rendered, oldest first ("stage",
        "light ff6fd8ff", "lamps 0 1 192" = lane, character, size). Only the last
        `keptBakeRequests` are kept, so that the record stays small for the editor's whole life. */
    const juce::StringArray& getBakeRequests() const noexcept { return bakeRequests; }
    /** How many bakes were asked for since the stage was made. */
    juce::int64 getBakeCount() const noexcept { return bakeCount; }
    /** Bake request number n (0 is the stage's first), or empty when it is no longer kept. */
    juce::String getBakeRequest (juce::int64 n) const;
    static constexpr int keptBakeRequests = 32;

    /** The lane's label: "A", a spaced middle dot, and its character's name. */
    juce::String laneLabelText (int laneIndex) const;
    /** The top of the lane's label: under its line when the lanes are close and it is the deeper one. */
    float laneLabelY (int laneIndex) const;
    /** The label's box, measured once per UI scale and character. */
    juce::Rectangle<float> laneLabelBounds (int laneIndex);

    /** The sub-pixel phase (1/256 device pixel) of bakes for a pixel scale; (0, 0) outside 1 ... 2. */
    juce::Point<int> bakePhaseFor (float scale) const;
    float getBakeScale() const noexcept { return bakeScale; }
    juce::Point<int> getBakePhase() const noexcept { return bakePhase; }
    float getPixelScale() const noexcept { return pixelScale; }
    const juce::Image& getStageImage() const noexcept { return stageImage; }
    const juce::Image& getLightImage() const noexcept { return light; }
    /** The image cache the stage shares with every other stage of the process. */
    const tvn::face::ProductImages& getImages() const noexcept { return *images; }
    /** A beat line of the grid: its x and whether it starts a bar (every fourth beat). */
    struct BeatMark
    {
        float x = 0.0f;
        bool bar = false;
    };
    /** The beat lines, when a lane is synced and the tempo is above 20 BPM. */
    std::vector<BeatMark> beatMarks() const;
    /** The time ruler's ticks: x and label, from one step on. */
    std::vector<std::pair<float, juce::String>> rulerMarks() const;

    /** The input meter in device pixels at a pixel scale: segments 0 when it does not fit. */
    struct MeterLayout
    {
        int segments = 0, lit = 0, hold = -1;
        int leftPx = 0, rightPx = 0, stackTopPx = 0, bottomPx = 0, segmentPx = 0, pitchPx = 0;
    };
    MeterLayout meterLayout (float scale) const;

    /** The readout box as the next paint places it. */
    juce::Rectangle<float> readoutBounds() const noexcept;

    /** The lane menu as it would open now. */
    juce::PopupMenu buildLaneMenu (int lane) const;

    /** Carries out a lane-menu result (the item ids of buildLaneMenu; 0 does nothing). */
    void applyLaneMenuResult (int lane, int result);

    /** Adds a row to the value readout; a fourth row is ignored. */
    void addReadoutRow (const juce::String& name, const juce::String& value);

    /** Fills the readout rows for the subject of the press, the last wheel edit or the hover. */
    void rebuildReadout();

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** Change-gesture bits of a drag. */
    enum DragGesture
    {
        timeGesture = 1,
        divisionGesture = 2,
        depthGesture = 4,
        feedbackGesture = 8
    };

    /** The id of a lane's engine parameter: lane 0 is engine A, lane 1 engine B. */
    static juce::String parameterIdFor (int laneIndex, const juce::String& suffix)
    {
        return engineParameterId (laneIndex, suffix).getParamID();
    }
    /** A lane's raw value, or the parameter's default when the id did not resolve. */
    float rawValue (int laneIndex, RawValue which) const noexcept;
    /** The engine parameter "a_"/"b_" + suffix, or null. */
    juce::RangedAudioParameter* engineParameter (int laneIndex, const juce::String& suffix) const;
    /** The delay time a lane's head follows while its time is dragged. */
    float draggedTimeTarget (int laneIndex) const noexcept;
    void beginTransaction (const juce::String& name);
    /** Tells the editor a lane is about to be edited (and ends the wheel gesture when asked);
        false when the stage is gone afterwards. */
    bool prepareLaneEdit (int laneIndex, bool flushWheel);

    void tickLane (int laneIndex, float& spanCandidate);
    void tickInputMeter (float dtMs);
    /** An easing rate for this tick: 1 while catching up. */
    float pace (float rate) const noexcept;
    /** Whether what the stage shows now differs visibly from what it last painted. */
    bool driftedFromPainted() const noexcept;
    void notePainted() noexcept;
    bool isDraggingHead (int laneIndex) const noexcept;
    bool isDraggingTime (int laneIndex) const noexcept;
    bool beginDrag();
    void applyDrag();

    // Baked art: found in the product images or rendered, and drawn back on device pixels
    using Lease = tvn::face::ProductImages::Lease;
    void bakeLamps (int laneIndex, int character);
    void bakeStage();
    /** Records a bake request, dropping the oldest once `keptBakeRequests` are held. */
    void noteBakeRequest (const juce::String& request);
    Lease leaseLight (juce::Colour colour);
    /** The cached image under the keys, or the render's image stored under them. */
    Lease findOrRender (const juce::String& key1, const juce::String& key2, const std::function<juce::Image()>& render);
    /** imageMember becomes fresh's image, then fresh replaces member (releasing its entry). */
    static void installLease (Lease& member, juce::Image& imageMember, Lease&& fresh);
    juce::String bakeKey() const;
    StageArt::BakeGeometry bakeGeometry() const;
    /** Bakes again when the pixel scale or phase of this paint differs from the baked one. */
    void checkBake (float scale);
    void drawBakedImage (juce::Graphics& g, const juce::Image& image) const;
    float snapX (float x) const noexcept;
    float snapY (float y) const noexcept;

    /** Everything the stage paints, in order, into g. */
    void paintStage (juce::Graphics& g);
    /** Copies an opaque RGB bake 1:1 into the canvas; false where the renderer has to draw it. */
    bool copyToCanvas (const juce::Image& image);
    void paintLight (juce::Graphics& g);
    /** The backdrop with the light already on it, for steady frames drawn 1:1; null otherwise. */
    const juce::Image& steadyBackdrop();
    void paintDepthGrid (juce::Graphics& g, float scale);
    void paintBeatGrid (juce::Graphics& g);
    void paintRuler (juce::Graphics& g);
    void paintLevelMeter (juce::Graphics& g, float scale);
    /** The lanes' rails and nodes; writes the node fields the hit test reads. */
    void paintLanes (juce::Graphics& g);
    void paintLane (juce::Graphics& g, int laneIndex);
    /** Draws a sprite over r, clipped off the meter strip when it reaches into it. */
    void drawSprite (juce::Graphics& g, const juce::Image& sprite, const SpriteFill::Reach& reach,
                     juce::Rectangle<int> opaque, juce::Rectangle<float> r, float opacity, bool railClip,
                     bool mirrored = false) const;
    void paintLaneLabel (juce::Graphics& g, int laneIndex);
    void paintReadout (juce::Graphics& g);
    /** The readout's fixed-size fonts (not scaled with the editor): names, values. */
    static juce::Font readoutNameFont();
    static juce::Font readoutValueFont();

    int bottomInset = 0;
    TolvaneDelayAudioProcessor& processor;
    float labelWidth[2]{0.0f, 0.0f};
    int labelWidthKey[2]{-1, -1};
    std::array<Lane, 2> lanes;
    float shownDuck = 1.0f;
    float shownFreeze = 0.0f;
    float inputLevelDb = -120.0f;
    float inputHoldDb = -120.0f;
    float holdRemainingMs = 0.0f;
    float shownLevelDb = -120.0f;
    float shownHoldDb = -120.0f;
    float spanMs = 2000.0f;
    double tempoBpm = 120.0;
    double lastTempoBpm = 120.0;

public:
    // The public members here are read by the editor and its tests; only the stage writes them.
    /** The engine being edited (0 or 1). */
    int selectedLane = 0;

private:
    int settledFrames = 0;
    bool catchingUp = false;
    int settleLimit = 6;

    /** What the last repaint the tick asked for showed. */
    struct PaintedState
    {
        struct LaneState
        {
            float timeMs = 0.0f, feedback = 0.0f, depth = 0.0f, on = 0.0f, level = 0.0f;
            bool reversed = false, synced = false;
        };
        std::array<LaneState, 2> lanes;
        float spanMs = 0.0f, levelDb = 0.0f, holdDb = 0.0f, duck = 0.0f, freeze = 0.0f, lightLevel = 0.0f;
        double tempoBpm = 0.0;
    };
    PaintedState painted;

public:
    bool reduceVisualEffects = false;
    /** At whole scales on whole device pixels, paint through the stage's own canvas (the same
        bytes, sooner); off, every layer is drawn straight into the paint's context. */
    bool paintsOwnPixels = true;

private:
    float bakeScale = 1.0f;
    juce::Point<int> bakePhase;
    float pixelScale = 0.0f;
    /** devicePoint of the origin at pixelScale, taken once per paint. */
    juce::Point<float> deviceOrigin;
    int lampSize = 192;
    // Leases point into the image cache: it is declared first, so it goes last.
    std::shared_ptr<tvn::face::ProductImages> images;
    tvn::face::ProductImages::Lease stageLease, lightLease, previousLightLease;
    /** Lane x 8 + sprite index. */
    std::array<tvn::face::ProductImages::Lease, 2 * lampSprites> lampLeases;

public:
    /** The art must be laid out again (prepareArt). */
    bool artDirty = true;

private:
    float uiScale = 1.0f;
    juce::Colour previousAccent{0xff6fd8ff};
    juce::Image stageImage;
    juce::Rectangle<float> plotArea;
    juce::Image previousLight, light;
    juce::Image composite, compositeStage, compositeLight;
    /** The stage's own device pixels, painted and then copied out 1:1 at whole scales on whole
        device pixels; canvasPixels is set only while a paint writes to it. */
    juce::Image canvasImage, canvas;
    juce::Rectangle<int> canvasArea, canvasClip; ///< in canvasImage's pixels
    const juce::Image::BitmapData* canvasPixels = nullptr;
    float compositeLevel = -1.0f, lastPaintLevel = -1.0f;
    juce::Colour accent{0xff6fd8ff};
    float accentBlend = 1.0f;

public:
    /** 0 ... 1 strength of the lights (the editor's opening animation sets it). */
    float lightLevel = 1.0f;

private:
    Hit hover;
    Hit press;
    int dragGestures = 0;
    float dragTravelX = 0.0f, dragTravelY = 0.0f;
    float dragLastX = 0.0f, dragLastY = 0.0f;
    tovik2::ui::WheelAccumulator wheelState;
    tovik2::ui::GestureCoalescer wheelGesture;
    int wheelLane = -1;
    int wheelKind = 0;
    bool wheelAlt = false;
    bool dragActive = false;
    float dragStartTime = 0.0f;
    float dragStartFeedback = 0.0f;
    float dragStartDepth = 0.0f;
    int dragStartDivision = 0;
    juce::Point<float> dragOrigin;
    bool dragTime = false, dragFeedback = false, dragDepth = false;
    bool readoutDirty = false;
    juce::String readoutNames[3];
    juce::String readoutValues[3];
    int readoutRows = 0;
    float readoutAlpha = 0.0f;
    float readoutHoldMs = 0.0f;
    float readoutNameWidth = 0.0f, readoutValueWidth = 0.0f;
    juce::Point<float> readoutAnchor;

    int tickRepaints = 0;
    juce::StringArray bakeRequests;
    juce::int64 bakeCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EchoStageDisplay)
};

#pragma once

#include "toolkit/ui/SharedSettingsFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace tovik2::ui
{
/**
    Keeps an editor window's size from one opening to the next and fits it to
    the display that shows it.

    It restores the size the user last chose, shrinks it to the display,
    follows display changes, saves the sizes the user makes, and watches
    whether the host really resized its window when the editor asked for a new
    size (a host that ignores the request for 1000 ms has the editor put back,
    so the editor never stays larger than its window). A one-line `status`
    tells the user what happened; the controller sheet shows it beside its
    window-size choices.

    The editor owns one as a member and calls restore() once at the end of its
    constructor. Message thread only.
*/
class EditorSize : public juce::ComponentListener, public juce::Timer
{
public:
    /** A width and a height in the editor's own units. */
    struct Size
    {
        int width = 0;
        int height = 0;

        /** Both sides no larger than the area's. */
        bool fits (Size area) const noexcept { return width <= area.width && height <= area.height; }

        bool operator== (Size other) const noexcept { return width == other.width && height == other.height; }
        bool operator!= (Size other) const noexcept { return !operator== (other); }
    };

    /** The status texts. */
    static constexpr const char* minimumExceedsDisplay = "Minimum window size exceeds this display";
    static constexpr const char* fittedToDisplay = "Window fitted to this display";
    static constexpr const char* hostKeptSize = "Host kept the current window size";
    static constexpr const char* hostAdjustedSize = "Host adjusted the window size";

    /** How long a host has to follow a size request. */
    static constexpr double hostAnswerTimeoutMs = 1000.0;

    /** Timer periods: waiting for the host, a user size waiting to be saved,
        and watching the display while the editor is on screen. */
    static constexpr int hostAnswerPollMs = 100;
    static constexpr int unsavedPollMs = 300;
    static constexpr int displayPollMs = 500;

    /** Sizes `editor` (which outlives this object) and keeps its size under
        the settings key "editor.<key>.width" / ".height". Registers as a
        listener of the editor; the timer starts with restore(). */
    EditorSize (juce::AudioProcessorEditor& editor, juce::String key,
                std::shared_ptr<detail::SharedSettingsFile> settings = detail::SharedSettingsFile::getShared());

    /** Makes one last try to save a user size that is still unsaved. */
    ~EditorSize() override;

    /** The start-up fit: the requested size, or else the saved one, constrained,
        fitted to the display and applied. */
    void restore (std::optional<Size> requested = std::nullopt);

    /** Writes the editor's size when it is one the user made and not yet stored. */
    void save();

    /** The size the editor's bounds constrainer accepts (limits and fixed aspect). */
    Size constrain (Size size);

    /** The usable area of the display showing the editor, in the editor's own
        units (a scaled editor measures it in its units), with a margin of 16 px
        at each side and 32 px at the top and bottom; empty when the editor is
        not on screen. */
    std::optional<Size> displayArea();

    /** The largest size the constrainer accepts that fits the area, as close to
        `size` as the aspect allows; the constrainer's smallest size when even
        that does not fit. */
    Size largestFittingSize (Size size, Size area);

    /** Resizes the editor, watching for the host's answer when a wrapping
        parent should follow. Returns false only when this object was destroyed
        during the resize; then the caller must touch nothing of it. */
    bool apply (Size size, bool saveAfter);

    /** Looks at the host's answer to a pending request. Returns false only
        when this object was destroyed (by putting the editor back). */
    bool checkHostAnswer (double nowMs);

    /** Re-arms the timer for the current state. */
    void updateTimer();

    /** A user resize arms saving; the editor reaching a requested size brings
        back that request's status. Ignored before restore() and while this
        object resizes the editor itself. */
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentParentHierarchyChanged (juce::Component&) override;

    /** Checks the host's answer, saves a user size once no mouse button is
        held, and refits the editor when the display changed. */
    void timerCallback() override;

    /** The editor's design size. */
    const Size baseSize{1240, 840};

    /** The current status message, "" when there is none. The controller sheet
        sets it by the rule of restore() before it applies a chosen size. */
    juce::String status;

    /** The status text of the rule shared by restore() and the display check:
        `fit` is what largestFittingSize() gave for `target` in `area`. */
    static juce::String fitStatus (Size target, Size fit, Size area);

protected:
    /** The clock, the framework's high-resolution millisecond counter. */
    virtual double nowMs() const;

    /** Whether any mouse button (left, right, middle) is held right now. */
    virtual bool anyMouseButtonDown() const;

    /** The work area, in screen coordinates, of the display that holds the
        editor; empty when the editor has no window or is not showing. */
    virtual std::optional<juce::Rectangle<int>> displayWorkArea() const;

private:
    struct PendingResize
    {
        Size sizeBefore;
        Size parentSizeBefore;
        Size requestedSize;
        double deadlineMs = 0.0;
        bool saveAfter = false;
    };

    Size currentSize() const;
    std::optional<Size> wrappingParentSize() const;
    bool resizeEditor (Size size);

    juce::AudioProcessorEditor& editor;
    const juce::String key;
    std::shared_ptr<detail::SharedSettingsFile> settings;
    Size lastSavedSize;
    std::optional<Size> lastDisplayArea;
    std::optional<Size> request;
    std::optional<PendingResize> pendingResize;
    juce::String requestStatus;
    bool restored = false, applying = false, unsaved = false, destroying = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditorSize)
    JUCE_DECLARE_NON_COPYABLE (EditorSize)
};
} // namespace tovik2::ui

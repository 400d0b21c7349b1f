#include "toolkit/ui/EditorSize.h"

#include <cmath>

namespace tovik2::ui
{
namespace
{
/** Margins kept free of the editor at the display's sides and at its top and
    bottom (taskbars, title bars and docks the work area may not exclude). */
constexpr int sideMargin = 16;
constexpr int topBottomMargin = 32;

/** The resolution of the scale search in largestFittingSize: one millionth. */
constexpr int scaleSteps = 1000000;

/** A limits rectangle far larger than any screen, so the constrainer applies
    its size rules and aspect only and never pulls the bounds on screen. */
const juce::Rectangle<int> unlimited (-268435456, -268435456, 536870912, 536870912);

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

EditorSize::EditorSize (juce::AudioProcessorEditor& editorToSize, juce::String editorKey,
                        std::shared_ptr<detail::SharedSettingsFile> settingsFile)
    : editor (editorToSize)
    , key (std::move (editorKey))
    , settings (std::move (settingsFile))
{
    editor.addComponentListener (this);
}

EditorSize::~EditorSize()
{
    masterReference.clear();
    destroying = true;
    stopTimer();
    editor.removeComponentListener (this);

    if (unsaved && !pendingResize.has_value() && onMessageThread())
        save();
}

//==============================================================================
double EditorSize::nowMs() const
{
    return juce::Time::getMillisecondCounterHiRes();
}

bool EditorSize::anyMouseButtonDown() const
{
    return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
}

std::optional<juce::Rectangle<int>> EditorSize::displayWorkArea() const
{
    if (editor.getPeer() == nullptr || !editor.isShowing())
        return std::nullopt;

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor.getScreenBounds());

    if (display == nullptr)
        return std::nullopt;

    return display->userArea;
}

//==============================================================================
EditorSize::Size EditorSize::currentSize() const
{
    return {editor.getWidth(), editor.getHeight()};
}

std::optional<EditorSize::Size> EditorSize::wrappingParentSize() const
{
    auto* parent = editor.getParentComponent();

    if (parent == nullptr)
        return std::nullopt;

    const auto area = editor.getLocalArea (parent, parent->getLocalBounds());

    if (area.getX() != 0 || area.getY() != 0 || area.getWidth() <= 0 || area.getHeight() <= 0)
        return std::nullopt;

    return Size{area.getWidth(), area.getHeight()};
}

bool EditorSize::resizeEditor (Size size)
{
    // The resize may reach a host that closes the editor, and this object with it.
    const juce::WeakReference<EditorSize> self (this);

    applying = true;
    editor.setSize (size.width, size.height);

    if (self == nullptr)
        return false;

    applying = false;
    return true;
}

juce::String EditorSize::fitStatus (Size target, Size fit, Size area)
{
    if (!fit.fits (area))
        return minimumExceedsDisplay;

    if (fit != target)
        return fittedToDisplay;

    return {};
}

//==============================================================================
EditorSize::Size EditorSize::constrain (Size size)
{
    auto* constrainer = editor.getConstrainer();

    if (constrainer == nullptr)
        return {juce::jmax (1, size.width), juce::jmax (1, size.height)};

    const auto clampWidth = [constrainer] (int w)
    { return juce::jmax (constrainer->getMinimumWidth(), juce::jmin (constrainer->getMaximumWidth(), w)); };
    const auto clampHeight = [constrainer] (int h)
    { return juce::jmax (constrainer->getMinimumHeight(), juce::jmin (constrainer->getMaximumHeight(), h)); };

    juce::Rectangle<int> bounds (editor.getX(), editor.getY(), juce::jmax (0, clampWidth (size.width)),
                                 juce::jmax (0, clampHeight (size.height)));

    // Stretching only the bottom and right edges keeps the position and
    // lets a fixed aspect ratio choose which side to adjust.
    constrainer->checkBounds (bounds, editor.getBounds(), unlimited, false, false, true, true);

    return {juce::jmax (1, clampWidth (bounds.getWidth())), juce::jmax (1, clampHeight (bounds.getHeight()))};
}

std::optional<EditorSize::Size> EditorSize::displayArea()
{
    const auto work = displayWorkArea();

    if (!work.has_value())
        return std::nullopt;

    const juce::Rectangle<int> usable (work->getX() + sideMargin, work->getY() + topBottomMargin,
                                       juce::jmax (0, work->getWidth() - 2 * sideMargin),
                                       juce::jmax (0, work->getHeight() - 2 * topBottomMargin));

    // Through the top-level window and the parent, so a scaled editor
    // measures the area in its own units.
    const auto local = editor.getLocalArea (nullptr, usable);
    return Size{juce::jmax (1, local.getWidth()), juce::jmax (1, local.getHeight())};
}

EditorSize::Size EditorSize::largestFittingSize (Size size, Size area)
{
    const auto e = constrain (size);

    if (e.fits (area))
        return e;

    const auto c = constrain ({juce::jmin (area.width, e.width), juce::jmin (area.height, e.height)});

    if (c.fits (area))
        return c;

    // The constrainer's aspect rule may refuse the clipped size: search the
    // largest scale of e that it turns into a fitting size. In double, since
    // width times a million overflows an int above 2147 px.
    auto best = constrain ({1, 1});
    int low = 0, high = scaleSteps;

    while (low <= high)
    {
        const int v = low + (high - low) / 2;
        const double scale = (double) v / (double) scaleSteps;
        const auto candidate = constrain (
            {(int) std::nearbyint ((double) e.width * scale), (int) std::nearbyint ((double) e.height * scale)});

        if (candidate.fits (area))
        {
            best = candidate;
            low = v + 1;
        }
        else
        {
            high = v - 1;
        }
    }

    return best;
}

//==============================================================================
void EditorSize::restore (std::optional<Size> requested)
{
    if (!onMessageThread())
        return;

    auto saved = baseSize;

    if (settings != nullptr)
    {
        settings->reload();
        const auto stored = settings->getEditorSize (key, baseSize.width, baseSize.height);
        saved = {stored.first, stored.second};
    }

    lastSavedSize = constrain (saved);
    const auto target = requested.has_value() ? constrain (*requested) : lastSavedSize;
    restored = true;

    const auto area = displayArea();
    lastDisplayArea = area;

    auto fit = target;
    status = {};

    if (area.has_value())
    {
        fit = largestFittingSize (target, *area);
        status = fitStatus (target, fit, *area);
    }

    apply (fit, false);
}

bool EditorSize::apply (Size size, bool saveAfter)
{
    auto parentSize = wrappingParentSize();
    auto sizeBefore = currentSize();

    // A request made while the host has not answered the last one is measured
    // against the state before that one.
    if (pendingResize.has_value())
    {
        sizeBefore = pendingResize->sizeBefore;
        parentSize = pendingResize->parentSizeBefore;
    }

    pendingResize.reset();
    unsaved = false;

    if (saveAfter)
    {
        request.reset();
        requestStatus = {};
    }
    else
    {
        request = size;
        requestStatus = status;
    }

    if (parentSize.has_value() && *parentSize == sizeBefore && size != sizeBefore)
        pendingResize = PendingResize{sizeBefore, *parentSize, size, nowMs() + hostAnswerTimeoutMs, saveAfter};

    if (!resizeEditor (size))
        return false;

    if (pendingResize.has_value())
    {
        if (!checkHostAnswer (nowMs()))
            return false;
    }
    else
    {
        if (currentSize() != size)
            status = hostKeptSize;

        unsaved = saveAfter;

        if (saveAfter)
            save();
    }

    if (!destroying)
        updateTimer();

    return true;
}

bool EditorSize::checkHostAnswer (double now)
{
    if (!pendingResize.has_value())
        return true;

    const auto pending = *pendingResize;
    const auto cur = currentSize();
    const auto parentSize = wrappingParentSize();

    if (cur != pending.requestedSize || (parentSize.has_value() && *parentSize == cur))
    {
        const bool saveNow = pending.saveAfter && cur != pending.sizeBefore;

        if (cur != pending.requestedSize)
            status = cur == pending.sizeBefore ? hostKeptSize : hostAdjustedSize;

        pendingResize.reset();
        unsaved = saveNow;

        if (saveNow)
            save();

        return true;
    }

    if (now < pending.deadlineMs)
        return true;

    pendingResize.reset();
    unsaved = false;

    if (parentSize.has_value() && *parentSize == pending.parentSizeBefore)
    {
        // The host ignored the request: put the editor back so it never stays
        // larger than the window that shows it.
        status = hostKeptSize;
        return resizeEditor (pending.sizeBefore);
    }

    return true;
}

void EditorSize::save()
{
    if (!onMessageThread() || !restored || !unsaved || pendingResize.has_value())
        return;

    const auto cur = currentSize();
    const bool ownRequest = request.has_value() && cur == *request;

    if (!ownRequest && constrain (cur) == cur && cur != lastSavedSize && settings != nullptr)
    {
        juce::NamedValueSet values;
        values.set (detail::SharedSettingsFile::Keys::editorWidth (key), cur.width);
        values.set (detail::SharedSettingsFile::Keys::editorHeight (key), cur.height);

        // Left unsaved, so the next timer pass tries again.
        if (!settings->setValues (values))
            return;

        lastSavedSize = cur;
    }

    unsaved = false;
    updateTimer();
}

void EditorSize::updateTimer()
{
    if (destroying)
        return;

    int period = 0;

    if (pendingResize.has_value())
        period = hostAnswerPollMs;
    else if (unsaved)
        period = unsavedPollMs;
    else if (restored && editor.getPeer() != nullptr)
        period = displayPollMs;

    if (period == 0)
        stopTimer();
    else if (!isTimerRunning() || getTimerInterval() != period)
        startTimer (period); // a running timer keeps its phase, so a stream of resizes cannot starve it
}

//==============================================================================
void EditorSize::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (!restored || applying)
        return;

    if (wasResized && !pendingResize.has_value())
    {
        if (request.has_value() && currentSize() == *request)
        {
            status = requestStatus;
            unsaved = false;
        }
        else
        {
            request.reset();
            status = {};
            unsaved = true;
        }
    }

    updateTimer();
}

void EditorSize::componentVisibilityChanged (juce::Component&)
{
    updateTimer();
}

void EditorSize::componentParentHierarchyChanged (juce::Component&)
{
    updateTimer();
}

void EditorSize::timerCallback()
{
    if (!checkHostAnswer (nowMs()))
        return;

    // Nothing is saved or refitted while a button is held: a corner drag in
    // progress is neither stored nor fought half-way.
    if (!anyMouseButtonDown() && !pendingResize.has_value())
    {
        save();

        if (!pendingResize.has_value())
        {
            const auto area = displayArea();
            const bool changed =
                area.has_value() != lastDisplayArea.has_value() || (area.has_value() && *area != *lastDisplayArea);

            if (changed)
            {
                lastDisplayArea = area;

                if (area.has_value())
                {
                    const auto cur = currentSize();
                    const auto fit = largestFittingSize (cur, *area);
                    status = fitStatus (cur, fit, *area);

                    if (fit != cur && !apply (fit, false))
                        return;
                }
            }
        }
    }

    updateTimer();
}
} // namespace tovik2::ui

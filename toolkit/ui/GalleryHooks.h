#pragma once

// Component properties through which the widget gallery, the frame dump and
// tests show a widget in a state a still picture cannot reach by the mouse:
// hovered, focused, pressed. A widget that honours one reads it while it
// paints; nothing in the product sets them.

namespace tovik2::ui::hooks
{
/** Paint as if the component had keyboard focus. */
inline constexpr const char* forceFocus = "t2ForceFocus";
/** Paint as if the mouse were over the component (a word row: the index hovered). */
inline constexpr const char* forceHover = "t2ForceHover";
/** A knob's art state: 0 idle, 1 hover, 2 pressed. */
inline constexpr const char* forceState = "t2ForceState";
/** A slider's value text at the tight layouts' smaller height. */
inline constexpr const char* tightValue = "t2TightValue";
} // namespace tovik2::ui::hooks

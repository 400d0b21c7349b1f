#pragma once

namespace ostrel::family
{

/** How one key's caption is drawn. */
struct KeyStyle
{
    /** Design pixels; captions never go below 11. */
    float textSize = 12.0f;
    /** The weight-600 family face instead of the regular one. */
    bool semibold = false;
    /** A lit key's caption takes the theme's lamp colour instead of the bright text tone. */
    bool lampCaption = false;
};

} // namespace ostrel::family

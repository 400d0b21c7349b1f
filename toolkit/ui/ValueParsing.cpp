#include "toolkit/ui/ValueParsing.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace tovik2::ui
{
namespace
{
/** The "C" locale, made once for the life of the process. Hosts commonly call
    setlocale (LC_ALL, "") at start-up; plain strtod would then stop at the "."
    of "2.5" under a locale whose decimal mark is a comma. */
locale_t cLocale()
{
    static const locale_t c = newlocale (LC_ALL_MASK, "C", nullptr);
    return c;
}
} // namespace

std::optional<float> parseValueWithUnit (const juce::String& text, const juce::String& unit)
{
    auto t = text.trim();

    if (unit.isNotEmpty() && t.endsWithIgnoreCase (unit))
        t = t.dropLastCharacters (unit.length()).trimEnd();

    if (t.isEmpty())
        return std::nullopt;

    const auto locale = cLocale();

    if (locale == (locale_t) nullptr)
        return std::nullopt;

    const juce::CharPointer_UTF8 utf8 = t.toUTF8();
    const char* const start = utf8.getAddress();
    char* end = nullptr;

    errno = 0;
    const double value = strtod_l (start, &end, locale);
    const bool rangeError = errno == ERANGE;

    if (end == start || *end != '\0' || rangeError || !std::isfinite (value) ||
        std::abs (value) > (double) std::numeric_limits<float>::max())
        return std::nullopt;

    return (float) value;
}
} // namespace tovik2::ui

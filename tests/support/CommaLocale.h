#pragma once

#include <gtest/gtest.h>

#include <locale>
#include <optional>
#include <sstream>
#include <string>

namespace pendrel::test
{
/** A decimal comma and a full stop between thousands, as some hosts install globally. Made in
    the test itself, so that no test depends on the locales the machine has. */
struct CommaDecimal : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

/** Whether the global C++ locale writes 2.5 as "2,5". */
inline bool commaDecimalsInForce()
{
    std::ostringstream probe;
    probe << 2.5;
    return probe.str() == "2,5";
}

/** The comma-decimal locale as the global C++ locale while it lives; the previous one after. */
class ScopedCommaLocale
{
public:
    ScopedCommaLocale()
        : previous (std::locale::global (std::locale (std::locale::classic(), new CommaDecimal)))
    {
    }
    ~ScopedCommaLocale() { std::locale::global (previous); }

    ScopedCommaLocale (const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator= (const ScopedCommaLocale&) = delete;

private:
    std::locale previous;
};

/** A fixture whose TEST_P cases run once under the classic locale (false) and once under the
    comma-decimal one (true): instantiate with ::testing::Values (false, true) and localeName. */
template <typename Fixture>
class InBothLocales : public Fixture, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (GetParam())
        {
            comma.emplace();
            ASSERT_TRUE (commaDecimalsInForce()) << "the comma locale did not take";
        }
    }

    void TearDown() override
    {
        comma.reset();
        Fixture::TearDown();
    }

    std::optional<ScopedCommaLocale> comma;
};

/** The test name suffix of an InBothLocales case. */
inline std::string localeName (const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "CommaDecimal" : "Classic";
}
} // namespace pendrel::test

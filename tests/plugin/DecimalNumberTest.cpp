#include "text/DecimalNumber.h"

#include <gtest/gtest.h>

// Numbers from saved states and command lines: plain decimals are read exactly, whatever the
// locale; anything else is refused rather than read in part.
TEST (DecimalNumber, PlainDecimalsAreReadAndEverythingElseIsRefused)
{
    const std::pair<const char*, double> read[] = {
        { "0", 0.0 }, { "-3.5", -3.5 }, { "+2", 2.0 }, { " 76.80000305175781 ", 76.80000305175781 },
        { ".5", 0.5 }, { "1e3", 1000.0 }, { "-1.25E-2", -0.0125 },
    };
    for (const auto& [text, value] : read)
    {
        const auto n = DecimalNumber::parse (text);
        ASSERT_TRUE (n.has_value()) << text;
        EXPECT_EQ (*n, value) << text;
    }

    for (const char* text : { "", " ", "+", "-", ".", "nan", "inf", "-inf", "1e999", "0x10", "3,5", "1.5e", "2 3", "--5",
                              "+-5", "five", "2222222222222222222222222222.200E0007629073486", "1e-0000000000000000000099999" })
        EXPECT_FALSE (DecimalNumber::parse (text).has_value()) << text;
}

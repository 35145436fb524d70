// Edit fields read as numbers, as the form's conversions read them.
#include "controls/NumberText.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace varnok::test {
namespace {

TEST(NumberText, WholeNumbers)
{
    struct Case {
        const char* text;
        std::int32_t value;
    };
    for (const Case& c : {Case{"10", 10}, Case{"+500", 500}, Case{" 7 ", 7}, Case{"\t-3", -3}, Case{"0", 0},
                          Case{"2147483647", 2147483647}})
        EXPECT_EQ(wholeNumber(c.text), c.value) << c.text;
    // A single sign must touch the digits, nothing may follow them but blanks, and 2147483648 is
    // one past the largest 32-bit value, so it must be refused rather than wrapped.
    for (const char* text : {"", " ", "+", "+-5", "++5", "- 5", "1e3", "5x", "2147483648", "0x10"}) {
        // A plain EXPECT_THROW would not see the message, which must quote the text as given,
        // blanks included. ADD_FAILURE is reached only if nothing was thrown.
        try {
            wholeNumber(text);
            ADD_FAILURE() << "'" << text << "' was taken";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(NumberText, DecimalNumbers)
{
    struct Case {
        const char* text;
        double value;
    };
    // Comparing doubles exactly works here because values such as 2.5 and -0.5 have an exact
    // binary form.
    for (const Case& c : {Case{"1000", 1000}, Case{"+500", 500}, Case{" 2.5 ", 2.5}, Case{"-0.5", -0.5},
                          Case{"1e3", 1000}})
        EXPECT_EQ(decimalNumber(c.text), c.value) << c.text;
    // "nan" and "inf" are refused though C's strtod takes them, and "1,5" must not pass as the 1
    // before its comma.
    for (const char* text : {"", "+", "+-1", "nan", "inf", "1,5", "abc"})
        EXPECT_THROW(decimalNumber(text), std::invalid_argument) << text;
}

}  // namespace
}  // namespace varnok::test

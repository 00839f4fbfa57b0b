#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace {

struct Case {
    const char* text;
    double withPoint; // the locale's decimal separator is "."
    double withComma; // the locale's decimal separator is ","
};

// The whole text in the locale's form wins; otherwise the leading number with a point;
// otherwise 0.
const Case kCases[] = {
    {"", 0, 0},
    {" ", 0, 0},
    {"-", 0, 0},
    {".", 0, 0},
    {"abc", 0, 0},
    {"Hz", 0, 0},
    {"440", 440, 440},
    {"  440  ", 440, 440},
    {"440.5", 440.5, 440.5},
    {"440,5", 440, 440.5},
    {"440,0", 440, 440},
    {"0.1", 0.1, 0.1},
    {"-12.5", -12.5, -12.5},
    {"+7", 7, 7},
    {".5", 0.5, 0.5},
    {",5", 0, 0.5},
    {"5.", 5, 5},
    {"5,", 5, 5},
    {"1e3", 1000, 1000},
    {"1E-2", 0.01, 0.01},
    {"2,5e3", 2, 2500},
    {"2.5e3Hz", 2500, 2500},
    {"1e", 1, 1},
    {"1e+", 1, 1},
    {"1.5.5", 1.5, 1.5},
    {"1,000.5", 1, 1},
    {"12 34", 12, 12},
    {"\t7", 7, 7},
    {"--5", 0, 0},
    {"- 5", 0, 0},
    {"440 Гц", 440, 440},
    {"2147483647", 2147483647.0, 2147483647.0},
    {"2147483648", 2147483648.0, 2147483648.0},
    {"-2147483649", -2147483649.0, -2147483649.0},
    {"1.7976931348623157e308", DBL_MAX, DBL_MAX},
    // Too large for a double: infinity would be no usable number, so the text reads as 0.
    {"1e99999", 0, 0},
    {"-1e99999", 0, 0},
    {"1.8e308", 0, 0},
    {"1e-99999", 0, 0},
    {"1,5e-99999", 1, 0},
    {"nan", 0, 0},
    {"inf", 0, 0},
    {"-Infinity", 0, 0},
    {"0x10", 0, 0},
    {"$10", 0, 0},
    {"\u0664\u0664\u0660", 0, 0},  // 440 in Arabic-Indic digits
    {"\uFF14\uFF14\uFF10", 0, 0},  // 440 in full-width digits
    {"\u0434\u0432\u0430", 0, 0},  // Cyrillic letters
};

TEST(TextToNumber, ReadsTheWholeTextInTheLocaleElseTheLeadingNumberElseZero)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        EXPECT_EQ(TextToNumber(c.text, '.'), c.withPoint);
        EXPECT_EQ(TextToNumber(c.text, ','), c.withComma);
    }
}

// The inputs the integer fuzzer kept (fuzz/regressions/fuzz_str_to_int): bytes a paste can bring.
TEST(TextToNumber, ReadsTextsHoldingNulBytesUpToTheirLeadingNumber)
{
    EXPECT_EQ(TextToNumber(std::string("X\x82\x82\x82\t\0\0\0" "7", 9), '.'), 0);
    EXPECT_EQ(TextToNumber(std::string("\xe7x6\0\0\0\0\0\0\0", 10), ','), 0);
    EXPECT_EQ(TextToNumber(std::string("7\0", 2), '.'), 7);
}

TEST(TextToNumber, NeverReturnsInfinityOrNan)
{
    for (const char* text : {"1e400", "-1e400", "1e999999999999999999999", "inf", "nan", "1e309x"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(std::isfinite(TextToNumber(text, '.')));
        EXPECT_TRUE(std::isfinite(TextToNumber(text, ',')));
    }
}

TEST(TextToNumber, ReadsLongDigitStringsWithCorrectRounding)
{
    std::string manyZeros = "0." + std::string(400, '0') + "1e401";
    EXPECT_EQ(TextToNumber(manyZeros, '.'), 1.0);
    std::string longInteger = "1" + std::string(300, '0');
    EXPECT_EQ(TextToNumber(longInteger, ','), 1e300);
}

} // namespace

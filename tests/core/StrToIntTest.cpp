/*
 * Checks StrToInt with a table that gives, for each text, either the integer it reads as or
 * nothing, in which case the call must throw an ELibraryError that quotes the text. The table
 * covers signs, spaces, hexadecimal prefixes and both ends of the 32-bit range. A second test
 * passes texts with NUL bytes inside.
 */
#include "core/LibraryError.h"
#include "core/StrToInt.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace {

struct Case {
    const char* text;
    std::optional<int> value; // nothing: the text is refused
};

// Leading spaces are accepted but trailing ones are not, and the sign stands before the prefix:
// "-$10" is -16 while "$-5" is refused.
const Case kCases[] = {
    {"", std::nullopt},
    {" ", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"12", 12},
    {" 7", 7},
    {"7 ", std::nullopt},
    {"\t7", std::nullopt},
    {"+7", 7},
    {"-7", -7},
    {"007", 7},
    {"--7", std::nullopt},
    {"- 7", std::nullopt},
    {"1.5", std::nullopt},
    {"12a", std::nullopt},
    {"1e", std::nullopt},
    {"1e3", std::nullopt},
    {"1e99999", std::nullopt},
    {"nan", std::nullopt},
    {"inf", std::nullopt},
    {"$10", 16},
    {"0x10", 16},
    {"0X1f", 31},
    {"x10", 16},
    {"X10", 16},
    {"-$10", -16},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"$G", std::nullopt},
    {"$-5", std::nullopt},
    {"2147483647", INT_MAX},
    {"2147483648", std::nullopt},
    {"-2147483648", INT_MIN},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    // Hexadecimal obeys the same range: no two's-complement reading of large values.
    {"$7FFFFFFF", INT_MAX},
    {"$80000000", std::nullopt},
    {"-$80000000", INT_MIN},
    {"$FFFFFFFF", std::nullopt},
    {"0x100000000", std::nullopt},
    {"\u0667", std::nullopt},  // 7 in Arabic-Indic digits
};

TEST(StrToInt, ReadsTheWholeTextAsA32BitIntegerOrRefusesIt)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        if (c.value) {
            EXPECT_EQ(StrToInt(c.text), *c.value);
            continue;
        }
        try {
            StrToInt(c.text);
            // Reached only when StrToInt did not throw.
            ADD_FAILURE() << "accepted";
        } catch (const ELibraryError& error) {
            EXPECT_EQ(error.what(), "'" + std::string(c.text) + "' is not a valid integer value");
        }
    }
}

// The inputs the integer fuzzer kept (fuzz/regressions/fuzz_str_to_int): bytes a paste can bring.
TEST(StrToInt, RefusesTextsHoldingNulBytesAndShowsTheTextUpToTheNul)
{
    // The lengths are given because a plain literal would end at its first NUL. The "7" is a
    // literal of its own, since "\07" would be read as one octal escape.
    const std::string texts[] = {
        std::string("X\x82\x82\x82\t\0\0\0" "7", 9),
        std::string("\xe7x6\0\0\0\0\0\0\0", 10),
        std::string("7\0", 2),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted";
        } catch (const ELibraryError& e) {
            // The message is read as a C string, so it stops at the NUL and loses its closing
            // quote and wording: "7\0" gives '7 with the opening quote alone.
            EXPECT_EQ(std::string(e.what()), "'" + text.substr(0, text.find('\0')));
        }
    }
}

} // namespace

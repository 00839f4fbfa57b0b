// Texts typed where numbers belong, through both readings of typed numbers: the lenient one of
// the frequency, duration and range boxes, and the Note Step box's integer. These rows complete
// the palette folder's tables of each reader.

#include "core/LibraryError.h"
#include "core/StrToInt.h"
#include "palette/TColorTone.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Case {
    const char* text;
    double typedValue;          // TextToNumber, with a point and with a comma as separator
    std::optional<int> noteStep; // StrToInt; nothing: refused with its message
};

const Case kCases[] = {
    {"1e", 1, std::nullopt},
    {"1e3", 1000, std::nullopt},
    {"1e99999", 0, std::nullopt},
    {"nan", 0, std::nullopt},
    {"inf", 0, std::nullopt},
    {"2147483647", 2147483647.0, 2147483647},
    {"2147483648", 2147483648.0, std::nullopt},
    {"-2147483649", -2147483649.0, std::nullopt},
};

TEST(BadNumbers, ReadAsTheirLeadingNumberOrZeroAndAreNoNoteStepUnlessWhollyAnInteger)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        EXPECT_EQ(TextToNumber(c.text, '.'), c.typedValue);
        EXPECT_EQ(TextToNumber(c.text, ','), c.typedValue);
        if (c.noteStep) {
            EXPECT_EQ(StrToInt(c.text), *c.noteStep);
            continue;
        }
        try {
            StrToInt(c.text);
            ADD_FAILURE() << "accepted as a Note Step";
        } catch (const ELibraryError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid integer value");
        }
    }
}

// The inputs the integer fuzzer kept (fuzz/regressions/fuzz_str_to_int): bytes a paste can bring.
TEST(BadNumbers, TextsHoldingNulBytesAreNoNoteStepAndTheMessageShowsTheTextUpToTheNul)
{
    const std::string texts[] = {
        std::string("X\x82\x82\x82\t\0\0\0" "7", 9),
        std::string("\xe7x6\0\0\0\0\0\0\0", 10),
        std::string("7\0", 2),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted as a Note Step";
        } catch (const ELibraryError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + text.substr(0, text.find('\0')));
        }
    }
    EXPECT_EQ(TextToNumber(texts[0], '.'), 0);
    EXPECT_EQ(TextToNumber(texts[1], ','), 0);
    EXPECT_EQ(TextToNumber(texts[2], '.'), 7);
}

} // namespace

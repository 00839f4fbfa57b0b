// Texts typed where numbers belong, through both readings of typed numbers: the lenient one of
// the frequency, duration and range boxes, and the Note Step box's integer. These rows complete
// the palette folder's tables of each reader.

#include "palette/TColorTone.h"
#include "platform/LibraryError.h"
#include "platform/StrToInt.h"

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

} // namespace

// Any text as a typed number, with a point and with a comma as the locale's decimal separator.
// The result must be finite and equal to what the C library reads from the part of the text
// that the rules take: the whole text in the locale's form if it is one number that fits,
// else the leading number with a point, else 0.

#include "core/NumberText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t SkipDigits(std::string_view s, std::size_t p)
{
    while (p < s.size() && IsDigit(s[p]))
        ++p;
    return p;
}

// The length of the longest number at the start of s: sign, digits with at most one
// separator (and at least one digit), then "e" with digits; 0 when none starts s.
std::size_t NumberLength(std::string_view s, char separator)
{
    std::size_t p = 0;
    if (p < s.size() && (s[p] == '+' || s[p] == '-'))
        ++p;
    const std::size_t intEnd = SkipDigits(s, p);
    std::size_t end = intEnd;
    bool digits = intEnd > p;
    if (end < s.size() && s[end] == separator) {
        const std::size_t fracEnd = SkipDigits(s, end + 1);
        if (digits || fracEnd > end + 1) {
            digits = true;
            end = fracEnd;
        }
    }
    if (!digits)
        return 0;
    std::size_t e = end;
    if (e < s.size() && (s[e] == 'e' || s[e] == 'E')) {
        ++e;
        if (e < s.size() && (s[e] == '+' || s[e] == '-'))
            ++e;
        if (e < s.size() && IsDigit(s[e]))
            end = SkipDigits(s, e);
    }
    return end;
}

// The C library's reading of a number the grammar above accepted; nothing if it overflows.
bool ReadWithStrtod(std::string_view number, char separator, double& value)
{
    std::string text(number);
    for (char& c : text)
        if (c == separator)
            c = '.';
    value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value);
}

double Expected(std::string_view text, char separator)
{
    std::size_t start = text.find_first_not_of(' ');
    if (start != std::string_view::npos) {
        const std::size_t length = NumberLength(text.substr(start), separator);
        const std::size_t rest = text.find_first_not_of(' ', start + length);
        double value = 0;
        if (length > 0 && rest == std::string_view::npos && ReadWithStrtod(text.substr(start, length), separator, value))
            return value;
    }
    start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos)
        return 0;
    const std::size_t length = NumberLength(text.substr(start), '.');
    double value = 0;
    if (length > 0 && ReadWithStrtod(text.substr(start, length), '.', value))
        return value;
    return 0;
}

void Check(const std::string& text, char separator)
{
    const double got = TextToNumber(text, separator);
    const double expected = Expected(text, separator);
    if (!std::isfinite(got) || got != expected) {
        std::fprintf(stderr, "TextToNumber(\"%s\", '%c') = %.17g, expected %.17g\n", text.c_str(), separator, got,
                     expected);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Check(text, '.');
    Check(text, ',');
    return 0;
}

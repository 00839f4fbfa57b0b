#include "StrToInt.h"

#include "LibraryError.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace {

// One past the largest magnitude, so that -2147483648 fits as well as 2147483647.
constexpr std::int64_t kMagnitudeLimit = std::int64_t{1} << 31;

std::optional<int> DigitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    if (value < 0 || value >= base)
        return std::nullopt;
    return value;
}

// The base that the prefix at pos announces, with pos moved past the prefix.
int ReadBasePrefix(std::string_view text, std::size_t& pos)
{
    std::string_view rest = text.substr(pos);
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        pos += 2;
        return 16;
    }
    if (rest.starts_with("$") || rest.starts_with("x") || rest.starts_with("X")) {
        pos += 1;
        return 16;
    }
    return 10;
}

// The magnitude of the digits from pos to the end; nothing if there are none, if anything
// else follows, or if it exceeds what a 32-bit integer holds.
std::optional<std::int64_t> ReadMagnitude(std::string_view text, std::size_t pos, int base)
{
    if (pos >= text.size())
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        std::optional<int> digit = DigitValue(text[pos], base);
        if (!digit)
            return std::nullopt;
        magnitude = magnitude * base + *digit;
        if (magnitude > kMagnitudeLimit)
            return std::nullopt;
    }
    return magnitude;
}

std::optional<int> ParseInt(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    int base = ReadBasePrefix(text, pos);
    std::optional<std::int64_t> magnitude = ReadMagnitude(text, pos, base);
    if (!magnitude)
        return std::nullopt;
    std::int64_t value = negative ? -*magnitude : *magnitude;
    if (value >= kMagnitudeLimit)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

int StrToInt(const std::string& text)
{
    if (std::optional<int> value = ParseInt(text))
        return *value;
    throw ELibraryError("'" + text + "' is not a valid integer value");
}

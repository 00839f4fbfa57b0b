#include "NumberText.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// A number as the text spells it, split into its parts.
struct NumberParts {
    bool Negative = false;
    std::string IntegerDigits;
    std::string FractionDigits;
    long long Exponent = 0; // saturated far beyond any double's range
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only the C locale's white space: the text may hold UTF-8, whose bytes are never space.
bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string ScanDigits(std::string_view text, std::size_t& pos)
{
    std::size_t start = pos;
    while (pos < text.size() && IsDigit(text[pos]))
        ++pos;
    return std::string(text.substr(start, pos - start));
}

// An exponent is taken only when digits follow the "E"; otherwise pos stays before the "E".
void ScanExponent(std::string_view text, std::size_t& pos, NumberParts& parts)
{
    constexpr long long kExponentLimit = 1'000'000'000;
    std::size_t p = pos;
    if (p >= text.size() || (text[p] != 'e' && text[p] != 'E'))
        return;
    ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    if (p >= text.size() || !IsDigit(text[p]))
        return;
    long long exponent = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p)
        exponent = std::min(exponent * 10 + (text[p] - '0'), kExponentLimit);
    parts.Exponent = negative ? -exponent : exponent;
    pos = p;
}

// Sign, digits with at most one separator, optional exponent, starting at pos; on success
// pos ends after the longest such number.
std::optional<NumberParts> ScanNumber(std::string_view text, std::size_t& pos, char decimalSeparator)
{
    NumberParts parts;
    std::size_t p = pos;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        parts.Negative = text[p++] == '-';
    parts.IntegerDigits = ScanDigits(text, p);
    if (p < text.size() && text[p] == decimalSeparator) {
        std::size_t afterSeparator = p + 1;
        std::string fraction = ScanDigits(text, afterSeparator);
        if (!parts.IntegerDigits.empty() || !fraction.empty()) {
            parts.FractionDigits = std::move(fraction);
            p = afterSeparator;
        }
    }
    if (parts.IntegerDigits.empty() && parts.FractionDigits.empty())
        return std::nullopt;
    ScanExponent(text, p, parts);
    pos = p;
    return parts;
}

// The decimal exponent of the number's first non-zero digit; only called for a number that
// is too large or too small for a double, which therefore has one.
long long LeadingDigitExponent(const NumberParts& parts)
{
    std::string digits = parts.IntegerDigits + parts.FractionDigits;
    std::size_t first = digits.find_first_not_of('0');
    return static_cast<long long>(parts.IntegerDigits.size()) - static_cast<long long>(first) - 1 + parts.Exponent;
}

// The value, or nothing when it is too large for a double. A value too small for one is 0.
std::optional<double> ToDouble(const NumberParts& parts)
{
    std::string text = (parts.Negative ? "-" : "") + (parts.IntegerDigits.empty() ? "0" : parts.IntegerDigits) + "."
        + parts.FractionDigits + "e" + std::to_string(parts.Exponent);
    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        if (LeadingDigitExponent(parts) >= 0)
            return std::nullopt;
        return parts.Negative ? -0.0 : 0.0;
    }
    assert(ec == std::errc() && end == text.data() + text.size());
    return value;
}

std::size_t SkipSpaces(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    return pos;
}

std::optional<double> ReadWholeText(std::string_view text, char decimalSeparator)
{
    std::size_t pos = SkipSpaces(text, 0);
    std::optional<NumberParts> parts = ScanNumber(text, pos, decimalSeparator);
    if (!parts || SkipSpaces(text, pos) != text.size())
        return std::nullopt;
    return ToDouble(*parts);
}

std::optional<double> ReadLeadingNumber(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && IsWhiteSpace(text[pos]))
        ++pos;
    std::optional<NumberParts> parts = ScanNumber(text, pos, '.');
    if (!parts)
        return std::nullopt;
    return ToDouble(*parts);
}

} // namespace

double TextToNumber(const std::string& text, char decimalSeparator)
{
    if (std::optional<double> value = ReadWholeText(text, decimalSeparator))
        return *value;
    // A leading number too large for a double reads as no number: infinity is no frequency,
    // duration or range that anything downstream could use.
    return ReadLeadingNumber(text).value_or(0.0);
}

double ReadTypedSetting(const std::string& text, char decimalSeparator)
{
    // Beyond the single range the rounding gives +-infinity (IEEE arithmetic), which the
    // conversion then refuses as too long or as no finite range.
    return static_cast<float>(TextToNumber(text, decimalSeparator));
}

std::optional<double> ParseDecimal(std::string_view text)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (text.empty() || error != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> ParseTypedSetting(std::string_view text)
{
    std::optional<double> value = ParseDecimal(text);
    if (!value || std::fabs(*value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return ReadTypedSetting(std::string(text), '.');
}

std::optional<int> ParseInteger(std::string_view text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value, 10);
    if (text.empty() || error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

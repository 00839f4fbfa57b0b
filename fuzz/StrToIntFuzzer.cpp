// Any text as the Note Step box's integer. It must read as the value the text spells, or be
// refused with the one message naming the text: leading spaces, a sign, decimal digits or
// hexadecimal ones after "$", "x", "X", "0x", "0X", nothing after them, within 32 bits.

#include "core/LibraryError.h"
#include "core/StrToInt.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

int DigitOf(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

std::optional<int> Expected(std::string_view s)
{
    std::size_t p = s.find_first_not_of(' ');
    if (p == std::string_view::npos)
        return std::nullopt;
    bool negative = false;
    if (s[p] == '+' || s[p] == '-')
        negative = s[p++] == '-';
    int base = 10;
    if (s.substr(p).starts_with("0x") || s.substr(p).starts_with("0X")) {
        base = 16;
        p += 2;
    } else if (p < s.size() && (s[p] == '$' || s[p] == 'x' || s[p] == 'X')) {
        base = 16;
        ++p;
    }
    if (p == s.size())
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (; p < s.size(); ++p) {
        const int digit = DigitOf(s[p]);
        if (digit >= base)
            return std::nullopt;
        magnitude = std::min<std::int64_t>(magnitude * base + digit, std::int64_t{1} << 40);
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

[[noreturn]] void Fail(const std::string& text, const std::string& what)
{
    std::fprintf(stderr, "StrToInt(\"%s\"): %s\n", text.c_str(), what.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<int> expected = Expected(text);
    try {
        const int value = StrToInt(text);
        if (!expected || value != *expected)
            Fail(text, "read as " + std::to_string(value) +
                           (expected ? ", expected " + std::to_string(*expected) : ", expected a refusal"));
    } catch (const ELibraryError& error) {
        if (expected)
            Fail(text, "refused, expected " + std::to_string(*expected));
        // The message is a C string: a text holding a NUL byte shows up to that byte.
        const std::string message = "'" + text + "' is not a valid integer value";
        if (std::strcmp(error.what(), message.c_str()) != 0)
            Fail(text, std::string("refused with \"") + error.what() + "\"");
    }
    return 0;
}

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The TOML parser goes down one level of its stack for every part of a dotted key and every
// nested array or inline table; a text of a few dozen kilobytes can hold tens of thousands of
// either and overflow the stack. A tone mapping needs a few of each, so a text is looked over
// before it is parsed and refused past these bounds.
constexpr int kMostKeyParts = 64;
constexpr int kMostNesting = 64;

struct TomlShapeRefusal {
    std::int64_t Line = 1;
    std::string Reason;
};

// The first place where text goes past the bounds, outside strings and comments; nothing when
// it keeps within them.
std::optional<TomlShapeRefusal> CheckTomlShape(std::string_view text);

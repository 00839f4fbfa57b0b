#include "TomlShape.h"

namespace {

// A walk over the text that skips strings and comments and counts what the parser would
// recurse on: the dots of one key (or header) and the open brackets and braces.
class ShapeWalk {
public:
    explicit ShapeWalk(std::string_view text) : m_Text(text) {}

    std::optional<TomlShapeRefusal> Walk()
    {
        while (m_nAt < m_Text.size()) {
            const char c = m_Text[m_nAt];
            if (c == '"' || c == '\'')
                SkipString(c);
            else if (c == '#')
                SkipComment();
            else if (std::optional<TomlShapeRefusal> refusal = Count(c))
                return refusal;
            else
                ++m_nAt;
        }
        return std::nullopt;
    }

private:
    std::optional<TomlShapeRefusal> Count(char c)
    {
        switch (c) {
        case '\n':
            ++m_nLine;
            m_nDots = 0;
            break;
        case '.':
            if (++m_nDots >= kMostKeyParts)
                return TomlShapeRefusal{m_nLine, "a key of more than " + std::to_string(kMostKeyParts) + " parts"};
            break;
        case '[':
        case '{':
            m_nDots = 0;
            if (++m_nDepth > kMostNesting)
                return TomlShapeRefusal{m_nLine, "arrays or tables nested more than " + std::to_string(kMostNesting) +
                                                     " deep"};
            break;
        case ']':
        case '}':
            m_nDots = 0;
            if (m_nDepth > 0)
                --m_nDepth;
            break;
        case '=':
        case ',':
            m_nDots = 0;
            break;
        default:
            break;
        }
        return std::nullopt;
    }

    void SkipComment()
    {
        while (m_nAt < m_Text.size() && m_Text[m_nAt] != '\n')
            ++m_nAt;
    }

    // A basic string knows escapes, a literal one does not; either may be tripled and then
    // spans lines.
    void SkipString(char quote)
    {
        const bool tripled = m_Text.substr(m_nAt, 3) == std::string(3, quote);
        m_nAt += tripled ? 3 : 1;
        while (m_nAt < m_Text.size()) {
            const char c = m_Text[m_nAt];
            if (c == '\\' && quote == '"') {
                m_nAt += 2;
                continue;
            }
            if (c == '\n') {
                ++m_nLine;
                if (!tripled)
                    return; // an unclosed string; the parser says so
            }
            if (c == quote && (!tripled || m_Text.substr(m_nAt, 3) == std::string(3, quote))) {
                m_nAt += tripled ? 3 : 1;
                return;
            }
            ++m_nAt;
        }
    }

    std::string_view m_Text;
    std::size_t m_nAt = 0;
    std::int64_t m_nLine = 1;
    int m_nDots = 0;
    int m_nDepth = 0;
};

} // namespace

std::optional<TomlShapeRefusal> CheckTomlShape(std::string_view text)
{
    return ShapeWalk(text).Walk();
}

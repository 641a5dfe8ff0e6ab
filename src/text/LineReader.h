#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

namespace text {

// Hands out the lines of a text of one-byte code units, each without its
// end. A line ends at CR LF, CR or LF; a final line end makes no extra line,
// so empty bytes hold no line at all.
//
// Breaks are found with memchr and the next CR and LF are remembered, since
// large files are almost all line content and a byte-by-byte loop would
// dominate reading them.
class LineReader {
public:
    explicit LineReader(std::string_view bytes)
        : m_bytes(bytes), m_nextCr(find('\r', 0)), m_nextLf(find('\n', 0))
    {
    }

    // The next line, or nullopt after the last.
    std::optional<std::string_view> next()
    {
        if (m_at >= m_bytes.size())
            return std::nullopt;
        if (m_nextCr < m_at)
            m_nextCr = find('\r', m_at);
        if (m_nextLf < m_at)
            m_nextLf = find('\n', m_at);
        const std::size_t end = m_nextCr < m_nextLf ? m_nextCr : m_nextLf;
        const std::string_view line = m_bytes.substr(m_at, end - m_at);
        m_at = end + 1;
        if (end == m_nextCr && m_nextLf == m_at)
            ++m_at;
        return line;
    }

private:
    std::size_t find(char c, std::size_t from) const
    {
        if (from >= m_bytes.size())
            return m_bytes.size();
        const void* found = std::memchr(m_bytes.data() + from, c, m_bytes.size() - from);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - m_bytes.data()) : m_bytes.size();
    }

    std::string_view m_bytes;
    std::size_t m_at = 0;
    std::size_t m_nextCr;
    std::size_t m_nextLf;
};

} // namespace text

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Gathers the pieces of a file's new content into a small buffer and hands
// it on when full, so that content made of many pieces (a torrc of many
// lines) is written without first being joined into one large copy. After
// the first failed hand-on, the rest is dropped and `failed()` says so.
class ContentWriter {
public:
    using Sink = std::function<bool(std::string_view bytes)>;

    // The buffer grows as pieces come, so small content stays small.
    explicit ContentWriter(Sink sink) : m_sink(std::move(sink)) {}

    void write(std::string_view piece)
    {
        if (m_failed)
            return;
        if (m_buffer.size() + piece.size() > kCapacity) {
            flush();
            if (piece.size() >= kCapacity) {
                m_failed = !m_sink(piece);
                return;
            }
        }
        m_buffer += piece;
    }

    // Hands on what is buffered; false if anything failed.
    bool finish()
    {
        flush();
        return !m_failed;
    }

    bool failed() const { return m_failed; }

    // How many bytes `content` writes, counted without keeping them.
    static std::uint64_t countBytes(const std::function<void(ContentWriter& writer)>& content)
    {
        std::uint64_t size = 0;
        ContentWriter counter([&size](std::string_view bytes) {
            size += bytes.size();
            return true;
        });
        content(counter);
        counter.finish();
        return size;
    }

private:
    static constexpr std::size_t kCapacity = 64 * 1024;

    void flush()
    {
        if (!m_failed && !m_buffer.empty())
            m_failed = !m_sink(m_buffer);
        m_buffer.clear();
    }

    Sink m_sink;
    std::string m_buffer;
    bool m_failed = false;
};

} // namespace platform

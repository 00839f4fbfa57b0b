/*
 * Drains a pipe on a background thread while a test waits for a number of bytes or for the
 * writer's close. The constructor opens the pipe and starts Run, which calls ReadChunk until it
 * returns false. The bytes and the end flag are shared under m_Mutex and announced through
 * m_Changed. The destructor joins the thread before it closes the descriptor the thread reads
 * from.
 */
#include "FifoReader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace {

constexpr int kPollMs = 100;
constexpr auto kEndTimeout = std::chrono::seconds(60);

} // namespace

// With O_NONBLOCK the open returns at once, though no writer has opened the pipe yet.
FifoReader::FifoReader(const std::string& path, std::size_t chunkBytes, std::chrono::milliseconds pause)
    : m_nFd(open(path.c_str(), O_RDONLY | O_NONBLOCK)), m_nChunkBytes(chunkBytes), m_Pause(pause)
{
    if (m_nFd < 0)
        throw std::runtime_error("cannot open the pipe " + path);
    m_Thread = std::thread(&FifoReader::Run, this);
}

FifoReader::~FifoReader()
{
    if (!WaitForEnd(kEndTimeout))
        m_bAbandoned = true;
    m_Thread.join();
    close(m_nFd);
}

bool FifoReader::WaitForBytes(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_Mutex);
    // The end wakes the wait too, so the size is tested again: a pipe that ended short gives
    // false.
    return m_Changed.wait_for(lock, timeout, [&] { return m_Received.size() >= count || m_bEnded; }) &&
           m_Received.size() >= count;
}

bool FifoReader::WaitForEnd(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_Mutex);
    return m_Changed.wait_for(lock, timeout, [&] { return m_bEnded; });
}

std::vector<std::uint8_t> FifoReader::Received() const
{
    std::lock_guard lock(m_Mutex);
    return m_Received;
}

void FifoReader::Run()
{
    while (ReadChunk())
        std::this_thread::sleep_for(m_Pause);
    std::lock_guard lock(m_Mutex);
    m_bEnded = true;
    m_Changed.notify_all();
}

// A pipe that never had a writer reads as empty, not as ended: the end is the hang-up that
// follows the writer's close.
bool FifoReader::ReadChunk()
{
    std::vector<std::uint8_t> chunk(m_nChunkBytes);
    while (!m_bAbandoned) {
        pollfd waiting{m_nFd, POLLIN, 0};
        // After at most 100 ms without data the loop looks at m_bAbandoned again, so the
        // destructor's join cannot hang.
        if (poll(&waiting, 1, kPollMs) <= 0)
            continue;
        const ssize_t count = read(m_nFd, chunk.data(), chunk.size());
        if (count > 0) {
            std::lock_guard lock(m_Mutex);
            m_Received.insert(m_Received.end(), chunk.begin(), chunk.begin() + count);
            m_Changed.notify_all();
            return true;
        }
        if (count == 0 && (waiting.revents & POLLHUP))
            return false;
    }
    return false;
}

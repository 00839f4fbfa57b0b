#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Reads a named pipe on a thread of its own, a small chunk at a time with a pause after each,
// so that a device writing into the pipe plays at the reader's pace. Reads until the writer
// closes the pipe.
class FifoReader {
public:
    // Opens the pipe's reading end at once, so that a device may open its writing end.
    explicit FifoReader(const std::string& path, std::size_t chunkBytes = 2048,
                        std::chrono::milliseconds pause = std::chrono::milliseconds(10));
    // Waits for the writer to close, so that the writer never writes into a pipe without a reader;
    // gives up after a minute.
    ~FifoReader();
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // False when the timeout passed first.
    bool WaitForBytes(std::size_t count, std::chrono::milliseconds timeout);
    bool WaitForEnd(std::chrono::milliseconds timeout);
    std::vector<std::uint8_t> Received() const;

private:
    void Run();
    bool ReadChunk(); // false at the end

    int m_nFd = -1;
    std::size_t m_nChunkBytes;
    std::chrono::milliseconds m_Pause;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::uint8_t> m_Received;
    bool m_bEnded = false;
    std::atomic<bool> m_bAbandoned = false; // set when the writer never closed
    std::thread m_Thread;
};

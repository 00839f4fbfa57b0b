#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

// Blocks of samples handed from one thread to another in the order given, a few at most
// waiting between them: the giver waits while they are all taken up, the taker while there is
// none. Either side ends it: the giver once it gives no more, the taker once it takes no more,
// which frees a giver that waits for room.
class BlockHandOff {
public:
    explicit BlockHandOff(std::size_t mostWaiting) : m_nMostWaiting(mostWaiting) {}

    // Waits for room; false when the taker takes no more (the block is then dropped).
    bool Give(std::vector<float> block);
    // No block follows those given.
    void EndGiving();
    // The next block, waiting for it; nothing once the giver ended and every block was taken.
    std::optional<std::vector<float>> Take();
    // No block is taken any more.
    void EndTaking();

private:
    std::size_t m_nMostWaiting = 1;
    std::deque<std::vector<float>> m_Blocks;
    bool m_bGivingEnded = false;
    bool m_bTakingEnded = false;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
};

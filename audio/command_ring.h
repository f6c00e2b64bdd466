#pragma once

#include <atomic>
#include <cstdint>

// Commands from the game's thread to the audio thread: one writer, one reader, no lock, so
// the device callback never waits on the game. When full, a command is dropped.
namespace audio {

template <typename T, uint32_t Size>
class CommandRing {
    static_assert((Size & (Size - 1)) == 0, "a power of two");

public:
    // The game's thread only.
    bool Push(const T& item) {
        const uint32_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == Size) return false;
        items_[head % Size] = item;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    // The audio thread only.
    bool Pop(T* item) {
        const uint32_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return false;
        *item = items_[tail % Size];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

private:
    T items_[Size];
    std::atomic<uint32_t> head_{0};
    std::atomic<uint32_t> tail_{0};
};

}  // namespace audio

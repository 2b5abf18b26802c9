// A named block of memory shared between processes, onto which arrays of 32-bit integers can be mapped
// (the platform layer's named shared memory).
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <span>

class QSharedMemory;

class SharedMemoryBlock {
public:
    explicit SharedMemoryBlock(const QString& name);
    ~SharedMemoryBlock();
    SharedMemoryBlock(const SharedMemoryBlock&) = delete;
    SharedMemoryBlock& operator=(const SharedMemoryBlock&) = delete;

    // Creates the block, or attaches to it when another process already made it. False with errorText() set when
    // it cannot be had.
    [[nodiscard]] bool allocate(std::int64_t bytes);
    [[nodiscard]] bool isAllocated() const;
    // Bytes granted (0 before allocate).
    [[nodiscard]] std::int64_t size() const;
    // The block's address in this process (0 before allocate).
    [[nodiscard]] std::uintptr_t address() const;
    // The block seen as 32-bit integers; every view of one block shares the same memory. Empty before allocate.
    [[nodiscard]] std::span<std::int32_t> int32View();
    void release();
    [[nodiscard]] QString errorText() const;

private:
    std::unique_ptr<QSharedMemory> m_memory;
};

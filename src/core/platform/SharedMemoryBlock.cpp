// Named shared memory over QSharedMemory.
#include "core/platform/SharedMemoryBlock.h"

#include <QSharedMemory>
#include <limits>

// Wraps one named QSharedMemory segment, which allocate() creates or joins and release() or the
// destructor leaves. Size, address and view reflect the current attachment and are zero or empty
// without one.
SharedMemoryBlock::SharedMemoryBlock(const QString& name) : m_memory(std::make_unique<QSharedMemory>(name)) {}

SharedMemoryBlock::~SharedMemoryBlock() {
    release();
}

bool SharedMemoryBlock::allocate(std::int64_t bytes) {
    // A block already attached keeps its size, whatever bytes asks for.
    if (m_memory->isAttached()) {
        return true;
    }
    if (bytes <= 0 || bytes > std::numeric_limits<qsizetype>::max()) {
        return false;
    }
    if (m_memory->create(static_cast<qsizetype>(bytes))) {
        return true;
    }
    // When the name is taken, this joins the existing segment, whose size its creator chose;
    // callers should rely on size().
    return m_memory->error() == QSharedMemory::AlreadyExists && m_memory->attach();
}

bool SharedMemoryBlock::isAllocated() const {
    return m_memory->isAttached();
}

std::int64_t SharedMemoryBlock::size() const {
    return m_memory->isAttached() ? m_memory->size() : 0;
}

std::uintptr_t SharedMemoryBlock::address() const {
    return reinterpret_cast<std::uintptr_t>(m_memory->constData());
}

std::span<std::int32_t> SharedMemoryBlock::int32View() {
    if (!m_memory->isAttached()) {
        return {};
    }
    // Leftover bytes are dropped, so 10 bytes give 2 values. The span dangles after release().
    return {static_cast<std::int32_t*>(m_memory->data()),
            static_cast<std::size_t>(m_memory->size()) / sizeof(std::int32_t)};
}

void SharedMemoryBlock::release() {
    if (m_memory->isAttached()) {
        m_memory->detach();
    }
}

QString SharedMemoryBlock::errorText() const {
    return m_memory->errorString();
}

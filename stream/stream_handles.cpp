#include "stream_handles.h"

#include <atomic>
#include <mutex>
#include <new>

#include "last_error.h"
#include "lumpda_status.h"

namespace {

// A handle is generation << kIndexBits | index, with generations from 1 up, so
// that it is never 0 and never negative.
constexpr int kIndexBits = 18;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kMaxSlots = kIndexMask + 1;           // 262,144 streams open at once
constexpr uint32_t kMaxGeneration = (1u << (31 - kIndexBits)) - 1; // 8191
constexpr uint32_t kNoSlot = UINT32_MAX;
// A freed slot waits until this many others are free before it is taken
// again, so that even one stream opened and closed over and over turns a
// slot's generation over only once in millions of streams.
constexpr uint32_t kSlotsResting = 1024;
// Slots are made a block at a time; a block never moves and is never freed,
// so that a lookup can read it without the lock.
constexpr int kBlockBits = 10;
constexpr uint32_t kBlockSlots = 1u << kBlockBits;
constexpr uint32_t kMaxBlocks = kMaxSlots / kBlockSlots;

struct Slot {
    // Read by lookups without the lock: the handle that is live here (0 while
    // the slot is free) and its record. Written under the lock.
    std::atomic<StreamHandle> handle{0};
    std::atomic<StreamRecord*> record{nullptr};
    // The lock's alone.
    uint32_t generation = 1;
    uint32_t nextFree = kNoSlot;
};

// Freed slots are reused oldest first, so that a slot's generation turns
// over as slowly as possible. The lock serialises registering and retiring;
// finding a record takes no lock.
struct HandleTable {
    std::mutex mutex;
    std::atomic<Slot*> blocks[kMaxBlocks] = {};
    uint32_t slotCount = 0; // slots ever given out
    uint32_t firstFree = kNoSlot;
    uint32_t lastFree = kNoSlot;
    uint32_t freeCount = 0;
};

constinit HandleTable gTable;

StreamHandle MakeHandle(uint32_t index, uint32_t generation)
{
    return static_cast<StreamHandle>(generation << kIndexBits | index);
}

uint32_t IndexOf(StreamHandle handle) { return static_cast<uint32_t>(handle) & kIndexMask; }

// The slot at index, or null when its block was never made.
Slot* SlotAt(uint32_t index)
{
    Slot* block = gTable.blocks[index >> kBlockBits].load(std::memory_order_acquire);
    return block ? &block[index & (kBlockSlots - 1)] : nullptr;
}

uint32_t TakeFreeSlot()
{
    const uint32_t index = gTable.firstFree;
    gTable.firstFree = SlotAt(index)->nextFree;
    if (gTable.firstFree == kNoSlot) gTable.lastFree = kNoSlot;
    --gTable.freeCount;
    return index;
}

// Makes the block that slot index opens; false when memory runs out.
bool MakeBlockFor(uint32_t index)
{
    if (index % kBlockSlots != 0) return true;
    Slot* block = new (std::nothrow) Slot[kBlockSlots];
    if (!block) return false;
    gTable.blocks[index >> kBlockBits].store(block, std::memory_order_release);
    return true;
}

// The index of a free slot, or kNoSlot with the last error set: a new one
// while few slots rest, else the one that has rested longest.
uint32_t TakeSlot()
{
    const bool full = gTable.slotCount >= kMaxSlots;
    if (gTable.firstFree != kNoSlot && (gTable.freeCount > kSlotsResting || full)) return TakeFreeSlot();
    if (full) {
        platform::SetLastError(platform::kErrorTooManyOpenFiles);
        return kNoSlot;
    }
    if (!MakeBlockFor(gTable.slotCount)) {
        if (gTable.firstFree != kNoSlot) return TakeFreeSlot();
        platform::SetLastError(platform::kErrorOutOfMemory);
        return kNoSlot;
    }
    return gTable.slotCount++;
}

// The slot where handle is live, or null.
Slot* LiveSlot(StreamHandle handle)
{
    if (handle <= 0) return nullptr;
    Slot* slot = SlotAt(IndexOf(handle));
    return slot && slot->handle.load(std::memory_order_acquire) == handle ? slot : nullptr;
}

} // namespace

StreamHandle RegisterStreamRecord(StreamRecord* record)
{
    std::lock_guard lock(gTable.mutex);
    const uint32_t index = TakeSlot();
    if (index == kNoSlot)
        return platform::GetLastError() == platform::kErrorOutOfMemory ? ERR_NO_MEMORY : ERR_IO_FAILURE;
    Slot* slot = SlotAt(index);
    const StreamHandle handle = MakeHandle(index, slot->generation);
    slot->nextFree = kNoSlot;
    slot->record.store(record, std::memory_order_release);
    slot->handle.store(handle, std::memory_order_release); // after the record: a lookup that sees it sees both
    return handle;
}

StreamRecord* FindStreamRecord(StreamHandle handle)
{
    Slot* slot = LiveSlot(handle);
    if (!slot) return nullptr;
    StreamRecord* record = slot->record.load(std::memory_order_acquire);
    // Retired, or retired and given again, while the record was read: the
    // slot's handle has changed since.
    return slot->handle.load(std::memory_order_acquire) == handle ? record : nullptr;
}

void UnregisterStreamRecord(StreamHandle handle)
{
    std::lock_guard lock(gTable.mutex);
    Slot* slot = LiveSlot(handle);
    if (!slot) return;
    slot->handle.store(0, std::memory_order_release);
    slot->record.store(nullptr, std::memory_order_release);
    slot->generation = slot->generation == kMaxGeneration ? 1 : slot->generation + 1;
    const uint32_t index = IndexOf(handle);
    if (gTable.lastFree == kNoSlot)
        gTable.firstFree = index;
    else
        SlotAt(gTable.lastFree)->nextFree = index;
    gTable.lastFree = index;
    ++gTable.freeCount;
}

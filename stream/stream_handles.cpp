#include "stream_handles.h"

#include <mutex>
#include <new>
#include <vector>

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

struct Slot {
    StreamRecord* record = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = kNoSlot;
};

// Freed slots are reused oldest first, so that a slot's generation turns
// over as slowly as possible.
struct HandleTable {
    std::mutex mutex;
    std::vector<Slot> slots;
    uint32_t firstFree = kNoSlot;
    uint32_t lastFree = kNoSlot;
    uint32_t freeCount = 0;
};

HandleTable& Table()
{
    static HandleTable table;
    return table;
}

StreamHandle MakeHandle(uint32_t index, uint32_t generation)
{
    return static_cast<StreamHandle>(generation << kIndexBits | index);
}

uint32_t TakeFreeSlot(HandleTable& table)
{
    const uint32_t index = table.firstFree;
    table.firstFree = table.slots[index].nextFree;
    if (table.firstFree == kNoSlot) table.lastFree = kNoSlot;
    --table.freeCount;
    return index;
}

// The index of a free slot, or kNoSlot with the last error set: a new one
// while few slots rest, else the one that has rested longest.
uint32_t TakeSlot(HandleTable& table)
{
    const bool full = table.slots.size() >= kMaxSlots;
    if (table.firstFree != kNoSlot && (table.freeCount > kSlotsResting || full)) return TakeFreeSlot(table);
    if (full) {
        platform::SetLastError(platform::kErrorTooManyOpenFiles);
        return kNoSlot;
    }
    try {
        table.slots.emplace_back();
    } catch (const std::bad_alloc&) {
        if (table.firstFree != kNoSlot) return TakeFreeSlot(table);
        platform::SetLastError(platform::kErrorOutOfMemory);
        return kNoSlot;
    }
    return static_cast<uint32_t>(table.slots.size() - 1);
}

Slot* LiveSlot(HandleTable& table, StreamHandle handle)
{
    if (handle <= 0) return nullptr;
    const uint32_t index = static_cast<uint32_t>(handle) & kIndexMask;
    const uint32_t generation = static_cast<uint32_t>(handle) >> kIndexBits;
    if (index >= table.slots.size()) return nullptr;
    Slot& slot = table.slots[index];
    return slot.record && slot.generation == generation ? &slot : nullptr;
}

} // namespace

StreamHandle RegisterStreamRecord(StreamRecord* record)
{
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    const uint32_t index = TakeSlot(table);
    if (index == kNoSlot)
        return platform::GetLastError() == platform::kErrorOutOfMemory ? ERR_NO_MEMORY : ERR_IO_FAILURE;
    Slot& slot = table.slots[index];
    slot.record = record;
    slot.nextFree = kNoSlot;
    return MakeHandle(index, slot.generation);
}

StreamRecord* FindStreamRecord(StreamHandle handle)
{
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    const Slot* slot = LiveSlot(table, handle);
    return slot ? slot->record : nullptr;
}

void UnregisterStreamRecord(StreamHandle handle)
{
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    Slot* slot = LiveSlot(table, handle);
    if (!slot) return;
    slot->record = nullptr;
    slot->generation = slot->generation == kMaxGeneration ? 1 : slot->generation + 1;
    const uint32_t index = static_cast<uint32_t>(handle) & kIndexMask;
    if (table.lastFree == kNoSlot)
        table.firstFree = index;
    else
        table.slots[table.lastFree].nextFree = index;
    table.lastFree = index;
    ++table.freeCount;
}

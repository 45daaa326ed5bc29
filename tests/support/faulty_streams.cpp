/*
 * Forwards each stream call to the installed inner table, after Arrive has counted it and compared
 * it with the single armed fault; FClose alone forwards first. The plain C slots carry no context,
 * so counts, fault and inner table share one static State. Install has to come before the first
 * call, as the inner slots are null until then.
 */
#include "faulty_streams.h"

#include <algorithm>

#include "lumpda_status.h"

namespace FaultyStreams {
namespace {

enum class Kind { None, Fail, Short };

struct State {
    IOFns inner{};
    // Indexed by the numeric value of IoOp, so kIoOpCount has to grow with that enum.
    int calls[kIoOpCount] = {};
    Kind kind = Kind::None;
    IoOp op = IoOp::Create;
    int nth = 0;
    int32_t status = 0;
    uint32_t bytes = 0;
    bool fired = false;
};

State& TheState()
{
    static State state;
    return state;
}

// Counts the call and tells whether the armed fault applies to it.
Kind Arrive(IoOp op)
{
    State& s = TheState();
    int number = ++s.calls[static_cast<int>(op)];
    // The number must match exactly, so a fault applies once: with nth 3, calls 1, 2 and 4 pass
    // through. Counting runs from Install, not from arming, so an nth already passed never fires.
    if (s.kind == Kind::None || s.op != op || s.nth != number) return Kind::None;
    s.fired = true;
    return s.kind;
}

StreamHandle FCreate(const char* name, int32_t reserved, int32_t user, const char* base, uint32_t attributes)
{
    if (Arrive(IoOp::Create) == Kind::Fail) return TheState().status;
    return TheState().inner.Create(name, reserved, user, base, attributes);
}

int32_t FDelete(const char* name, int32_t reserved)
{
    if (Arrive(IoOp::Delete) == Kind::Fail) return TheState().status;
    return TheState().inner.Delete(name, reserved);
}

StreamHandle FOpen(const char* name, int32_t reserved, int32_t user, const char* base, uint32_t mode)
{
    if (Arrive(IoOp::Open) == Kind::Fail) return TheState().status;
    return TheState().inner.Open(name, reserved, user, base, mode);
}

int32_t FClose(StreamHandle handle)
{
    // A failing Close still closes the inner stream, so that nothing leaks.
    int32_t result = TheState().inner.Close(handle);
    if (Arrive(IoOp::Close) == Kind::Fail) return TheState().status;
    return result;
}

int32_t FWrite(StreamHandle handle, const void* buffer, uint32_t count)
{
    switch (Arrive(IoOp::Write)) {
    case Kind::Fail: return TheState().status;
    case Kind::Short: {
        int32_t result = TheState().inner.Write(handle, buffer, std::min(count, TheState().bytes));
        // An error of the inner table wins over the injected one. With bytes 1 and count 10, one
        // byte is written and the caller still gets ERR_DISK_FULL.
        return result < 0 ? result : ERR_DISK_FULL;
    }
    case Kind::None: break;
    }
    return TheState().inner.Write(handle, buffer, count);
}

int32_t FRead(StreamHandle handle, void* buffer, uint32_t count)
{
    switch (Arrive(IoOp::Read)) {
    case Kind::Fail: return TheState().status;
    case Kind::Short: return TheState().inner.Read(handle, buffer, std::min(count, TheState().bytes));
    case Kind::None: break;
    }
    return TheState().inner.Read(handle, buffer, count);
}

int32_t FSeek(StreamHandle handle, int32_t offset, int32_t origin)
{
    if (Arrive(IoOp::Seek) == Kind::Fail) return TheState().status;
    return TheState().inner.Seek(handle, offset, origin);
}

// Filled by position, so the functions must stand in the order of the IOFns members.
constexpr IOFns kTable = {IOFNS_VERSION, FCreate, FDelete, FOpen, FClose, FWrite, FRead, FSeek, {}};

void Arm(Kind kind, IoOp op, int nth, int32_t status, uint32_t bytes)
{
    State& s = TheState();
    s.kind = kind;
    s.op = op;
    s.nth = nth;
    s.status = status;
    s.bytes = bytes;
    s.fired = false;
}

} // namespace

void Install(const IOFns& inner)
{
    // Replacing the whole State drops counts and fault together. Passing Table() as inner would
    // make every slot call itself without end.
    TheState() = State{};
    TheState().inner = inner;
}

void FailCall(IoOp op, int nth, int32_t status) { Arm(Kind::Fail, op, nth, status, 0); }
// Only FWrite and FRead shorten a call, so op should be one of these.
void ShortCall(IoOp op, int nth, uint32_t bytes) { Arm(Kind::Short, op, nth, 0, bytes); }
// Arming resets the fired flag here too, so ask Fired() before disarming.
void Disarm() { Arm(Kind::None, IoOp::Create, 0, 0, 0); }
int Calls(IoOp op) { return TheState().calls[static_cast<int>(op)]; }
bool Fired() { return TheState().fired; }
const IOFns& Table() { return kTable; }

} // namespace FaultyStreams

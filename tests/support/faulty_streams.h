// A fault-injecting stream table for tests: it passes every call on to an
// inner IOFns table (the in-memory table, the default table, any other) and
// can make one chosen call misbehave:
//
//   FaultyStreams::Install(MemoryStreams::Table());    // counts reset, no fault
//   FaultyStreams::FailCall(IoOp::Write, 3, ERR_DISK_FULL);
//       the 3rd Write returns ERR_DISK_FULL without reaching the inner table
//   FaultyStreams::ShortCall(IoOp::Read, 2, 1);
//       the 2nd Read moves at most 1 byte (a Write moves them and then
//       reports ERR_DISK_FULL, as a stream does when the disk fills)
//   LumPdaSetIOFns(instance, &FaultyStreams::Table());
//   ... FaultyStreams::Calls(IoOp::Seek) counts the Seek calls made so far.
//
// Calls are numbered from 1 per operation since Install. One fault is armed at
// a time; arming another replaces it. The table's slots are plain C functions,
// so the state is process-wide: install afresh in every test.
// Sweeps: run once with no fault to learn Calls(op), then once per N in 1..Calls(op).
#pragma once

#include <cstdint>

#include "lumpda_iofns.h"

enum class IoOp { Create, Delete, Open, Close, Write, Read, Seek };
constexpr int kIoOpCount = 7;

namespace FaultyStreams {

void Install(const IOFns& inner);   // forwards to inner; clears counts and fault
void FailCall(IoOp op, int nth, int32_t status);
void ShortCall(IoOp op, int nth, uint32_t bytes);
void Disarm();                      // no fault; counts kept
int Calls(IoOp op);
bool Fired();                       // the armed fault has been applied
const IOFns& Table();

} // namespace FaultyStreams

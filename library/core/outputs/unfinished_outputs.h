// The outputs in progress that have a name in their folder (a hidden
// temporary name, where the file system cannot keep a file without one), so
// that a program stopped by a signal can remove them before it exits. Unnamed
// outputs need no entry: they vanish with the process however it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace unfinished_outputs {

// Runs `make` (which gives a file a name in the folder, or fails) and, when
// it returns true, records the name, both under one lock, so that a removal
// never misses a name that exists. The record's number, or 0 when make failed.
uint64_t Name(int folder, const std::string& name, const std::function<bool()>& make);
// Runs `finish` (which renames or removes the named file) and, when it
// returns true, drops the record, under the same lock; finish's result.
bool Finish(uint64_t record, const std::function<bool()>& finish);
// Removes every recorded name. Afterwards the lock stays taken, so that no
// output is named or finished any more: for a program that exits next.
void RemoveAllAndStop();

} // namespace unfinished_outputs

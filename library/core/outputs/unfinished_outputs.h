// The outputs in progress that have a name in their folder (a hidden
// temporary name, where the file system cannot keep a file without one, or
// for a moment before it replaces a file), so that a program stopped by a
// signal can remove them before it exits, and a program killed outright
// leaves names that a later one recognises and removes. Unnamed outputs need
// no entry: they vanish with the process however it ends.
//
// A writer holds an exclusive flock on its unfinished file from its making
// to its end; a hidden name whose file nobody holds so was left by a
// program that died.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace unfinished_outputs {

// ".scan.pda.Xq3_-k9ZpL0a.tmp": hidden, not to be guessed, and recognised
// by IsHiddenName; "" when no random bytes could be had.
std::string HiddenName(const std::string& name);
bool IsHiddenName(const std::string& name);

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

// Removes the unfinished files in the folder that a program which ended
// without its clean-up left (this user's files under hidden names that no
// writer holds), the first time the process writes into the folder.
void RemoveAbandoned(int folder);

} // namespace unfinished_outputs

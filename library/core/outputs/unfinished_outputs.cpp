#include "unfinished_outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace unfinished_outputs {

namespace {

struct Entry {
    int folder;
    std::string name;
};

struct Records {
    std::mutex lock;
    std::map<uint64_t, Entry> entries;
    uint64_t last = 0;
};

// Never destroyed: a signal may come while static objects are being destroyed.
Records& TheRecords()
{
    static Records* records = new Records;
    return *records;
}

} // namespace

uint64_t Name(int folder, const std::string& name, const std::function<bool()>& make)
{
    Records& records = TheRecords();
    std::lock_guard<std::mutex> hold(records.lock);
    if (!make()) return 0;
    records.entries.emplace(++records.last, Entry{folder, name});
    return records.last;
}

bool Finish(uint64_t record, const std::function<bool()>& finish)
{
    Records& records = TheRecords();
    std::lock_guard<std::mutex> hold(records.lock);
    bool done = finish();
    if (done) records.entries.erase(record);
    return done;
}

void RemoveAllAndStop()
{
    Records& records = TheRecords();
    records.lock.lock();
    for (const auto& [number, entry] : records.entries) unlinkat(entry.folder, entry.name.c_str(), 0);
    records.entries.clear();
}

} // namespace unfinished_outputs

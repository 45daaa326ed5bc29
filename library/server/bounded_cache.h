// Values made on demand and kept in memory within a bound of bytes, the
// least recently used going first. Threads that ask at once for a value not
// yet made wait for the one thread that makes it, so that it is made once;
// a failure to make it reaches each of them and is not kept.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace lumpda::server {

template <typename Value>
class BoundedCache {
public:
    using Held = std::shared_ptr<const Value>;
    // `bytesOf` tells what a value costs; one costing more than `largest` is
    // handed out but not kept.
    BoundedCache(size_t capacity, size_t largest, std::function<size_t(const Value&)> bytesOf)
        : capacity_(capacity), largest_(std::min(largest, capacity)), bytesOf_(std::move(bytesOf))
    {
    }

    // The value of the key: kept, being made by another thread, or made now
    // by `make` (which throws to fail).
    Held GetOrMake(const std::string& key, const std::function<Held()>& make)
    {
        std::unique_lock lock(mutex_);
        if (auto kept = index_.find(key); kept != index_.end()) {
            order_.splice(order_.begin(), order_, kept->second);
            return kept->second->value;
        }
        if (auto coming = making_.find(key); coming != making_.end()) {
            std::shared_future<Held> made = coming->second;
            lock.unlock();
            return made.get();
        }
        std::promise<Held> promise;
        making_.emplace(key, promise.get_future().share());
        lock.unlock();
        Held value;
        try {
            value = make();
        } catch (...) {
            lock.lock();
            making_.erase(key);
            promise.set_exception(std::current_exception());
            throw;
        }
        lock.lock();
        Keep(key, value);
        making_.erase(key);
        promise.set_value(value);
        return value;
    }

    // The most one kept value may cost.
    size_t largest() const { return largest_; }

    size_t bytes() const
    {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    struct Entry {
        std::string key;
        Held value;
        size_t bytes;
    };

    void Keep(const std::string& key, const Held& value)
    {
        const size_t bytes = bytesOf_(*value) + key.size();
        if (bytes > largest_) return;
        while (bytes_ + bytes > capacity_) {
            bytes_ -= order_.back().bytes;
            index_.erase(order_.back().key);
            order_.pop_back();
        }
        order_.push_front({key, value, bytes});
        index_[key] = order_.begin();
        bytes_ += bytes;
    }

    const size_t capacity_;
    const size_t largest_;
    const std::function<size_t(const Value&)> bytesOf_;
    mutable std::mutex mutex_;
    std::list<Entry> order_; // the most recently used first
    std::unordered_map<std::string, typename std::list<Entry>::iterator> index_;
    std::unordered_map<std::string, std::shared_future<Held>> making_;
    size_t bytes_ = 0;
};

} // namespace lumpda::server

#include "pdf_background_digest.h"

namespace {

// Below this many bytes the digest is taken in the caller's thread: a
// handover per piece would cost more than the hashing of small pages, and a
// PDF of a few small pages starts no thread.
constexpr uint64_t kThreadFrom = 1 << 20;

} // namespace

BackgroundDigest::~BackgroundDigest()
{
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_one();
    thread_.join();
}

BackgroundDigest::Mark BackgroundDigest::Add(std::string kept, std::span<const uint8_t> lent)
{
    Piece piece{std::move(kept), lent};
    if (piece.kept.empty() && piece.lent.empty()) return added_;
    ++added_;
    bytesAdded_ += piece.kept.size() + piece.lent.size();
    if (!thread_.joinable()) {
        digest_.Add({reinterpret_cast<const uint8_t*>(piece.kept.data()), piece.kept.size()});
        digest_.Add(piece.lent);
        hashed_ = added_; // no thread yet reads it
        if (bytesAdded_ >= kThreadFrom) thread_ = std::thread([this] { HashQueued(); });
        return added_;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(piece));
    }
    queued_.notify_one();
    return added_;
}

void BackgroundDigest::HashQueued()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        Piece piece = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        digest_.Add({reinterpret_cast<const uint8_t*>(piece.kept.data()), piece.kept.size()});
        digest_.Add(piece.lent);
        lock.lock();
        ++hashed_;
        progressed_.notify_all();
    }
}

void BackgroundDigest::AwaitThrough(Mark mark)
{
    std::unique_lock lock(mutex_);
    progressed_.wait(lock, [&] { return hashed_ >= mark; });
}

PdfDigest::Value BackgroundDigest::Current()
{
    AwaitThrough(added_);
    return digest_.Current();
}

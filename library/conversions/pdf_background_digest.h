// A running digest (PdfDigest) kept on a thread of its own once the bytes
// grow large, so that the hashing of one page overlaps the reading and
// writing of the next: a PDF's identifier is a digest of all its page bytes,
// which costs as much as reading and writing them. The bytes are added in
// order, and the digest is the same as PdfDigest's of the same bytes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "pdf_digest.h"

class BackgroundDigest {
public:
    // How far the bytes added go: once they are hashed, bytes lent up to there may change.
    using Mark = uint64_t;

    BackgroundDigest() = default;
    // Stops the thread; what it had not hashed yet is left.
    ~BackgroundDigest();
    BackgroundDigest(const BackgroundDigest&) = delete;
    BackgroundDigest& operator=(const BackgroundDigest&) = delete;

    // Adds the bytes of `kept`, which the digest keeps, then those of `lent`,
    // lent to it: they stay unchanged until AwaitThrough of the mark this
    // returns, or of a later one. One call for both hands the thread one
    // piece, with one wake-up.
    Mark Add(std::string kept, std::span<const uint8_t> lent = {});
    // Returns once every byte added up to the mark is hashed.
    void AwaitThrough(Mark mark);
    // The digest of everything added so far; more may be added after.
    PdfDigest::Value Current();

private:
    // A piece waiting for the thread: its own bytes, then lent ones.
    struct Piece {
        std::string kept;
        std::span<const uint8_t> lent;
    };

    void HashQueued();

    PdfDigest digest_;      // the thread's alone while it runs
    uint64_t bytesAdded_ = 0;
    Mark added_ = 0;        // pieces added, hashed or not
    std::mutex mutex_;      // guards what follows
    std::deque<Piece> queue_;
    Mark hashed_ = 0;       // pieces hashed
    bool stopping_ = false;
    std::condition_variable queued_;
    std::condition_variable progressed_;
    std::thread thread_;    // started once the bytes pass a threshold
};

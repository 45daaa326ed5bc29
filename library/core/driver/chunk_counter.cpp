/*
 * Walks the chunk framing as a state machine whose place survives between calls, so a length or
 * payload may be split across reads. Once the state is Done or Lost, later bytes change nothing.
 */
#include "chunk_counter.h"

#include <algorithm>

namespace {

constexpr uint8_t kEndOfData = 0x0B;
constexpr int kLengthDigits = 4;

bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

} // namespace

bool IsWrittenLayout(const std::vector<uint8_t>& head)
{
    if (head.size() < kRecordSize || head[kRecordSize - 1] != '\n' || head[0] < '0' || head[0] > '2') return false;
    return std::all_of(head.begin() + 1, head.begin() + kRecordSize - 1, IsDigit);
}

void ChunkCounter::Feed(const std::vector<uint8_t>& head, int64_t at, const uint8_t* bytes, size_t count)
{
    if (state_ == State::Waiting) {
        if (head.size() < kRecordSize) return;
        state_ = IsWrittenLayout(head) ? State::Length : State::Lost;
        // Framing starts behind the record: a first read of 100 bytes at offset 0 is scanned from
        // index 26.
        next_ = static_cast<int64_t>(kRecordSize);
    }
    if (state_ == State::Done || state_ == State::Lost) return;
    if (at > next_) {
        state_ = State::Lost; // bytes between were never seen
        return;
    }
    // Bytes before next_ were already looked at, so a re-read skips them; one wholly behind next_
    // starts at or past count and counts nothing.
    for (size_t i = static_cast<size_t>(next_ - at); i < count && state_ != State::Done && state_ != State::Lost;) {
        if (state_ == State::Payload) {
            const int64_t skip = std::min<int64_t>(left_, static_cast<int64_t>(count - i));
            i += static_cast<size_t>(skip);
            left_ -= skip;
            if (left_ == 0) state_ = State::Length;
            continue;
        }
        const uint8_t byte = bytes[i++];
        if (digits_ == 0 && byte == kEndOfData) {
            state_ = State::Done;
        } else if (!IsDigit(byte)) {
            state_ = State::Lost;
        } else {
            // left_ is 0 when a length begins, so "0012" builds 12; "0000" counts as a chunk with
            // no payload to skip.
            left_ = left_ * 10 + (byte - '0');
            if (++digits_ == kLengthDigits) {
                ++chunks_;
                digits_ = 0;
                state_ = left_ > 0 ? State::Payload : State::Length;
            }
        }
    }
    next_ = std::max(next_, at + static_cast<int64_t>(count));
}

// Reading a long run of data chunks straight into the caller's buffer: what
// the read window holds is copied there, each further piece of the stream is
// read where its payload is to go, and their length
// fields are taken out in place while the piece is still in the cache, so
// the payload is copied once, by the stream itself. Only bytes past the
// request (the end-of-data mark and what follows it, a length field begun
// at the end) are kept in the read window.
#include <algorithm>
#include <cstring>

#include "chunks.h"
#include "decimal.h"
#include "record_io.h"
#include "stream_steps.h"

namespace {

// The most one Read brings in: small enough that its bytes are still in the
// cache when its length fields are taken out.
constexpr int32_t kStraightPiece = 2 * kPdaBufferSize;

// What carries from one piece to the next.
struct ChunkRun {
    char* out;          // where the next payload byte goes
    int32_t room;       // payload bytes the caller can still take
    int32_t* carry;     // payload bytes of the current chunk not yet delivered
    char length[kPdaChunkLengthWidth];
    int32_t lengthHeld; // bytes of a length field begun at the end of a piece
    bool ended = false; // the end-of-data mark was met
};

// Takes the length fields out of the piece just read at run.out (count bytes,
// from the stream's offset at) and moves its payload up behind the payload
// before it. At the end-of-data mark the mark and the bytes after it go to
// the window, and the engine's position stands on the mark. 0 or ERR_BAD_FORMAT.
int32_t Compact(PdaInstanceRecord& instance, ChunkRun& run, int32_t at, int32_t count)
{
    const char* raw = run.out;
    const char* const end = raw + count;
    while (raw < end) {
        if (*run.carry > 0) {
            const int32_t payload = std::min(*run.carry, static_cast<int32_t>(end - raw));
            if (run.out != raw) std::memmove(run.out, raw, static_cast<size_t>(payload));
            run.out += payload;
            run.room -= payload;
            raw += payload;
            *run.carry -= payload;
            continue;
        }
        if (run.lengthHeld == 0 && *raw == kPdaEndOfData) {
            const int32_t markAt = at + static_cast<int32_t>(raw - (end - count));
            PdaKeepInWindow(instance, markAt, raw, static_cast<int32_t>(end - raw));
            instance.position = markAt;
            run.ended = true;
            return 0;
        }
        run.length[run.lengthHeld++] = *raw++;
        if (run.lengthHeld < kPdaChunkLengthWidth) continue;
        run.lengthHeld = 0;
        *run.carry = PdaParseDecimal(run.length, kPdaChunkLengthWidth);
        if (*run.carry < 0) return *run.carry;
    }
    instance.position = at + count;
    return 0;
}

// Takes what the window holds, then reads pieces while the caller's room
// holds a whole window; stops at the end-of-data mark. A length field begun
// at the end stays in the window.
int32_t ReadPieces(PdaInstanceRecord& instance, ChunkRun& run)
{
    const int32_t windowAt = instance.position;
    const int32_t held = PdaTakeFromWindow(instance, run.out, run.room);
    int32_t status = held > 0 ? Compact(instance, run, windowAt, held) : 0;
    if (status != 0) return status;
    while (!run.ended && run.room >= kPdaBufferSize) {
        const int32_t at = instance.position;
        const int32_t piece = static_cast<int32_t>(std::min<int64_t>({run.room, kStraightPiece, INT32_MAX - at}));
        if (piece == 0) return ERR_SHORT_READ; // positions end at 2^31-1
        const int32_t got = PdaReadOnce(instance, at, run.out, piece);
        if (got < 0) return got;
        if (got == 0) return ERR_SHORT_READ;
        status = Compact(instance, run, at, got);
        if (status != 0) return status;
    }
    if (run.lengthHeld > 0) {
        instance.position -= run.lengthHeld;
        PdaKeepInWindow(instance, instance.position, run.length, run.lengthHeld);
    }
    return 0;
}

bool GoesStraight(PdaInstanceRecord& instance, int32_t capacity)
{
    return capacity >= kPdaBufferSize && instance.position >= 0 && instance.ioFns.Read && PdaBufferBytes(instance);
}

} // namespace

int32_t PdaReadChunks(PdaInstanceRecord& instance, int32_t* carry, void* buffer, int32_t capacity)
{
    int32_t status = PdaFlushWrites(instance);
    if (status != 0) return status;
    if (!GoesStraight(instance, capacity)) return PdaReadChunk(instance, carry, buffer, capacity);
    ChunkRun run{static_cast<char*>(buffer), capacity, carry, {}, 0};
    status = ReadPieces(instance, run);
    if (status != 0) {
        instance.position = -1;
        return status;
    }
    // The mark came first: it is read from the window, as a mark.
    if (run.room == capacity) return PdaReadChunk(instance, carry, buffer, capacity);
    return capacity - run.room;
}

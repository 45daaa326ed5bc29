#include "chunks.h"

#include <algorithm>

#include "decimal.h"
#include "file.h"
#include "record_io.h"

namespace {

// The payload length of the next chunk, or ERR_END_OF_DATA, ERR_BAD_FORMAT or
// a read failure. The length is read as one byte and then three, so that the
// end-of-data mark is consumed alone.
int32_t ReadChunkLength(PdaInstanceRecord& instance)
{
    char length[kPdaChunkLengthWidth];
    int32_t status = PdaReadBytes(instance, length, 1);
    if (status != 0) return status;
    if (length[0] == kPdaEndOfData) return ERR_END_OF_DATA;
    status = PdaReadBytes(instance, length + 1, kPdaChunkLengthWidth - 1);
    if (status != 0) return status;
    return PdaParseDecimal(length, kPdaChunkLengthWidth);
}

} // namespace

int32_t PdaReadChunk(PdaInstanceRecord& instance, int32_t* carry, void* buffer, int32_t capacity)
{
    int32_t count = *carry;
    if (count != 0) {
        *carry = 0;
    } else {
        count = ReadChunkLength(instance);
        if (count < 0) return count;
    }
    if (count > capacity) {
        *carry = count - capacity;
        count = capacity;
    }
    int32_t status = PdaReadBytes(instance, buffer, count);
    return status != 0 ? status : count;
}

int32_t PdaWriteChunk(PdaInstanceRecord& instance, const void* bytes, int32_t count)
{
    if (count < 0) return ERR_INVALID_PARAMETER;
    int32_t payload = std::min(count, kPdaChunkPayloadMax);
    char length[kPdaChunkLengthWidth];
    PdaFormatDecimal(length, payload, kPdaChunkLengthWidth); // 2048 always fits
    int32_t status = PdaGatherBytes(instance, length, kPdaChunkLengthWidth);
    if (status != 0) return status;
    status = PdaGatherBytes(instance, bytes, payload);
    return status != 0 ? status : payload;
}

int32_t PdaWriteChunkRun(PdaInstanceRecord& instance, const void* bytes, int32_t count)
{
    // A batch of chunks for one call: the most pieces one system call takes.
    constexpr int kBatchChunks = 512;
    const auto* from = static_cast<const char*>(bytes);
    int32_t done = 0;
    while (done < count) {
        char lengths[kBatchChunks][kPdaChunkLengthWidth];
        platform::FilePiece pieces[2 * kBatchChunks];
        int used = 0;
        int32_t batch = 0; // payload bytes in this batch
        for (int chunk = 0; chunk < kBatchChunks && done + batch < count; ++chunk) {
            const int32_t payload = std::min(count - done - batch, kPdaChunkPayloadMax);
            PdaFormatDecimal(lengths[chunk], payload, kPdaChunkLengthWidth); // 2048 always fits
            pieces[used++] = {lengths[chunk], kPdaChunkLengthWidth};
            pieces[used++] = {from + done + batch, static_cast<uint32_t>(payload)};
            batch += payload;
        }
        const int32_t status = PdaWritePieces(instance, pieces, used, batch + used / 2 * kPdaChunkLengthWidth);
        if (status != 0) return status;
        done += batch;
    }
    return done;
}

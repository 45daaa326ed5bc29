// The record scan. Every record is a type byte, a digit run, fields and a
// line feed; records of the skipped type carry data chunks after them.
#include <cstring>
#include <memory>
#include <new>

#include "chunks.h"
#include "decimal.h"
#include "document.h"
#include "page_header_record.h"
#include "record_io.h"
#include "record_marks.h"

namespace {

constexpr int32_t kFieldBufferSize = 2048;
constexpr int32_t kFieldLengthWidth = 4;
constexpr char kSkipMark[2] = {'Z', 'P'}; // a field of just these bytes makes a skipped record

struct ScanBuffers {
    std::unique_ptr<char[]> prefix; // type byte, digit run, the byte that ended the run
    std::unique_ptr<char[]> field;  // field payloads and skipped data
    int32_t carry = 0;
};

// Reads one field after its mark; a "ZP" payload makes the record a skipped one.
int32_t ReadField(PdaInstanceRecord& instance, ScanBuffers& scan)
{
    char length[kFieldLengthWidth];
    int32_t status = PdaReadBytes(instance, length, kFieldLengthWidth);
    if (status != 0) return status;
    int32_t left = PdaParseDecimal(length, kFieldLengthWidth);
    if (left < 0) return left;
    if (left == sizeof kSkipMark) {
        status = PdaReadBytes(instance, scan.field.get(), left);
        if (status == 0 && std::memcmp(scan.field.get(), kSkipMark, sizeof kSkipMark) == 0)
            scan.prefix[0] = kPdaSkippedType;
        return status;
    }
    // Payloads are not used; one longer than the buffer is passed over in pieces.
    while (left > 0 && status == 0) {
        int32_t piece = left < kFieldBufferSize ? left : kFieldBufferSize;
        status = PdaReadBytes(instance, scan.field.get(), piece);
        left -= piece;
    }
    return status;
}

// Reads one record into the prefix: the number of digits in its run, or a status.
int32_t ReadRecord(PdaInstanceRecord& instance, ScanBuffers& scan)
{
    char* prefix = scan.prefix.get();
    int32_t status = PdaReadBytes(instance, prefix, 1);
    if (status != 0) return status;
    // The end of the records before any page header record: no page to read.
    if (prefix[0] == kPdaEndOfPage) return ERR_BAD_FORMAT;
    int32_t digits = 0;
    char* ender = prefix + 1;
    for (;;) {
        status = PdaReadBytes(instance, ender, 1);
        if (status != 0) return status;
        if (!PdaIsDigit(*ender)) break;
        if (digits == kPdaMaxDigitRun) return ERR_BAD_FORMAT;
        ++digits;
        ++ender;
    }
    while (*ender == kPdaFieldMark) {
        status = ReadField(instance, scan);
        if (status == 0) status = PdaReadBytes(instance, ender, 1);
        if (status != 0) return status;
    }
    if (*ender != kPdaRecordEnd) return ERR_BAD_FORMAT;
    *ender = '\0';
    return digits;
}

// Passes over the data chunks of a skipped record and its end-of-data mark.
int32_t SkipRecordData(PdaInstanceRecord& instance, ScanBuffers& scan)
{
    int32_t result;
    do {
        result = PdaReadChunk(instance, &scan.carry, scan.field.get(), kFieldBufferSize);
    } while (result >= 0);
    return result == ERR_END_OF_DATA ? 0 : result;
}

bool IsPageHeaderType(char type) { return type >= '0' && type <= '2'; }

// Reads records until the page header record: its digit count, or a status.
int32_t FindPageHeader(PdaInstanceRecord& instance, ScanBuffers& scan)
{
    for (;;) {
        instance.headerPos = instance.position;
        int32_t digits = ReadRecord(instance, scan);
        if (digits < 0) return digits;
        if (IsPageHeaderType(scan.prefix[0])) return digits;
        if (scan.prefix[0] != kPdaSkippedType) return ERR_BAD_FORMAT;
        int32_t status = SkipRecordData(instance, scan);
        if (status != 0) return status;
    }
}

int32_t FailScan(PdaInstanceRecord& instance, int32_t status)
{
    LumPdaDocClose(&instance);
    return PdaRecord(instance, status);
}

} // namespace

int32_t PdaScanDocument(PdaInstanceRecord& instance)
{
    instance.isNew = 0;
    ScanBuffers scan;
    scan.prefix.reset(new (std::nothrow) char[kPdaRecordPrefixSize]());
    scan.field.reset(new (std::nothrow) char[kFieldBufferSize]);
    if (!scan.prefix || !scan.field) return FailScan(instance, ERR_NO_MEMORY);

    int32_t digits = FindPageHeader(instance, scan);
    if (digits < 0) return FailScan(instance, digits);
    int32_t status = PdaReadPageHeader(scan.prefix.get(), digits, instance.header);
    if (status != 0) return FailScan(instance, status);

    instance.dataStart = instance.position;
    return 0;
}

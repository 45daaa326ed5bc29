#include "syscall_floor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "page_bytes.h"

namespace {
constexpr size_t kHeaderBytes = 26;
constexpr size_t kLengthDigits = 4;
constexpr size_t kLargestChunk = 2048;
constexpr uint8_t kEndOfData = 0x0B;
constexpr uint8_t kEndOfPage = 0x0C;
constexpr int kUnitsPerInch = 1200;

// The digits of value, zero-padded to width.
std::string Digits(int value, size_t width)
{
    std::string text(width, '0');
    for (size_t i = width; i-- > 0; value /= 10) text[i] = static_cast<char>('0' + value % 10);
    return text;
}

// Compression index, four placements in 1/1200 inch, a zero, the divisor and
// the fill-order digit, then the line feed.
std::string PageHeaderRecord(int compressionIndex, int width, int length, int dotsPerInch)
{
    const int divisor = kUnitsPerInch / dotsPerInch;
    return Digits(compressionIndex, 1) + Digits(0, 5) + Digits(0, 5) + Digits(width * divisor, 5) +
           Digits(length * divisor, 5) + "0" + Digits(divisor, 2) + "0\n";
}

// What page open writes before the host has described the page, and what page
// close puts in its place once the host has.
const std::string kFirstHeader = PageHeaderRecord(0, 2560, 0, 300);
const std::string kFaxHeader = PageHeaderRecord(2, kFaxWidth, kFaxLength, kFaxResolution);

bool WriteAll(int fd, const void* bytes, size_t count)
{
    return write(fd, bytes, count) == static_cast<ssize_t>(count);
}

bool ReadExactly(int fd, void* bytes, size_t count)
{
    return read(fd, bytes, count) == static_cast<ssize_t>(count);
}

bool WriteChunks(int fd, const uint8_t* data, size_t count)
{
    for (size_t done = 0; done < count;) {
        const size_t payload = std::min(kLargestChunk, count - done);
        const std::string length = Digits(static_cast<int>(payload), kLengthDigits);
        if (!WriteAll(fd, length.data(), kLengthDigits) || !WriteAll(fd, data + done, payload)) return false;
        done += payload;
    }
    return true;
}

bool WritePageFile(int fd, const uint8_t* data, size_t size, size_t hostBuffer)
{
    if (!WriteAll(fd, kFirstHeader.data(), kHeaderBytes)) return false;
    for (size_t done = 0; done < size; done += std::min(hostBuffer, size - done))
        if (!WriteChunks(fd, data + done, std::min(hostBuffer, size - done))) return false;
    const uint8_t marks[2] = {kEndOfData, kEndOfPage};
    return WriteAll(fd, marks, sizeof marks) && lseek(fd, 0, SEEK_SET) == 0 &&
           WriteAll(fd, kFaxHeader.data(), kHeaderBytes);
}

// The next chunk's payload length, or 0 at the end-of-data mark (a chunk of
// length 0 needs no payload read either). False when the file ends early.
bool ReadChunkLength(int fd, size_t* length, bool* atEnd)
{
    uint8_t digits[kLengthDigits];
    if (!ReadExactly(fd, digits, 1)) return false;
    *atEnd = digits[0] == kEndOfData;
    if (*atEnd) return true;
    if (!ReadExactly(fd, digits + 1, kLengthDigits - 1)) return false;
    *length = 0;
    for (uint8_t digit : digits) *length = *length * 10 + (digit - '0');
    return true;
}

bool ReadPageFile(int fd, uint8_t* buffer, size_t hostBuffer, std::vector<uint8_t>* copy)
{
    char header[kHeaderBytes];
    if (!ReadExactly(fd, header, kHeaderBytes) || header[kHeaderBytes - 1] != '\n') return false;
    size_t chunkLeft = 0, filled = 0;
    for (bool atEnd = false;;) {
        if (chunkLeft == 0) {
            if (!ReadChunkLength(fd, &chunkLeft, &atEnd)) return false;
            if (atEnd) break;
        }
        const size_t piece = std::min(chunkLeft, hostBuffer - filled);
        if (!ReadExactly(fd, buffer + filled, piece)) return false;
        chunkLeft -= piece;
        filled += piece;
        if (filled == hostBuffer) {
            if (copy) copy->insert(copy->end(), buffer, buffer + filled);
            filled = 0;
        }
    }
    if (copy) copy->insert(copy->end(), buffer, buffer + filled);
    return true;
}

// Runs the transfer on the open file, closes it and reports one result.
int Finish(int fd, bool transferred)
{
    const int savedErrno = transferred ? 0 : (errno ? errno : EPROTO);
    const bool closed = close(fd) == 0;
    if (!transferred) errno = savedErrno;
    return transferred && closed ? 0 : -1;
}
} // namespace

int FloorWritePage(const char* path, const uint8_t* data, size_t size, size_t hostBuffer)
{
    const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return -1;
    errno = 0;
    return Finish(fd, WritePageFile(fd, data, size, hostBuffer));
}

int FloorReadPage(const char* path, uint8_t* buffer, size_t hostBuffer, std::vector<uint8_t>* copy)
{
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return -1;
    errno = 0;
    return Finish(fd, ReadPageFile(fd, buffer, hostBuffer, copy));
}

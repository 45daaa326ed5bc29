#include "stream_table_floor.h"

#include "floor_layout.h"
#include "lumpda.h"
#include "pda_host.h"

namespace {
// What the driver passes to Open under the default open mode: read and write
// access (the file is reopened for writing only at a first write), shared.
constexpr uint32_t kReadMode = IO_OPEN_READWRITE | IO_SHARE_ALL;

struct StreamPort {
    const IOFns& table;
    StreamHandle handle;
    int32_t status = 0;

    bool Write(const void* bytes, size_t count)
    {
        status = table.Write(handle, bytes, static_cast<uint32_t>(count));
        return status == 0;
    }
    bool Read(void* bytes, size_t count)
    {
        const int32_t got = table.Read(handle, bytes, static_cast<uint32_t>(count));
        if (got < 0) status = got;
        return got == static_cast<int32_t>(count);
    }
    bool Seek(int64_t offset, floor_layout::From from)
    {
        const int32_t reached = table.Seek(handle, static_cast<int32_t>(offset),
                                           from == floor_layout::From::end ? IO_SEEK_END : IO_SEEK_SET);
        if (reached < 0) status = reached;
        return reached >= 0;
    }
    // The transfer's status, else the close's; a short read without a status is a short read.
    int32_t Finish(bool transferred)
    {
        const int32_t closed = table.Close(handle);
        if (!transferred) return status != 0 ? status : ERR_SHORT_READ;
        return closed;
    }
};

const IOFns& Table()
{
    static const IOFns table = PdaHost::DefaultTable();
    return table;
}
} // namespace

int32_t StreamTableWritePage(const char* name, const uint8_t* data, size_t size, size_t hostBuffer)
{
    if (!Table().Create) return ERR_NOT_SUPPORTED;
    StreamPort port{Table(), Table().Create(name, 0, PDA_STREAM_USER_LUMV, nullptr, 0)};
    if (port.handle < 0) return port.handle;
    return port.Finish(floor_layout::WritePageFile(port, data, size, hostBuffer));
}

int32_t StreamTableReadPage(const char* name, uint8_t* buffer, size_t hostBuffer, std::vector<uint8_t>* copy)
{
    if (!Table().Open) return ERR_NOT_SUPPORTED;
    StreamPort port{Table(), Table().Open(name, 0, PDA_STREAM_USER_LUMV, nullptr, kReadMode)};
    if (port.handle < 0) return port.handle;
    return port.Finish(floor_layout::ReadPageFile(port, buffer, hostBuffer, copy));
}

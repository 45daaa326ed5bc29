// One driver instance with its document, freed (pages, stream and all) when
// the object goes: the host side of LumPdaNew ... LumPdaFree, with every
// stream of the instance watched by the library's own table.
#pragma once

#include <cstdint>
#include <string>

#include "lumpda.h"
#include "watched_streams.h"

// Open modes for TAG_OPEN_MODE.
constexpr int32_t kOpenForReading = IO_OPEN_READ; // never creates a file
constexpr int32_t kCreateForWriting = PDA_OPEN_NEVER_EXISTING | PDA_OPEN_CREATE | IO_OPEN_READWRITE;

class DriverInstance {
public:
    DriverInstance() = default;
    ~DriverInstance();
    DriverInstance(const DriverInstance&) = delete;
    DriverInstance& operator=(const DriverInstance&) = delete;

    // Makes the instance, names the document and opens it with the open mode,
    // its streams watched by `watch`, which must outlive the instance. Throws
    // lumpda::Error naming `shownName`, with the system's reason for a local file.
    void Open(const std::string& name, const std::string& shownName, int32_t openMode, StreamWatch& watch);
    // Open, but a refusal of the document open itself comes back as the
    // driver's status (0 when it opened) instead of an Error.
    int32_t TryOpen(const std::string& name, const std::string& shownName, int32_t openMode, StreamWatch& watch);
    // Closes the document and frees the instance; the driver's status of the close.
    int32_t Free();

    PdaInstance get() const { return instance_; }
    // The instance's last recorded failure (LumPdaError).
    int32_t LastStatus() const;

private:
    PdaInstance instance_ = nullptr;
};

// Sets and reads whole-number tags of a list; the tag library's status.
int32_t SetLongTag(TagList list, int32_t number, int32_t value);
int32_t GetLongTag(TagList list, int32_t number, int32_t* value);

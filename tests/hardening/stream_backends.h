// The kinds of stream a hardening test can run its documents through, each
// with what the test needs to see of it: the table to use, a document name,
// the document's bytes as stored, and how many of its streams are open.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "lumpda_iofns.h"
#include "round_trip.h"

enum class BackendKind {
    Memory,    // the tests' in-memory table
    LocalFile, // the default table on a file in a temporary folder
    MemModule, // the default table on a mem:// name, served by the memory stream module
};

class StreamBackend {
public:
    virtual ~StreamBackend() = default;
    virtual const IOFns& Table() const = 0;
    // The name of a stream called `leaf` of this kind.
    virtual std::string NameOf(const std::string& leaf) const = 0;
    std::string DocumentName() const { return NameOf("sweep.pda"); }
    virtual Bytes DocumentBytes() const = 0;
    // Streams open now that were not open when the backend was made, as far
    // as the kind lets them be counted (the module's are not).
    virtual int OpenStreams() const = 0;
    // Removes the document and forgets every stream.
    virtual void Reset() = 0;
};

std::unique_ptr<StreamBackend> MakeBackend(BackendKind kind);
std::vector<BackendKind> AvailableBackends();
// The kinds that the default stream table serves.
std::vector<BackendKind> DefaultTableBackends();
const char* BackendName(BackendKind kind);
inline void PrintTo(BackendKind kind, std::ostream* out) { *out << BackendName(kind); }

// Entries of /proc/self/fd: the file descriptors open in this process.
int OpenDescriptorCount();


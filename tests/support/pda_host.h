// Driving liblumpda as a host does, for tests: an instance on a chosen stream
// table and document name, page attributes through the page's tags, and
// whole-page reads and writes. Link the test with lumpda (or lumpda_internal).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lumpda.h"

namespace PdaHost {

using Bytes = std::vector<uint8_t>;

// The default stream table, as a new instance holds it (all slots null when
// no instance can be made).
IOFns DefaultTable();

// An instance from LumPdaNew, freed at the end of the scope.
class Instance {
public:
    Instance(const IOFns& table, const std::string& name);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    PdaInstance get() const { return instance_; }
    int32_t Open() const { return LumPdaDocOpen(instance_); }
    void SetLong(int32_t tag, int32_t value) const; // a document tag, added if missing

private:
    PdaInstance instance_ = nullptr;
};

// Page attributes as the host sets them on a page opened for writing.
struct Attributes {
    int32_t width = 2560, length = 0, xPosition = 0, yPosition = 0;
    int32_t compression = 1, fillOrder = 1;
    uint32_t xResolution = 300, yResolution = 300; // over 1
};

int32_t PageLong(PdaPage page, int32_t tag);          // TagGetLong of a page tag
void SetPageLong(PdaPage page, int32_t tag, int32_t value);
void SetPageRational(PdaPage page, int32_t tag, uint32_t numerator, uint32_t denominator);
uint32_t PageRationalNumerator(PdaPage page, int32_t tag);
void SetAttributes(PdaPage page, const Attributes& attributes);
Attributes GetAttributes(PdaPage page);

// Reads the page to its end in reads of bufferSize; *status receives the
// first failure (LumPdaError) or 0.
Bytes ReadToEnd(PdaInstance instance, PdaPage page, int32_t bufferSize, int32_t* status);

// Writes a whole document: open (with the open mode given, else the
// instance's default), page 1 for writing, attributes, the data in writes of
// the given sizes (all of it at once when empty), close. Returns the first
// failing status or 0.
int32_t WriteDocument(const IOFns& table, const std::string& name, const Attributes& attributes,
                      const Bytes& data, const std::vector<size_t>& writeSizes = {},
                      std::optional<int32_t> openMode = std::nullopt);

// Opens a document for reading and reads its page whole, in reads of 1000
// bytes: the attributes and data. Returns the first failing status (the end
// of the data is none) or 0, the page and document closed either way.
int32_t ReadDocument(const IOFns& table, const std::string& name, Attributes* attributes, Bytes* data);

} // namespace PdaHost

// What the local stream tests share: a temporary folder, the default table,
// and plain file helpers that do not go through the streams.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "default_stream_table.h"
#include "lumpda_iofns.h"
#include "lumpda_status.h"
#include "temp_dir.h"

class LocalStreams : public ::testing::Test {
public: // the case tables call the helpers too
    const IOFns& io = DefaultStreamTable();
    TempDir dir;

    std::string Path(const std::string& name) const { return dir.File(name); }
    // A file with these bytes, written directly.
    std::string MakeFile(const std::string& name, const std::string& bytes) const;
    // A file with these bytes and no write bits: the read-only attribute.
    std::string MakeReadonlyFile(const std::string& name, const std::string& bytes) const;

    StreamHandle Open(const std::string& path, uint32_t mode) const
    {
        return io.Open(path.c_str(), 0, 0, nullptr, mode);
    }
    StreamHandle Create(const std::string& path, uint32_t attributes = 0) const
    {
        return io.Create(path.c_str(), 0, 0, nullptr, attributes);
    }
    int32_t Write(StreamHandle handle, const std::string& bytes) const
    {
        return io.Write(handle, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    // Reads up to count bytes; the status as text when the read fails.
    std::string Read(StreamHandle handle, uint32_t count) const;
};

// A case's label as its test name.
struct CaseLabel {
    template <class Info> std::string operator()(const Info& info) const { return info.param.label; }
};

// The whole content of a file, read directly.
std::string FileContent(const std::string& path);
bool FileExists(const std::string& path);

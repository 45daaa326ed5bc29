// A stream table over a descriptor the host already holds, so that the
// driver reads or writes a document through it and never opens a file by
// name: an output made by OutputFile, standard input gathered in memory.
//
//   DescriptorStreams::Binding bound(fd); // this thread's next Create or Open gives fd
//   LumPdaSetIOFns(instance, &DescriptorStreams::Table());
//   ... LumPdaDocOpen(instance) ...
//
// Create and Open ignore the name and give a handle for the bound
// descriptor; Close leaves the descriptor open for its owner, who closes it
// and checks that; Delete changes nothing (the owner drops what it made).
#pragma once

#include "lumpda_iofns.h"

namespace DescriptorStreams {

// Binds a descriptor to the calling thread's next opens, until it goes.
class Binding {
public:
    explicit Binding(int fd);
    ~Binding();
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

private:
    int previous_;
};

const IOFns& Table();

} // namespace DescriptorStreams

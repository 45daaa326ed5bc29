// WritePdf where libqpdf's headers cannot be compiled: clang 14 with
// libstdc++ 12 in C++20 stops in qpdf's JSON.hh (a std::vector of JSON
// inside JSON, whose constexpr destructor clang instantiates before the
// class is complete). The fuzz flavour is built with clang and runs only the
// fuzzers, which make no PDF.
#include "pdf_writer.h"

#include "lumpda_status.h"

void WritePdf(std::span<const lumpda::PageAttributes>, const PdfDataSource&, const PdfDocumentInfo&, int,
              const std::string& outputName)
{
    throw lumpda::Error(ERR_NOT_SUPPORTED, outputName, "cannot make the PDF",
                        "this build has no PDF writer: libqpdf's headers do not compile with clang 14");
}

// Reading and writing the one page of a PDA document through the driver.
#pragma once

#include <string>

#include "lumpda_iofns.h"
#include "page_image.h"
#include "pda_failure.h"

// Reads the page's attributes and every data byte up to its end-of-data mark.
// Names may be local paths, file://, mem:// or URLs, as the driver takes
// them, or "-" for standard input.
PdaFailure ReadPdaPage(const std::string& name, PageImage& page);
// The same through a stream table of the caller's (null: the driver's own).
PdaFailure ReadPdaPage(const std::string& name, PageImage& page, const IOFns* streams);

// Writes a new document holding the page through the descriptor, from its
// current offset (an OutputFile's descriptor); the caller makes sure the
// attributes fit a page header record. Every status up to the document's
// close counts.
PdaFailure WritePdaPage(int fd, const PageImage& page);
// The same for the named document, through a stream table of the caller's
// (null: the driver's own, which replaces an existing file of that name).
PdaFailure WritePdaPage(const std::string& name, const PageImage& page, const IOFns* streams);

// Reading and writing the one page of a PDA document through the driver.
#pragma once

#include <string>

#include "page_image.h"
#include "pda_failure.h"

// Reads the page's attributes and every data byte up to its end-of-data mark.
// Names may be local paths, file://, mem:// or URLs, as the driver takes them.
PdaFailure ReadPdaPage(const std::string& name, PageImage& page);

// Writes a new document holding the page (an existing file of that name is
// replaced); the caller makes sure the attributes fit a page header record.
PdaFailure WritePdaPage(const std::string& name, const PageImage& page);

// The stream table that every new instance starts with.
#pragma once

#include "lumpda_iofns.h"

// Version 3, the seven default operations, five empty slots.
const IOFns& DefaultStreamTable();

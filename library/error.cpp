/*
 * Builds one message for what() while keeping its parts for callers to read separately.
 */
#include <utility>

#include "driver_table.h"
#include "lumpda.hpp"

namespace lumpda {

namespace {

// "a.pda", "cannot open it" and "no access" give "a.pda: cannot open it: STATUS (no access)",
// STATUS being the status name.
std::string MessageOf(int32_t status, const std::string& document, const std::string& problem,
                      const std::string& reason)
{
    std::string text = document.empty() ? "" : document + ": ";
    text += problem + ": " + StatusName(status);
    return reason.empty() ? text : text + " (" + reason + ")";
}

} // namespace

// The base class is initialised first, so MessageOf reads the strings before they are moved from.
Error::Error(int32_t status, std::string document, std::string problem, std::string reason, int errorNumber)
    : std::runtime_error(MessageOf(status, document, problem, reason)), status_(status),
      document_(std::move(document)), problem_(std::move(problem)), reason_(std::move(reason)),
      errorNumber_(errorNumber)
{
}

std::string Error::statusName() const { return StatusName(status_); }

std::string StatusName(int32_t status) { return StatusText(status); }

} // namespace lumpda

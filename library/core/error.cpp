#include <utility>

#include "driver_table.h"
#include "lumpda.hpp"

namespace lumpda {

namespace {

// "PROBLEM (STATUS: REASON)" when the system gave the reason with an error
// number, "PROBLEM (REASON; STATUS)" when the library found it, "PROBLEM
// (STATUS)" without one: the status name stays for scripts.
std::string DescriptionOf(int32_t status, const std::string& problem, const std::string& reason, int errorNumber)
{
    const std::string name = StatusName(status);
    if (reason.empty()) return problem + " (" + name + ")";
    if (errorNumber != 0) return problem + " (" + name + ": " + reason + ")";
    return problem + " (" + reason + "; " + name + ")";
}

std::string MessageOf(const std::string& document, const std::string& description)
{
    return document.empty() ? description : document + ": " + description;
}

} // namespace

Error::Error(int32_t status, std::string document, std::string problem, std::string reason, int errorNumber)
    : std::runtime_error(MessageOf(document, DescriptionOf(status, problem, reason, errorNumber))), status_(status),
      document_(std::move(document)), problem_(std::move(problem)), reason_(std::move(reason)),
      errorNumber_(errorNumber)
{
}

std::string Error::statusName() const { return StatusName(status_); }

std::string Error::description() const { return DescriptionOf(status_, problem_, reason_, errorNumber_); }

std::string StatusName(int32_t status) { return StatusText(status); }

} // namespace lumpda

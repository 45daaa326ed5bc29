// The answer to a request the server does not serve: a status and a line
// saying why, never more (no stack, no path of the disk).
#pragma once

#include <httplib.h>

#include <string>

namespace lumpda::server {

constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
constexpr int kServerError = 500;

inline void Refuse(httplib::Response& response, int status, const std::string& why)
{
    response.status = status;
    response.set_content(why + "\n", "text/plain; charset=utf-8");
}

} // namespace lumpda::server

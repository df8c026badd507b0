#pragma once

#include <array>

// The HTTP statuses with which a site turns a lookup away for now instead of answering it: no
// page, to be asked again later. The run asks with them, and the help names them from here.
inline constexpr std::array kRefusalStatuses = {
    408, // request timeout
    425, // too early
    429, // too many requests
    500, // internal server error
    502, // bad gateway
    503, // service unavailable
    504, // gateway timeout
};

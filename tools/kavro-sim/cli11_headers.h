// CLI11 (header-only, Debian's libcli11-dev). GCC's flow-based null check misfires inside the
// standard library as CLI11 inlines it; it is silenced for this header only.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#endif
#include <CLI/CLI.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

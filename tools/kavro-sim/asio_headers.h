// The parts of standalone Asio (header-only, Debian's libasio-dev) the simulator uses.
// GCC's flow-based null check misfires inside Asio's own scheduler once it is inlined, and
// GCC 12 warns under ThreadSanitizer about the memory fences Asio puts around a handler's
// completion (the handler queues are locked anyway, which TSan does see). Both are silenced
// for these headers only and stay on for the simulator's code.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#if __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wtsan"
#endif
#endif
#include <asio/dispatch.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

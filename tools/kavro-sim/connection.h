// One KAVRO connection: read one request, answer it (or misbehave as a fault says), close.
// Every step runs on the event loop of the thread that accepted the socket; limits are timers.
// A request that is there in whole when the connection is taken is read, answered and closed
// at once, without the socket ever joining the loop's wait set; only a connection that has to
// wait (for its request, its reply to be taken, a fault's pause) is handed to the loop.
#pragma once

#include <cstdint>
#include <string>

#include "tools/kavro-sim/asio_headers.h"
#include "tools/kavro-sim/first_byte_watch.h"
#include "tools/kavro-sim/server.h"

namespace kavro::sim {

// Serves a connection accepted non-blocking (fd, which it owns from here on) on the event loop
// of the thread that accepted it (loop: its index); watch is that loop's first-byte watch. The
// connection asks the admission table for its place first (in the loop's shard); refused is
// logged through refusedLog.
void ServeConnection(asio::io_context& context, int fd, const std::string& peer, uint32_t peerIp,
                     size_t loop, const ServeContext& ctx, LogLimiter* refusedLog,
                     FirstByteWatch* watch);

}  // namespace kavro::sim

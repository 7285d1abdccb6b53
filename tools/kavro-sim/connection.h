// One KAVRO connection: read one request, answer it (or misbehave as a fault says), close.
// Every step is asynchronous on the event loop that owns the socket; limits are timers.
#pragma once

#include <cstdint>
#include <string>

#include "tools/kavro-sim/asio_headers.h"
#include "tools/kavro-sim/first_byte_watch.h"
#include "tools/kavro-sim/server.h"

namespace kavro::sim {

// Serves an accepted connection on the loop its socket belongs to; watch is that loop's
// first-byte watch. The connection asks the admission table for its place first; refused is
// logged through refusedLog.
void ServeConnection(asio::ip::tcp::socket socket, const std::string& peer, uint32_t peerIp,
                     const ServeContext& ctx, LogLimiter* refusedLog, FirstByteWatch* watch);

}  // namespace kavro::sim

// One KAVRO connection: read one request, answer it (or misbehave as a fault says), close.
#pragma once

#include <string>

#include "tools/kavro-sim/server.h"

namespace kavro::sim {

// Serves the connection fd (closed on return). Never blocks past the configured limits.
void ServeConnection(int fd, const std::string& peer, const ServeContext& ctx);

// Helpers shared with the control port.
// Waits up to ms for fd to become readable; false on time-out or when stopFd fires first
// (*stopped then says so).
bool WaitReadable(int fd, int stopFd, int ms, bool* stopped);
bool SendAll(int fd, const char* data, size_t length);

}  // namespace kavro::sim

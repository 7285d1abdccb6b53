// The control port: a line-based text interface on loopback for tests and operators.
//
// Each command is one line; the answer is zero or more data lines followed by one line that
// begins with "ok" or "error". Commands: help, ping, fault CODE MODE [ARG], clear [CODE],
// faults, journal [N], journal clear, sessions, kick USER, quit (see README.md).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/kavro-sim/asio_headers.h"
#include "tools/kavro-sim/server.h"

namespace kavro::sim {

// Runs one command line; *quit is set by "quit".
std::vector<std::string> ExecuteControl(const std::string& line, const ServeContext& ctx,
                                        bool* quit);

// Control connections open at once; a further one is closed at once.
constexpr int kMaxControlSessions = 16;

// Serves a control connection until the client closes it, sends "quit" or the server stops.
// Runs on the loop the socket belongs to; *active counts the sessions open (that loop's).
void ServeControl(asio::ip::tcp::socket socket, const std::string& peer, const ServeContext& ctx,
                  std::function<void()> requestStop, int* active);

}  // namespace kavro::sim

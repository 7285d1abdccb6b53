// The loopback ports of the tests' servers.
#pragma once

namespace kavro::testsupport {

// A port on 127.0.0.1 that was free a moment ago (for servers that cannot pick their own, and
// for a peer that must not answer).
int UnusedLoopbackPort();

// A blocking TCP connection to 127.0.0.1:port (close-on-exec); -1 when it cannot be made.
int ConnectLoopback(int port);

}  // namespace kavro::testsupport

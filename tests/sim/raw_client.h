// A bare TCP client for sending the simulator what no console would send.
#pragma once

#include <string>
#include <vector>

namespace kavro::simtest {

struct RawResult {
    bool connected = false;
    bool closedByServer = false;  // the server ended the connection within the wait
    std::string received;
};

// A blocking TCP connection to 127.0.0.1:port; -1 when it cannot be made.
int ConnectClient(int port);

// Connects to 127.0.0.1:port, sends the parts with pauseMs between them, then reads until
// the server closes or waitMs pass. The client never half-closes, like the console.
RawResult RawExchange(int port, const std::vector<std::string>& parts, int pauseMs = 0,
                      int waitMs = 5000);

// The plain text of a reply encrypted with the test key ("" when it does not decrypt).
std::string DecryptReply(const std::string& hex);
// "CODE&" and the uppercase hexadecimal of plain under key (the test key by default).
std::string Wire(const std::string& code, const std::string& plain, const std::string& key = "");

}  // namespace kavro::simtest

// What every recording test shares: the application log in a temporary folder (so a test can
// read the lines an upload wrote) and short SFTP time limits.
#pragma once

#include <string>

#include "tests/recording/ssh_servers.h"

namespace kavro::sshtest {

class CLogCapture {
  public:
    CLogCapture();
    ~CLogCapture();
    // Everything logged since construction or the last Mark().
    std::string Since() const;
    void Mark();
    const std::string& Folder() const { return m_folder.Path(); }

  private:
    CTempFolder m_folder{"kavro-rec-log"};
    size_t m_nMark = 0;
};

// Time limits short enough that a fault case fails quickly (restored by Reset()).
void UseShortSftpLimits(int sessionMs = 2000);

// Installs the embedded server's account and pins its fingerprint; points the port at it.
void UseEmbeddedServer(const CEmbeddedSftpServer& server);

}  // namespace kavro::sshtest

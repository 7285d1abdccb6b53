#include "tests/recording/recording_test_env.h"

#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "recording/sftp_account.h"

namespace kavro::sshtest {

CLogCapture::CLogCapture() {
    g_strLogDir.Set(m_folder.Path());
    g_strPhoneNumber.Set("01000000000");
}

CLogCapture::~CLogCapture() {
    g_strLogDir.Set("");
}

std::string CLogCapture::Since() const {
    const std::string text = ReadFile(CurrentLogFilePath());
    return m_nMark <= text.size() ? text.substr(m_nMark) : text;
}

void CLogCapture::Mark() {
    m_nMark = ReadFile(CurrentLogFilePath()).size();
}

void UseShortSftpLimits(int sessionMs) {
    TimeLimits().nSftpConnectSeconds = 2;
    TimeLimits().nSftpSessionMs = sessionMs;
}

void UseEmbeddedServer(const CEmbeddedSftpServer& server) {
    CSftpAccount account;
    account.strUser = server.User();
    account.strPassword = server.Password();
    account.strHostFingerprint = server.Fingerprint();
    SetSftpAccount(account);
    g_nFTPServerPort = static_cast<uint16_t>(server.Port());
}

}  // namespace kavro::sshtest

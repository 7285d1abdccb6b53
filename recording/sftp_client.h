// Upload of one local file to the call centre's SFTP service (recordings, their metadata files,
// error logs and application logs).
//
// Each upload is self-contained: its own TCP and SSH connection, the host key checked against
// the configured fingerprint before any credential is sent, the file streamed, the remote size
// optionally verified, everything released again. No reuse, no resume, no retry: retries are the
// callers' business. The account comes from sftp_account.h, the port from g_nFTPServerPort.
//
// Uploads run on worker threads; several may run at once, each over its own connection (the
// library set-up is once per process, see ssh_library.h). Each blocking step is bounded by the
// SFTP limits of TimeLimits().
#pragma once

#include <cstdint>
#include <string>

class SFTPClient {
  public:
    // The size-mismatch code written to the caller's error code.
    static constexpr int32_t kSizeMismatch = 999;

    SFTPClient() = default;
    virtual ~SFTPClient() = default;

    // Sends localPath to remotePath on host (dotted IPv4 text, no name resolution); an existing
    // remote file is replaced. When expectedSize >= 1 the remote size must equal it afterwards;
    // a mismatch sets errorCode to 999. errorCode is left unchanged otherwise. True when the file
    // was written completely (and its size matched when asked).
    virtual bool SFTPUploadData(const std::string& host, const std::string& localPath,
                                const std::string& remotePath, int64_t expectedSize,
                                int32_t& errorCode);

    // The same for a file the caller has opened (the sweep opens each recording itself, see
    // recording_file.h): read from localFd's current offset, which stays open; localName
    // stands for the file in the log lines.
    virtual bool SFTPUploadFile(const std::string& host, int localFd, const std::string& localName,
                                const std::string& remotePath, int64_t expectedSize,
                                int32_t& errorCode);
};

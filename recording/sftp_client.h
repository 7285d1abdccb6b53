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

    // What an upload does with a file that is already at the remote path.
    enum class EExisting {
        kReplace,  // truncated and written again
        // Kept, and the upload reported a success without writing, when it already holds the
        // local file whole: the same size (the test every upload passes at its end) and, for a
        // file of at most kCompareBytes, the same bytes. Anything else there is replaced. A
        // retry of a call whose files reached the server before the phone could note it (a
        // crash, a kill) must not destroy them by truncating them and then failing.
        kKeepWhole,
    };
    // Up to this size a remote file is read back and compared byte for byte before it is kept.
    static constexpr int64_t kCompareBytes = 64 * 1024;

    SFTPClient() = default;
    virtual ~SFTPClient() = default;

    // Sends localPath to remotePath on host (dotted IPv4 text, no name resolution); an existing
    // remote file is replaced. When expectedSize >= 1 the remote size must equal it afterwards;
    // a mismatch sets errorCode to 999. errorCode is left unchanged otherwise. True when the file
    // was written completely (and its size matched when asked), or, with kKeepWhole, when the
    // server already held it whole. With kKeepWhole a remote size that cannot be read (other
    // than a file that is not there) fails the upload without writing anything.
    virtual bool SFTPUploadData(const std::string& host, const std::string& localPath,
                                const std::string& remotePath, int64_t expectedSize,
                                int32_t& errorCode, EExisting existing = EExisting::kReplace);

    // The same for a file the caller has opened (the sweep opens each recording itself, see
    // recording_file.h): read from localFd's current offset, which stays open; localName
    // stands for the file in the log lines.
    virtual bool SFTPUploadFile(const std::string& host, int localFd, const std::string& localName,
                                const std::string& remotePath, int64_t expectedSize,
                                int32_t& errorCode, EExisting existing = EExisting::kReplace);
};

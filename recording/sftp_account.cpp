/*
 * Turns the sftp_* entries of a parsed secrets file into one process-wide account that uploads
 * fetch by copy. An account is read and checked completely in a local object and swapped in under
 * the mutex only when it is valid, so a reader sees either the old account or the new one, never a
 * mixture.
 */
#include "recording/sftp_account.h"

#include <mutex>

#include "foundation/config_file.h"
#include "recording/host_fingerprint.h"

namespace {

std::mutex g_accountMutex;
CSftpAccount g_account;  // guarded by g_accountMutex; written at start-up, read by uploaders

// Accepts a null error, and returns false so that a failed check can report and leave in one
// statement.
bool Fail(std::string* error, const std::string& text) {
    if (error) {
        *error = text;
    }
    return false;
}

}  // namespace

bool ReadSftpAccount(const CConfigFile& secrets, const std::string& source, CSftpAccount* account,
                     std::string* error) {
    CSftpAccount a;
    a.strUser = secrets.Get("sftp_user");
    a.strPassword = secrets.Get("sftp_password");
    a.strHostFingerprint = secrets.Get("sftp_host_fingerprint");
    a.strPrivateKeyPath = secrets.Get("sftp_private_key");
    if (a.strUser.empty()) {
        return Fail(error, source + ": sftp_user is missing");
    }
    // A missing fingerprint passes here, because the upload itself refuses to go on without one;
    // only a malformed one is rejected.
    if (!a.strHostFingerprint.empty() && !IsSha256Fingerprint(a.strHostFingerprint)) {
        return Fail(error, source +
                               ": sftp_host_fingerprint must be SHA256: followed by 43 base64 "
                               "characters, as ssh-keygen -lf prints it");
    }
    if (!a.strPrivateKeyPath.empty()) {
        std::string keyError;
        // The privacy check comes first, so a key file that fails it is not read.
        if (!CheckPrivateFile(a.strPrivateKeyPath, &keyError) ||
            !ReadWholeFile(a.strPrivateKeyPath, &a.strPrivateKey, &keyError)) {
            return Fail(error, source + ": sftp_private_key: " + keyError);
        }
    }
    // Tests the key's text, not its path: an empty key file does not count as a key.
    if (a.strPassword.empty() && a.strPrivateKey.empty()) {
        return Fail(error, source + ": sftp_password or sftp_private_key is needed");
    }
    *account = std::move(a);
    return true;
}

bool InstallSftpAccount(const CConfigFile& secrets, const std::string& source, std::string* error) {
    bool any = false;
    // Looks for the prefix at position 0 only. One such key, even an unrecognised one, makes this
    // an account to be checked in full instead of a reason to clear.
    for (const auto& [key, value] : secrets.Values()) {
        any = any || key.rfind("sftp_", 0) == 0;
    }
    if (!any) {
        ClearSftpAccount();
        return true;
    }
    CSftpAccount account;
    if (!ReadSftpAccount(secrets, source, &account, error)) {
        return false;
    }
    SetSftpAccount(std::move(account));
    return true;
}

bool InstallSftpAccountFromFile(const std::string& path, std::string* error) {
    CConfigFile secrets;
    if (!secrets.LoadSecrets(path, error)) {
        return false;
    }
    return InstallSftpAccount(secrets, path, error);
}

void SetSftpAccount(CSftpAccount account) {
    std::lock_guard<std::mutex> lock(g_accountMutex);
    g_account = std::move(account);
}

void ClearSftpAccount() {
    SetSftpAccount(CSftpAccount());
}

// The copy is made under the lock, so an upload keeps the same credentials to its end even if
// another account is installed meanwhile.
CSftpAccount GetSftpAccount() {
    std::lock_guard<std::mutex> lock(g_accountMutex);
    return g_account;
}

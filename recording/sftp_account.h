// The account of the recording upload server and the host key it must present.
//
// They come from the secrets file (foundation/config_file.h, private to its owner), never from
// code, the login reply or logs:
//   sftp_user              account name
//   sftp_password          its password (may be empty when a private key is named)
//   sftp_host_fingerprint  the server's host key, "SHA256:..." as OpenSSH prints it
//   sftp_private_key       optional: path of a private key file (unencrypted, owner-only) for
//                          servers that accept keys only; tried before the password
// The account is held in process memory only; no function here logs or prints a secret.
#pragma once

#include <string>

class CConfigFile;

struct CSftpAccount {
    std::string strUser;
    std::string strPassword;
    std::string strHostFingerprint;
    std::string strPrivateKey;      // the key file's text, empty without a key
    std::string strPrivateKeyPath;  // where it was read from (may be named in messages)
};

// Reads the sftp_* keys of parsed secrets (source names the file in messages) and installs the
// account for every later upload. Secrets without any sftp_* key clear the account (uploads then
// fail closed) and succeed. Returns false, leaving the installed account unchanged, when
// sftp_user is missing beside other sftp_* keys, when neither a password nor a key is given,
// when the fingerprint is not in the "SHA256:..." form, or when the key file cannot be read or
// is not private to its owner.
bool InstallSftpAccount(const CConfigFile& secrets, const std::string& source, std::string* error);

// Loads the secrets file at path (owner-only rule) and installs its account as above.
bool InstallSftpAccountFromFile(const std::string& path, std::string* error);

// Builds an account from parsed secrets without installing it (kavroctl sftp-check).
bool ReadSftpAccount(const CConfigFile& secrets, const std::string& source, CSftpAccount* account,
                     std::string* error);

// Installs or clears the account directly (tests, tools).
void SetSftpAccount(CSftpAccount account);
void ClearSftpAccount();

// A copy of the installed account (empty fields when none is installed).
CSftpAccount GetSftpAccount();

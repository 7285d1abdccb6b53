// The process-wide server environment: KAVRO server address, port and the one cipher.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "protocol/aes_encrypt.h"

class CServerEnv {
  public:
    static constexpr int kDefaultPort = 7108;
    static constexpr size_t kMaxAddressLength = 20;

    CServerEnv() = default;
    ~CServerEnv() = default;
    CServerEnv(const CServerEnv&) = delete;
    CServerEnv& operator=(const CServerEnv&) = delete;

    // Dotted IPv4 address; written on the UI thread (start-up, options), read by workers.
    void SetAddress(const std::string& address);
    std::string GetAddress() const;

    // The KAVRO port is 7108; the desktop runner and tests may point it elsewhere.
    void SetPort(int port) { m_nPort = port; }
    int GetPort() const { return m_nPort; }

    // Keys the cipher with the shared protocol key: exactly 16 printable ASCII characters.
    // Returns false with a message when the key is unusable; the key itself is never echoed.
    bool SetProtocolKey(const std::string& key, std::string* error);

    CAESEncrypt& Cipher() { return m_Cipher; }

  private:
    mutable std::mutex m_mutex;
    std::string m_strAddress;  // guarded by m_mutex
    std::atomic<int> m_nPort{kDefaultPort};
    CAESEncrypt m_Cipher;
};

// Checks the form of a protocol key without revealing it.
bool ValidateProtocolKey(const std::string& key, std::string* error);

extern CServerEnv g_SrvEnv;
extern CServerEnv* g_pSrvEnv;

/*
 * Holds the one process-wide server environment, guards its address with a mutex, and checks the
 * form of a protocol key before the cipher is keyed with it. SetProtocolKey calls
 * ValidateProtocolKey first, so Initialize is reached only with a key of kBlock bytes.
 */
#include "protocol/server_env.h"

CServerEnv g_SrvEnv;
CServerEnv* g_pSrvEnv = &g_SrvEnv;

void CServerEnv::SetAddress(const std::string& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strAddress = address;
}

std::string CServerEnv::GetAddress() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strAddress;
}

bool ValidateProtocolKey(const std::string& key, std::string* error) {
    if (key.size() != CAESEncrypt::kBlock) {
        if (error) {
            *error = "protocol key must be exactly 16 characters (it has " +
                     std::to_string(key.size()) + ")";
        }
        return false;
    }
    for (unsigned char c : key) {
        // Space (0x20) and tilde (0x7E) still pass; a non-ASCII letter in UTF-8 fails, since its
        // bytes are 0x80 or above.
        if (c < 0x20 || c > 0x7E) {
            if (error) {
                *error = "protocol key must consist of printable ASCII characters";
            }
            return false;
        }
    }
    return true;
}

bool CServerEnv::SetProtocolKey(const std::string& key, std::string* error) {
    if (!ValidateProtocolKey(key, error)) {
        return false;
    }
    try {
        return m_Cipher.Initialize(key);
    } catch (const CAESException& e) {
        if (error) {
            *error = e.what();
        }
        return false;
    }
}

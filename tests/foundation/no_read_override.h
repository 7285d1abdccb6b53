// While it lives, the calling thread reads and writes files as a plain user would even when it
// runs as root: the overrides of file permissions are dropped from its effective capabilities
// (capabilities are per thread on Linux), so a folder without read permission cannot be read
// by it. Not root: nothing to drop.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace kavro::test {

class CNoReadOverride {
  public:
    CNoReadOverride() : m_bRoot(::geteuid() == 0) {
        CData caps[2] = {};
        if (m_bRoot && Get(caps)) {
            caps[0].effective &= ~(kDacOverride | kDacReadSearch);
            m_bDropped = Set(caps);
        }
    }
    ~CNoReadOverride() {
        CData caps[2] = {};
        if (m_bDropped && Get(caps)) {
            caps[0].effective |= caps[0].permitted & (kDacOverride | kDacReadSearch);
            Set(caps);
        }
    }
    CNoReadOverride(const CNoReadOverride&) = delete;
    CNoReadOverride& operator=(const CNoReadOverride&) = delete;
    // Permissions hold for this thread now.
    bool Active() const { return m_bDropped || !m_bRoot; }

  private:
    // linux/capability.h: the bits of the two overrides and the version-3 interface.
    static constexpr uint32_t kDacOverride = 1u << 1;
    static constexpr uint32_t kDacReadSearch = 1u << 2;
    static constexpr uint32_t kVersion3 = 0x20080522;
    struct CHeader {
        uint32_t version;
        int pid;
    };
    struct CData {
        uint32_t effective, permitted, inheritable;
    };
    static bool Get(CData data[2]) {
        CHeader header{kVersion3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool Set(CData data[2]) {
        CHeader header{kVersion3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    bool m_bRoot = false;
    bool m_bDropped = false;
};

}  // namespace kavro::test

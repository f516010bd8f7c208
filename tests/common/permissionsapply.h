#ifndef VELLUMO_TESTS_COMMON_PERMISSIONSAPPLY_H
#define VELLUMO_TESTS_COMMON_PERMISSIONSAPPLY_H

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

// While it lives, file permissions hold for the calling thread even when it runs as root (as CI does): the
// capabilities that read and search past them are dropped from its effective set and given back afterwards,
// so a mode-000 file is unreadable for code run on this thread. Other threads keep theirs.
class PermissionsApply {
public:
    PermissionsApply()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, m_saved, sizeof(reduced));
        for (int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH })
            reduced[capability / 32].effective &= ~(1u << (capability % 32));
        m_applied = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~PermissionsApply()
    {
        if (m_applied)
            syscall(SYS_capset, &m_header, m_saved);
    }
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;

    // False when the capabilities could not be changed; permissions then hold only for a user who is not root.
    bool applied() const { return m_applied || ::geteuid() != 0; }

private:
    __user_cap_header_struct m_header {};
    __user_cap_data_struct m_saved[2] {};
    bool m_applied = false;
};

#endif // VELLUMO_TESTS_COMMON_PERMISSIONSAPPLY_H

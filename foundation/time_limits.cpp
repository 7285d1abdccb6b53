/*
 * Keeps one process-wide set of waits, created on the first TimeLimits() call and shared by its
 * callers.
 */
#include "foundation/time_limits.h"

// Repeats the member initialisers of the header; a changed default must be changed in both.
void CTimeLimits::Reset() {
    nConnectSeconds = 10;
    nSendMs = 50000;
    nRecvMs = 50000;
    nBusyWaitTries = 500;
    nBusyWaitSleepMs = 10;
    nBusyReleaseSleepMs = 100;
    nAutoCallPauseMs = 5000;
    nNoAnswerGraceMs = 3000;
    nSftpConnectSeconds = 10;
    nSftpSessionMs = 60000;
}

CTimeLimits& TimeLimits() {
    static CTimeLimits limits;
    return limits;
}

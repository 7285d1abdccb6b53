// The console's long waits, in one place.
//
// Production keeps the values below. Tests shorten them through this one seam instead of
// sleeping for minutes; nothing else in the code base hard-codes these waits.
#pragma once

#include <atomic>

struct CTimeLimits {
    std::atomic<int> nConnectSeconds{10};       // TCP connect to the KAVRO server
    std::atomic<int> nSendMs{50000};            // send timeout of one exchange
    std::atomic<int> nRecvMs{50000};            // receive timeout of one exchange
    std::atomic<int> nBusyWaitTries{500};       // busy flag: give up after tries x the unit below
    std::atomic<int> nBusyWaitSleepMs{10};      // busy flag: unit of the wait (logged count)
    std::atomic<int> nBusyReleaseSleepMs{100};  // least time from one exchange's end to the next
    std::atomic<int> nAutoCallPauseMs{5000};    // automatic calling: history shown, next call
    std::atomic<int> nNoAnswerGraceMs{
        3000};  // automatic calling: hang-up after the limit plus this

    // Recording upload (SFTP). Every blocking step of one upload (handshake, authentication,
    // each write, stat, close, disconnect) must finish within nSftpSessionMs, so a dead or
    // silent server frees the sweep within that time. One write waits for the oldest of up to
    // 2.6 MB in flight, so the value also sets the slowest link that still uploads (2.6 MB in
    // 60 s, some 350 kbit/s).
    std::atomic<int> nSftpConnectSeconds{10};  // TCP connect to the upload server
    std::atomic<int> nSftpSessionMs{60000};    // longest single blocking SSH/SFTP call

    // Restores every value to its production default.
    void Reset();
};

CTimeLimits& TimeLimits();

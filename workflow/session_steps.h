// The steps of the login session that hand over to each other across files: the login reply,
// its completion on the UI thread, and the consult step that follows it.
//
// Threads: a CLoginReply is built by the login worker and then owned by the completion on the
// UI thread; the functions run on the UI thread.
#pragma once

#include <string>

#include "ui/views/screens.h"

namespace kavro::workflow {

// What the login worker hands to its completion. The identity is the one the server was asked
// about (the texts of the form when the login started), never the password.
struct CLoginReply {
    std::string strUserID;
    std::string strSvcID;
    std::string strAgentNm;
    std::string strResult;
    std::string strFtpIP;
    std::string strFtpPort;
    std::string strFtpDir;
    std::string strFtpID;
    std::string strFtpPW;  // memory only; never logged
    std::string strUseRecord;
    std::string strNoAnswerTime;
};

// The login completion: opens the session for "0000", explains any other result.
void CompleteLogin(kavro::ui::CSessionScreens screens, const CLoginReply& reply);

// The consult codes ("1003"), then the statistics ("1017"), then the session's background work.
void StartConsultStep();

}  // namespace kavro::workflow

/*
 * Puts the session variables back one after another, not under a common lock, so a thread reading
 * meanwhile could see a half-reset session.
 */
#include "foundation/session_reset.h"

#include "foundation/session_globals.h"

void ResetSessionGlobals() {
    for (CSharedText* text :
         {&g_strUserID, &g_strSVCID, &g_strAgentNm, &g_strToken, &g_strFTPServerIP,
          &g_strServerFTPDir, &g_strServerFTPID, &g_strServerFTPPW, &g_strUseRecord, &g_strNowState,
          &g_strStateIcon, &g_strOriginalSendNum}) {
        text->Set("");
    }
    g_nFTPServerPort = 0;
    g_nNoAnswerTime = 0;
    g_nNoAnswerTimeLimit = 0;
    g_bStorageThread = false;
    g_bIsNowAutoCall = false;
    g_bIsCalling = false;
    g_bAutoCallDisconnectThread = false;
    g_nRecordRemainCount = 0;
    g_nRecordSendCount = 0;
    g_bResImage = false;
    // These times have no empty state; setting them to now makes SecondsUntilNow() count from the
    // reset.
    g_CallTime.SetNow();
    g_InCallTime.SetNow();
    g_ResCountTime.SetNow();
}

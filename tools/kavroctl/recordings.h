// kavroctl recordings: answers "why has this recording not arrived?" from a data folder, offline
// and without reading log files by hand. For each pending record information file: its call, the
// recording it pairs with or why none does (the candidates of that day with their stamps), the
// call-log verdict of the latest pass that asked (from the application log, when it is there),
// its error count and the time of its next attempt. Record files the sweep set aside are listed
// too. Nothing is changed.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "foundation/my_time.h"

struct RecordingsRequest {
    // The console's folders; a data folder of kavro-desk fills them all (DataFolderLayout).
    std::string strTxtDir;  // AUTO_RECORD_TXT_DIR
    std::string strRecDir;  // AUTO_RECORD_DIR
    std::string strErrDir;  // ERR_TXT_DIR
    std::string strLogDir;  // LOG_TXT_DIR; empty: no call-log verdicts
};

// The folders of a kavro-desk data folder (RecordTxt, Recordings/Call, ErrTxt, Log).
RecordingsRequest DataFolderLayout(const std::string& dataFolder);

// Writes the report for the moment now. Returns 0, or 2 when the record folder cannot be read.
int RunRecordings(const RecordingsRequest& request, CMyTime now, std::ostream& out,
                  std::ostream& err);

// The command line after "recordings":
//   [--txt DIR] [--rec DIR] [--err DIR] [--log DIR] [DATA_FOLDER]
int RunRecordingsCommand(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err);

const char* RecordingsUsage();

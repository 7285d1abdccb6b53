// The local files named after a call's record line L (the first line of its record information
// file): its error log and its error count file.
//
// The name is L itself while L fits a file name with the longest suffix added (".m4atxt.err":
// 244 bytes of 255). A longer line (a long customer key or agent name is enough) is named by its
// first bytes, cut at a character boundary, then "~" and 32 hexadecimal digits of the SHA-256 of
// the whole line, so two long lines that share their beginning never share files. Only the local
// names are shortened: the remote files keep the whole line.
#pragma once

#include <string>

namespace kavro::recording {

inline constexpr size_t kMaxFileNameBytes = 255;
inline constexpr char kErrorLogSuffix[] = ".m4atxt.err";

std::string LocalCallName(const std::string& recordLine);

// dir + "/" + the local name: the error count file of the call in the folder dir.
std::string CountFilePathIn(const std::string& dir, const std::string& recordLine);
// ERR_TXT_DIR/<name>
std::string CountFilePath(const std::string& recordLine);
// M4A_TXT_DIR/<name>.m4atxt.err
std::string ErrorLogPath(const std::string& recordLine);

}  // namespace kavro::recording

// Two-number service tables, keyed by SIM operator code.
#pragma once

#include <map>
#include <string>

// What is added to the dialled number ("*77", "*281" put in front; "#" appended).
extern const std::map<std::string, std::string> g_mapTwoNumberDial;
// The same service in the form used inside record information.
extern const std::map<std::string, std::string> g_mapTwoNumberRecord;

/*
 * Two constant tables with the same four keys: 45008 gives "*77" for dialling and "77" for
 * records.
 */
#include "foundation/two_number.h"

const std::map<std::string, std::string> g_mapTwoNumberDial{
    {"45008", "*77"}, {"45002", "*281"}, {"45005", "*281"}, {"45006", "#"}};

const std::map<std::string, std::string> g_mapTwoNumberRecord{
    {"45008", "77"}, {"45002", "281"}, {"45005", "281"}, {"45006", "#"}};

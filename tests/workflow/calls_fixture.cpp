#include "tests/workflow/calls_fixture.h"

#include <nlohmann/json.hpp>

namespace kavro::workflow::test {

namespace {

// The order in which a work code's text sends its parameters, after the three header pieces.
const std::vector<int>& ParamOrder(const std::string& code) {
    static const std::map<std::string, std::vector<int>> kOrder = {
        {"1013", {16, 15, 6, 19}},
        {"1014", {1, 6, 14, 11, 12, 7, 8, 9, 10, 13, 16, 4}},
        {"1015", {16, 18, 19, 15}},
        {"1008", {3, 2, 1, 4, 5, 6, 7, 8, 9, 10}}};
    return kOrder.at(code);
}

constexpr size_t kHeader = 3;

std::map<int, std::string> ParamsOf(const std::string& line, const std::string& code) {
    std::map<int, std::string> params;
    const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
    if (!entry.is_object() || !entry.contains("request") || !entry["request"].is_array()) {
        return params;
    }
    const nlohmann::json& pieces = entry["request"];
    const std::vector<int>& order = ParamOrder(code);
    for (size_t i = 0; i < order.size() && kHeader + i < pieces.size(); ++i) {
        if (pieces[kHeader + i].is_string()) {
            params[order[i]] = pieces[kHeader + i].get<std::string>();
        }
    }
    return params;
}

}  // namespace

std::map<int, std::string> LastParams(CSimServer& sim, const std::string& code) {
    const std::vector<std::string> lines = sim.Journal(code);
    return lines.empty() ? std::map<int, std::string>() : ParamsOf(lines.back(), code);
}

std::vector<std::map<int, std::string>> AllParams(CSimServer& sim, const std::string& code) {
    std::vector<std::map<int, std::string>> all;
    for (const std::string& line : sim.Journal(code)) {
        all.push_back(ParamsOf(line, code));
    }
    return all;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> items;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find("__", from);
        items.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) {
            return items;
        }
        from = at + 2;
    }
}

}  // namespace kavro::workflow::test

// Internal to the layout loader: turns one widget description of a layout file into nodes.
#pragma once

#include <nlohmann/json.hpp>

#include <set>
#include <string>

namespace kavro::engine {
class Node;
}

namespace kavro::engine::layout_detail {

// Nesting deeper than this is refused (a hostile file must not exhaust the stack).
constexpr int kMaxDepth = 64;

struct BuildContext {
    std::string file;   // resource name, for messages
    std::string error;  // first failure: "<file>: widget "<path>": <problem>"
};

// Reads typed properties of one JSON object, remembering which keys were used so that unknown
// (misspelt) keys can be reported. Each getter leaves `out` alone when the key is absent and
// returns false, with the context's error set, when it is present but wrong.
class PropertyReader {
  public:
    PropertyReader(const nlohmann::json& object, std::string where, BuildContext& ctx)
        : m_object(object), m_strWhere(std::move(where)), m_ctx(ctx) {}

    bool Has(const char* key);
    // The value as it is (nullptr when absent); the key counts as known.
    const nlohmann::json* Raw(const char* key);
    bool String(const char* key, std::string& out);
    bool Picture(const char* key, std::string& out);  // a resource that must exist
    bool Bool(const char* key, bool& out);
    bool Int(const char* key, int& out);
    bool Float(const char* key, float& out);
    bool FloatPair(const char* key, float& first, float& second);
    bool Color(const char* key, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t* a);
    bool Insets4(const char* key, float& l, float& t, float& r, float& b);
    // Fails naming the first key that no getter asked for.
    bool NoUnknownKeys();
    bool Fail(const std::string& problem);
    const std::string& Where() const { return m_strWhere; }

  private:
    const nlohmann::json* Get(const char* key);

    const nlohmann::json& m_object;
    std::string m_strWhere;
    BuildContext& m_ctx;
    std::set<std::string> m_used;
};

// Builds a widget and its children; nullptr (ctx.error set) on failure. `path` names the
// widget in messages.
Node* BuildNode(const nlohmann::json& spec, const std::string& path, int depth, BuildContext& ctx);

// "Name" of a widget for paths: its name, else "#tag", else "[index]".
std::string PathSegment(const nlohmann::json& spec, size_t index);

}  // namespace kavro::engine::layout_detail

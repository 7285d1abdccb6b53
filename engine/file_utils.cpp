/*
 * Maps resource names to paths below one root and reads whole files into strings. The root is
 * settled on first use unless SetResourceRoot came before, and the mutex guards it together with
 * its flag.
 */
#include "engine/file_utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace kavro::engine {

namespace {

std::mutex g_rootMutex;
std::string g_strRoot;    // guarded by g_rootMutex; empty until first use
// A separate flag is needed because an empty root is a valid setting: FullPathFor then returns
// relative names unchanged.
bool g_bRootSet = false;  // guarded by g_rootMutex

std::string DefaultRoot() {
    // A variable set to nothing counts as unset.
    if (const char* env = std::getenv("KAVRO_RESOURCES"); env != nullptr && *env != '\0') {
        return env;
    }
#ifdef KAVRO_RESOURCE_DIR
    return KAVRO_RESOURCE_DIR;
#else
    return "resources";
#endif
}

}  // namespace

void FileUtils::SetResourceRoot(const std::string& dir) {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    g_strRoot = dir;
    g_bRootSet = true;
}

std::string FileUtils::GetResourceRoot() {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    if (!g_bRootSet) {
        // The default is worked out once; later changes to the environment have no effect.
        g_strRoot = DefaultRoot();
        g_bRootSet = true;
    }
    return g_strRoot;
}

std::string FileUtils::FullPathFor(const std::string& name) {
    if (!name.empty() && name.front() == '/') {
        return name;
    }
    std::string root = GetResourceRoot();
    if (root.empty()) {
        return name;
    }
    // Root "res" and name "Fonts/a.ttf" give "res/Fonts/a.ttf", and so does root "res/".
    if (root.back() != '/') {
        root.push_back('/');
    }
    return root + name;
}

bool FileUtils::IsResourceFile(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    struct stat st {};
    const std::string path = FullPathFor(name);
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), R_OK) == 0;
}

std::optional<std::string> FileUtils::ReadResource(const std::string& name) {
    if (!IsResourceFile(name)) {
        return std::nullopt;
    }
    std::ifstream in(FullPathFor(name), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream out;
    out << in.rdbuf();
    // Only the input stream is tested: an empty file sets the fail bit on the output stream, yet
    // it is a valid result, an empty string.
    if (in.bad()) {
        return std::nullopt;
    }
    return out.str();
}

}  // namespace kavro::engine

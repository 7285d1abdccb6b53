// Where the engine finds its resources: layout files ("csd/..."), pictures ("Textures/...") and
// fonts ("Fonts/...") are named relative to one resource root.
//
// The platform names the root (SetResourceRoot; a phone copies its packaged resources to app
// storage and names that folder). Without that, the KAVRO_RESOURCES environment variable, else
// the build's KAVRO_RESOURCE_DIR: the source tree's resources folder for a desktop build, the
// installed share/kavro/resources for a cross build (engine/CMakeLists.txt). UI thread for
// SetResourceRoot; the getters are safe from any thread once start-up is over.
#pragma once

#include <optional>
#include <string>

namespace kavro::engine {

class FileUtils {
  public:
    static void SetResourceRoot(const std::string& dir);
    static std::string GetResourceRoot();

    // Full path of a resource name; absolute names are returned as they are.
    static std::string FullPathFor(const std::string& name);
    // True when the resource is a readable regular file.
    static bool IsResourceFile(const std::string& name);
    // The whole file; std::nullopt when it cannot be read.
    static std::optional<std::string> ReadResource(const std::string& name);
};

}  // namespace kavro::engine

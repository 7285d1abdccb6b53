// kavro_native: the library the host activity loads. Its contents come from the whole archives
// linked into it (see CMakeLists.txt); this file only gives the library a translation unit of
// its own.
namespace kavro::native {
extern const char kNativeLibraryName[];
const char kNativeLibraryName[] = "kavro_native";
}  // namespace kavro::native

# kavro_desk_options: the runner's settings (desk_options.cpp), on their own, so that what reads
# the command line and the configuration file can be built and fuzzed without the Java host and
# the renderer. Included by desktop/runner/CMakeLists.txt and fuzz/CMakeLists.txt.
if(NOT TARGET kavro_tool_options)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tools/common ${CMAKE_BINARY_DIR}/tools/common)
endif()
if(NOT TARGET kavro_desk_options)
  add_library(kavro_desk_options STATIC ${CMAKE_CURRENT_LIST_DIR}/desk_options.cpp)
  target_include_directories(kavro_desk_options PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(kavro_desk_options PUBLIC kavro_foundation kavro_options
    PRIVATE kavro_tool_options)
endif()

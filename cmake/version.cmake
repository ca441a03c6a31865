# The build identity: version, source revision, repository path and build time,
# fixed when the program is built.
set(TVX_REVISION "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE TVX_REVISION OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(TVX_VERSION "${PROJECT_VERSION}")
if(TVX_REVISION)
  set(TVX_VERSION "${PROJECT_VERSION}+${TVX_REVISION}")
endif()
string(TIMESTAMP TVX_BUILD_TIME "%Y-%m-%dT%H:%M:%SZ" UTC)
configure_file(${PROJECT_SOURCE_DIR}/cmake/build_info.hpp.in ${PROJECT_BINARY_DIR}/include/build_info.hpp @ONLY)

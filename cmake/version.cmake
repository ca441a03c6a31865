# The build identity: version, source revision and its commit time, repository
# path and build time, fixed when the program is built.
set(TVX_REVISION "")
set(TVX_COMMIT_TIME "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE TVX_REVISION OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(TVX_VERSION "${PROJECT_VERSION}")
if(TVX_REVISION)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
      ${GIT_EXECUTABLE} show -s --format=%cd --date=format-local:%Y-%m-%dT%H:%M:%SZ ${TVX_REVISION}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE TVX_COMMIT_TIME OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(TVX_VERSION "${PROJECT_VERSION}+${TVX_REVISION}")
endif()
string(TIMESTAMP TVX_BUILD_TIME "%Y-%m-%dT%H:%M:%SZ" UTC)
configure_file(${PROJECT_SOURCE_DIR}/cmake/build_info.hpp.in ${PROJECT_BINARY_DIR}/include/build_info.hpp @ONLY)

# The service that bench/apply/run.sh applies documents to.
if(TARGET PkgConfig::HTTPLIB AND TVX_BUILD_BENCH)
  add_executable(apply_service ${CMAKE_CURRENT_LIST_DIR}/apply/service.cpp)
  target_link_libraries(apply_service PRIVATE PkgConfig::HTTPLIB)
endif()

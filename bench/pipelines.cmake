# The step-log follower against a service on loopback (see pipelines_bench.cpp).
if(TARGET PkgConfig::HTTPLIB)
  tvx_bench(pipelines_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pipelines_bench.cpp DEPS tvx_cmd PkgConfig::HTTPLIB)
endif()

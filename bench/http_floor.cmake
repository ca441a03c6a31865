# bench/apply/http_floor.sh: bare libcurl against base::http::CurlDoer.
if(TVX_BUILD_BENCH)
  add_executable(http_floor ${CMAKE_CURRENT_LIST_DIR}/apply/http_floor.cpp)
  target_include_directories(http_floor PRIVATE ${CURL_INCLUDE_DIRS})
  target_link_libraries(http_floor PRIVATE tvx_http)
endif()

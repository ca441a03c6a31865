tvx_bench(apiclient_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/apiclient_bench.cpp DEPS tvx_apiclient_client)

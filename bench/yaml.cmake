tvx_bench(yaml_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/yaml_bench.cpp DEPS tvx_yaml)

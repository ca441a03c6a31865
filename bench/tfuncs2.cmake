tvx_bench(tfuncs2_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tfuncs2_bench.cpp DEPS tvx_templatefuncs_ext)

tvx_bench(tmpl_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tmpl_bench.cpp DEPS tvx_templatefuncs)
if(TARGET tmpl_bench)
  target_compile_definitions(tmpl_bench PRIVATE TVX_TMPL_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}/tmpl")
endif()

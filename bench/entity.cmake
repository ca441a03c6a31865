# apply -f of many documents through the built tvxctl against the fake service.
if(TARGET tvx_testing)
  tvx_bench(entity_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/entity_bench.cpp DEPS tvx_testing tvx_schemas)
  if(TARGET entity_bench)
    target_compile_definitions(entity_bench PRIVATE TVX_BINARY_DIR="${PROJECT_BINARY_DIR}")
    add_dependencies(entity_bench tvxctl)
  endif()
endif()

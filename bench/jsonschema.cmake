# JSON-Schema validation on the published Score workload schema (bench/ajv compares with ajv).
tvx_bench(jsonschema_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/jsonschema_bench.cpp DEPS tvx_jsonschema)
if(TARGET jsonschema_bench)
  target_compile_definitions(jsonschema_bench PRIVATE TVX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()

tvx_fuzz(jsonschema_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/jsonschema_fuzz.cpp DEPS tvx_jsonschema tvx_json SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/jsonschema)

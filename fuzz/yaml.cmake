tvx_fuzz(yaml_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/yaml_fuzz.cpp DEPS tvx_yaml SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/yaml)

tvx_fuzz(entity_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/entity_fuzz.cpp DEPS tvx_files tvx_tarvex
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/entity)

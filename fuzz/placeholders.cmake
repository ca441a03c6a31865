tvx_fuzz(placeholders_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/placeholders_fuzz.cpp DEPS tvx_placeholders
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/placeholders)

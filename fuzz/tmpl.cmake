tvx_fuzz(tmpl_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/tmpl_fuzz.cpp DEPS tvx_templatefuncs
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/tmpl)

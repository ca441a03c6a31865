tvx_fuzz(format_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/format_fuzz.cpp DEPS tvx_format SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/format)

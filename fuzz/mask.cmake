tvx_fuzz(mask_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/mask_fuzz.cpp DEPS tvx_rest SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/mask)

tvx_fuzz(answer_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/answer_fuzz.cpp DEPS tvx_apiclient_client SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/answer)

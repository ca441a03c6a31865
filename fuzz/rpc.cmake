tvx_fuzz(rpc_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/rpc_fuzz.cpp DEPS tvx_mcp_tools SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/rpc)

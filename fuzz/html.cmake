tvx_fuzz(html_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/html_fuzz.cpp DEPS tvx_mcp_tools
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/html)

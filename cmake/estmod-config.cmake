# The installed library: target estmod::estmod (headers under include/estmod).
include(${CMAKE_CURRENT_LIST_DIR}/estmod-targets.cmake)

add_executable(ks-run-from-swap ${CMAKE_CURRENT_LIST_DIR}/run_from_swap.cpp ${CMAKE_CURRENT_LIST_DIR}/../packer/pe_image.cpp)
target_include_directories(ks-run-from-swap PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../common ${CMAKE_CURRENT_LIST_DIR}/../packer)

# Cross-compiling for 64-bit RISC-V Linux with Debian's clang (whose
# riscv_vector.h gives the vector level its intrinsics) against the cross
# libraries of g++-riscv64-linux-gnu; CTest runs the tests through
# qemu-riscv64 (Debian's qemu-user) on a CPU with the vector extension, at a
# vector length of RVV_VLEN bits (128 unless set).
#   cmake -S . -B build/riscv64 -DCMAKE_TOOLCHAIN_FILE=cmake/riscv64-linux-gnu.cmake -DSCALER_ONLY=ON
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CMAKE_C_COMPILER ${CMAKE_CURRENT_LIST_DIR}/riscv64-linux-gnu-clang)
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/riscv64-linux-gnu-clang++)
set(CMAKE_FIND_ROOT_PATH /usr/riscv64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-riscv64-vector)

# Builds every hosted program for 32-bit x86 Linux on an x86-64 machine with
# g++ -m32 (Debian: g++-multilib): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake.
# The 32-bit C and C++ libraries come from the multilib packages; the
# headers found elsewhere on the machine (toml++, CLI11) are header-only.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)

# Compiler settings shared by every target of the project.
# Sources are UTF-8; narrow literals are compiled to GBK, the code page the host speaks.
# clang accepts only UTF-8 as execution charset, so clang builds (the fuzzers) may only
# compile sources whose narrow literals are ASCII.
add_compile_options(-Wall -Wextra -Werror -finput-charset=UTF-8)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fexec-charset=GBK)
endif()

if(KESTRAVE_WIN32)
  # The DLL must load on a clean Windows: runtime libraries linked in, no side-by-side DLLs.
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

if(KESTRAVE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

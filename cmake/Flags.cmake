# Compiler settings shared by every target of the project.
# Sources are UTF-8; narrow literals are compiled to GBK, the code page the host speaks.
# clang accepts only UTF-8 as execution charset, so clang builds (the fuzzers) may only
# compile sources whose narrow literals are ASCII.
# KESTRAVE_CHARSET_OPTIONS are also what the installed kit asks of a plug-in author's code.
set(KESTRAVE_CHARSET_OPTIONS -finput-charset=UTF-8 $<$<CXX_COMPILER_ID:GNU>:-fexec-charset=GBK>)
# The resource compiler takes none of the compiler's options.
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX,ASM>:-Wall;-Wextra;-Werror;${KESTRAVE_CHARSET_OPTIONS}>")

if(KESTRAVE_WIN32)
  # The DLL must load on a clean Windows: runtime libraries linked in, no side-by-side DLLs.
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  set(KESTRAVE_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)
  add_link_options(${KESTRAVE_STATIC_RUNTIME})
  # Every Windows the host runs on has SSE2: doubles are computed in SSE registers (not x87's
  # extended precision) and the library's SSE2 paths are taken. The host and the system may
  # call in with a stack aligned to 4 bytes only, so functions that need more realign it.
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-msse2;-mfpmath=sse;-mstackrealign>")
endif()

if(KESTRAVE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KESTRAVE_FUZZ)
  # Coverage for libFuzzer in every library the targets link, not only in the targets.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

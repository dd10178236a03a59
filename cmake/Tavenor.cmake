# Shared helpers for the subsystem CMakeLists.

# tavenor_add_test(<name> SOURCES ... LIBS ... [DISPLAY offscreen|xvfb] [SCREEN WxH] [TIMEOUT s] [LABELS ...])
# A Qt Test executable registered with CTest. offscreen (the default) runs it with
# the offscreen platform; xvfb runs it inside its own Xvfb server, whose screen
# is 1280x1024 unless SCREEN says otherwise.
function(tavenor_add_test name)
  cmake_parse_arguments(T "" "DISPLAY;SCREEN;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    TAVENOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TAVENOR_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(NOT T_DISPLAY)
    set(T_DISPLAY offscreen)
  endif()
  set(command $<TARGET_FILE:${name}>)
  if(TAVENOR_SANITIZE)
    # Tells a crash of the leak checker itself from a failure (see the script).
    set(command ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/sanitizer/run-test.sh ${command})
  endif()
  if(NOT T_SCREEN)
    set(T_SCREEN 1280x1024)
  endif()
  if(T_DISPLAY STREQUAL "xvfb")
    add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 ${T_SCREEN}x24 -nolisten tcp -noreset" ${command})
    # -noreset: the server must not reset while no client is connected
    # (between two programs a test starts), or the next one cannot connect.
    # xvfb-run -a picks the first free display; two starting at once can pick
    # the same one, so the X server tests take turns.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" RESOURCE_LOCK xvfb)
  else()
    add_test(NAME ${name} COMMAND ${command})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(TAVENOR_SANITIZE)
    # The test and the programs it starts from this build are checked. The
    # page engine's helper processes (QtWebEngineProcess), GStreamer's plugin
    # scanner and the tools the tests run (xdotool, cpack, CUPS) are system
    # binaries the sanitizers cannot follow into; they run unchecked.
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${TAVENOR_SANITIZER_ENVIRONMENT})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# What a sanitized test process reads (and the programs it starts inherit):
# any report ends the process with a failure. Faults inside system libraries
# that cannot be fixed here are listed, each with its reason, in
# cmake/sanitizer/. One check is switched off instead, because ASan has no
# suppression entry for it: new_delete_type_mismatch fires inside Qt WebEngine
# (Chromium deletes objects of its own through a base with another size), in
# every process that loads a page.
set(sanitizer_dir ${CMAKE_CURRENT_LIST_DIR}/sanitizer)
set(TAVENOR_SANITIZER_ENVIRONMENT
  "ASAN_OPTIONS=detect_leaks=1:new_delete_type_mismatch=0:detect_stack_use_after_return=1:check_initialization_order=1"
  "LSAN_OPTIONS=suppressions=${sanitizer_dir}/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${sanitizer_dir}/ubsan.supp")
# Mesa's software GL driver is unloaded at exit, before the leak check, and
# its blocks could then not be told from ours; preloading keeps it mapped.
find_file(TAVENOR_MESA_SWRAST swrast_dri.so PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri NO_DEFAULT_PATH)
if(TAVENOR_MESA_SWRAST)
  list(APPEND TAVENOR_SANITIZER_ENVIRONMENT "LD_PRELOAD=${TAVENOR_MESA_SWRAST}")
endif()

# tavenor_add_fuzzer(<name> SOURCES ... LIBS ... [SECONDS n])
# A libFuzzer target, run by CTest for a bounded time.
function(tavenor_add_fuzzer name)
  cmake_parse_arguments(F "" "SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${F_SECONDS} -rss_limit_mb=4096)
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
endfunction()

# A test that exports in its own process loads the PDF module from beside
# itself, as the program does (see src/export/pdfdocument.h).
function(tavenor_pdf_module_beside name)
  add_dependencies(${name} tavenor-pdf)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:tavenor-pdf> $<TARGET_FILE_DIR:${name}>)
endfunction()

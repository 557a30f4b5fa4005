# Warning and sanitizer flags shared by every target.

add_compile_options(-Wall -Wextra -Wno-multichar)

# VANTLER_SANITIZER: empty, "address,undefined" or "thread".
set(VANTLER_SANITIZER "" CACHE STRING "Sanitizers to build with")
if(VANTLER_SANITIZER)
  add_compile_options(-fsanitize=${VANTLER_SANITIZER} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VANTLER_SANITIZER})
endif()

# What the sanitizers need at run time so that any report fails the test.
set(VANTLER_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=abort_on_error=0:detect_stack_use_after_return=1:strict_string_checks=1:suppressions=${CMAKE_SOURCE_DIR}/tests/fixtures/asan.supp"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/fixtures/lsan.supp"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/tests/fixtures/tsan.supp"
    # GLib's slice allocator hands memory between threads out of the
    # sanitizers' sight.
    "G_SLICE=always-malloc")

# The hardening Debian builds its packages with, for the builds without
# sanitizers (the fortified functions need optimising).
if(NOT VANTLER_SANITIZER)
  add_compile_options(-fstack-protector-strong
                      "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

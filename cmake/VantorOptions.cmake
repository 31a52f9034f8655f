# One INTERFACE target that carries the language standard, warnings and sanitizers for every target.
find_package(Threads REQUIRED)

add_library(vantor_options INTERFACE)
target_compile_features(vantor_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(vantor_options INTERFACE -Wall -Wextra)
if(VANTOR_WERROR)
    target_compile_options(vantor_options INTERFACE -Werror)
endif()

if(VANTOR_SANITIZE)
    set(_flags -fsanitize=${VANTOR_SANITIZE} -fno-omit-frame-pointer -g)
    if(VANTOR_SANITIZE MATCHES "undefined")
        list(APPEND _flags -fno-sanitize-recover=undefined)
    endif()
    target_compile_options(vantor_options INTERFACE ${_flags})
    target_link_options(vantor_options INTERFACE -fsanitize=${VANTOR_SANITIZE})
endif()

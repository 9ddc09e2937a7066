# Strict warnings everywhere; errors under CI (the CI variable is set there).
if(DEFINED ENV{CI})
  set(_pixanta_werror_default ON)
else()
  set(_pixanta_werror_default OFF)
endif()
option(PIXANTA_WERROR "Treat warnings as errors" ${_pixanta_werror_default})

function(pixanta_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
  if(PIXANTA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

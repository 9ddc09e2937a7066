# Opt-in address and undefined-behaviour sanitizers for the whole build.
option(PIXANTA_SANITIZE "Build with -fsanitize=address,undefined" OFF)
if(PIXANTA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

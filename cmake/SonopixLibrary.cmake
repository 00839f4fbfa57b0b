# sonopix_add_library(NAME SOURCE...): a static library of the program's own code, whose
# headers are included by their path from the top of the checkout ("core/TBitmap.h").
function(sonopix_add_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

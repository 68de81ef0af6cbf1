# The hardening that Debian builds its packages with: checked memory and
# string functions, stack protector, stack clash and control-flow protection,
# position-independent executables, relocations read-only and bound at start.
# Each flag is used only where the compiler or linker takes it; the ELF-only
# ones (PIE, -z relro, -z now) not for Windows, so its cross build keeps
# building. The sanitizer presets turn this off: they check every memory
# access themselves, more closely than the checked functions do, and are
# builds for finding faults, not for shipping.
option(ORVAN_HARDENING "Build with Debian's hardening flags" ON)
if(NOT ORVAN_HARDENING)
    return()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

# The checked functions need optimisation (glibc warns without it), so only
# the optimised configurations get them; -U first, as some compilers define
# a level of their own.
add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")

# The stack protector goes to the link too: where the C library lacks its
# functions, the compiler driver then adds its own library of them.
check_cxx_compiler_flag(-fstack-protector-strong ORVAN_HAS_STACK_PROTECTOR)
if(ORVAN_HAS_STACK_PROTECTOR)
    add_compile_options(-fstack-protector-strong)
    add_link_options(-fstack-protector-strong)
endif()
# Windows probes every large stack frame itself (__chkstk), and MinGW-w64's
# GCC 12 fails on -fstack-clash-protection beside its unwind tables.
set(orvan_protection_flags -fcf-protection)
if(NOT WIN32)
    list(PREPEND orvan_protection_flags -fstack-clash-protection)
endif()
foreach(flag IN LISTS orvan_protection_flags)
    string(MAKE_C_IDENTIFIER "ORVAN_HAS${flag}" result)
    check_cxx_compiler_flag(${flag} ${result})
    if(${result})
        add_compile_options(${flag})
    endif()
endforeach()

if(NOT WIN32)
    # -fPIE for the library too, not the -fPIC that CMake would give it: it
    # only ever goes into the programs, and -fPIC would keep the compiler from
    # inlining its functions into each other.
    check_cxx_compiler_flag(-fPIE ORVAN_HAS_PIE_CODE)
    check_linker_flag(CXX -pie ORVAN_HAS_PIE_LINK)
    if(ORVAN_HAS_PIE_CODE AND ORVAN_HAS_PIE_LINK)
        add_compile_options(-fPIE)
        add_link_options(-pie)
    endif()
    check_linker_flag(CXX "LINKER:-z,relro,-z,now" ORVAN_HAS_RELRO_NOW)
    if(ORVAN_HAS_RELRO_NOW)
        add_link_options("LINKER:-z,relro,-z,now")
    endif()
endif()

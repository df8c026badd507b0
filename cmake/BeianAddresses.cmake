# The addresses the program uses when neither its command line nor its environment names one.
# A distributor points a package at a service with these, without patching the code:
#   cmake -DBEIAN_DEFAULT_LOOKUP_HOST=lookup.example.org ...
set(BEIAN_DEFAULT_LOOKUP_HOST "beian-lookup.example" CACHE STRING
    "Host (optionally :port) of the registration lookup site")
set(BEIAN_DEFAULT_UPDATE_HOST "update.korvane.example" CACHE STRING
    "Host (optionally :port) of the update server")
set(BEIAN_DEFAULT_FORUM_URL "http://bbs.korvane.example/" CACHE STRING
    "Full http or https address of the forum site")

# The same rules the program applies to the other sources, roughly: a bad default would leave
# every user of the build with an address that can never work.
set(_beian_host_re "^([A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\])(:[0-9]+)?$")
foreach(_var BEIAN_DEFAULT_LOOKUP_HOST BEIAN_DEFAULT_UPDATE_HOST)
    if(NOT "${${_var}}" MATCHES "${_beian_host_re}")
        message(FATAL_ERROR "${_var} must be a host, optionally with :port (got '${${_var}}')")
    endif()
endforeach()
if(NOT BEIAN_DEFAULT_FORUM_URL MATCHES "^https?://[^/?#\"\\\\ ]+")
    message(FATAL_ERROR
        "BEIAN_DEFAULT_FORUM_URL must be a full http or https address (got '${BEIAN_DEFAULT_FORUM_URL}')")
endif()

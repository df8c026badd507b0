# The addresses the program uses when neither its command line nor its environment names one.
# A build from source has none: the program then says that an address is not set and never asks
# a host that cannot answer. A distributor who knows the services points a package at them with
# these, without patching the code:
#   cmake -DBEIAN_DEFAULT_LOOKUP_HOST=lookup.example.org ...
set(BEIAN_DEFAULT_LOOKUP_HOST "" CACHE STRING
    "Host (optionally :port) of the registration lookup site; empty: not set")
set(BEIAN_DEFAULT_UPDATE_HOST "" CACHE STRING
    "Host (optionally :port) of the update server; empty: not set")
set(BEIAN_DEFAULT_FORUM_URL "" CACHE STRING
    "Full http or https address of the forum site; empty: not set")

# Build folders configured before the defaults became empty still hold the old placeholders under
# the reserved .example domain in their cache; no such host can ever answer, so they are dropped.
foreach(_old "BEIAN_DEFAULT_LOOKUP_HOST=beian-lookup.example"
             "BEIAN_DEFAULT_UPDATE_HOST=update.korvane.example"
             "BEIAN_DEFAULT_FORUM_URL=http://bbs.korvane.example/")
    string(REPLACE "=" ";" _old "${_old}")
    list(GET _old 0 _var)
    list(GET _old 1 _value)
    if("${${_var}}" STREQUAL "${_value}")
        set_property(CACHE ${_var} PROPERTY VALUE "")
    endif()
endforeach()

# The same rules the program applies to the other sources, roughly: a bad default would leave
# every user of the build with an address that can never work. Empty is allowed: not set.
set(_beian_host_re "^([A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\])(:[0-9]+)?$")
foreach(_var BEIAN_DEFAULT_LOOKUP_HOST BEIAN_DEFAULT_UPDATE_HOST)
    if(NOT "${${_var}}" STREQUAL "" AND NOT "${${_var}}" MATCHES "${_beian_host_re}")
        message(FATAL_ERROR "${_var} must be a host, optionally with :port (got '${${_var}}')")
    endif()
endforeach()
if(NOT "${BEIAN_DEFAULT_FORUM_URL}" STREQUAL ""
   AND NOT "${BEIAN_DEFAULT_FORUM_URL}" MATCHES "^https?://[^/?#\"\\\\ ]+")
    message(FATAL_ERROR
        "BEIAN_DEFAULT_FORUM_URL must be a full http or https address (got '${BEIAN_DEFAULT_FORUM_URL}')")
endif()

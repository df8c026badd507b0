# The two Debian packages that scripts/package.sh makes with CPack from one build:
#   beian-batch-cli  the command-line program alone: QtCore and libcurl, no graphics, no font;
#   beian-batch      the window (which also runs the batch mode with --batch).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME beian-batch)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_CONTACT "beian-batch developers <beian-batch@korvane.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL window cli)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries each program links come from dpkg-shlibdeps, so the command-line package names
# no Qt GUI library at all.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME beian-batch)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
    "batch lookup of the ICP registration records of domain names
Korvane域名备案批量查询器 is a small desktop tool for people who hold or trade
many domain names. For each domain of a list it asks a registration lookup
site whether the domain has an ICP registration record (备案) on file in
mainland China, and under which number. Domains are typed one by one or
imported from a text file; the results are exported as domain----number lines.
The program's texts are Simplified Chinese.")
# What the window needs beyond its libraries: a font with Chinese glyphs for every text, and
# Qt's own Chinese texts for the buttons of its dialogs, without which those read in English.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "qt6-translations-l10n")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME beian-batch-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "batch lookup of ICP registration records, command-line program
beian-batch-cli asks a registration lookup site, for each domain name of a
list, whether the domain has an ICP registration record (备案) on file in
mainland China, and under which number, and writes the answers as csv, JSON
lines or domain----number lines. It runs several lookups at once, paces its
requests and retries, and needs no display, no desktop and no font: it is
meant for servers and scripts. Its messages are Simplified Chinese.")

include(CPack)

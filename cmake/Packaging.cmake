# The Debian package that scripts/package.sh makes with CPack.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME beian-batch)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_CONTACT "beian-batch developers <beian-batch@korvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "batch lookup of the ICP registration records of domain names")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION
    "Korvane域名备案批量查询器 is a small desktop tool for people who hold or trade
many domain names. For each domain of a list it asks a registration lookup
site whether the domain has an ICP registration record (备案) on file in
mainland China, and under which number. Domains are typed one by one or
imported from a text file; the results are exported as domain----number lines.
The program's texts are Simplified Chinese.")
# The libraries the program links come from dpkg-shlibdeps. What it needs beyond them: a font
# with Chinese glyphs for every text of the window, and Qt's own Chinese texts for the buttons of
# its dialogs, without which those buttons read in English.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)

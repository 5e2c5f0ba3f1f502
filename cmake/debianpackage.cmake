# The Debian package (scripts/package runs cpack on a finished build; nothing is built again).
# Besides what src/ installs: the manual page, the AppStream metainfo, the copyright and changelog.
set(karvel_contact "Karvel support <support@karvel.cn>")
set(karvel_web "https://www.karvel.cn")
# The release date follows SOURCE_DATE_EPOCH when it is set, so a package can be made again the same.
string(TIMESTAMP karvel_release_date "%Y-%m-%d" UTC)
string(TIMESTAMP karvel_release_date_rfc2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(package_dir ${CMAKE_BINARY_DIR}/package)
set(SUPPORT_WEB ${karvel_web})
set(RELEASE_DATE ${karvel_release_date})
configure_file(resources/package/cn.karvel.Karvel.metainfo.xml.in ${package_dir}/cn.karvel.Karvel.metainfo.xml @ONLY)
set(PACKAGE_CONTACT ${karvel_contact})
set(RELEASE_DATE_RFC2822 ${karvel_release_date_rfc2822})
configure_file(resources/package/changelog.in ${package_dir}/changelog @ONLY)

# Debian keeps manual pages and changelogs compressed, without a time stamp inside.
add_custom_command(OUTPUT ${package_dir}/karvel.1 ${package_dir}/karvel.1.gz
  COMMAND karvel_manualpage ${package_dir}/karvel.1
  COMMAND gzip -9nkf ${package_dir}/karvel.1
  DEPENDS karvel_manualpage VERBATIM)
add_custom_command(OUTPUT ${package_dir}/changelog.gz
  COMMAND gzip -9nkf ${package_dir}/changelog
  DEPENDS ${package_dir}/changelog VERBATIM)
add_custom_target(karvel_package_files ALL DEPENDS ${package_dir}/karvel.1.gz ${package_dir}/changelog.gz)

install(FILES ${package_dir}/karvel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${package_dir}/cn.karvel.Karvel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/package/copyright ${package_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME karvel)
set(CPACK_PACKAGE_VENDOR Karvel)
set(CPACK_PACKAGE_CONTACT ${karvel_contact})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stores of consumable materials and the equipment register")
set(CPACK_PACKAGE_DESCRIPTION "Karvel runs the stores of a small organisation: stock-in, stock-out and
returns of consumable materials, the stock ledger, stock-takes and queries,
and the register of equipment, with operators and their rights, printing,
backup and restore. The interface is in Chinese.
The data is kept in a data file in the user's folder (~/.local/share/karvel)
or on a PostgreSQL server shared by several workstations.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${karvel_web})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # karvel_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Libraries the binaries link come from dpkg-shlibdeps; what Qt loads at run time it cannot see:
# the SQL drivers of both engines and the font the reports are set in (the windows' first font is
# only recommended: they fall back to the same one). Standard buttons read 确定/取消 with Qt's
# Chinese translations.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
include(CPack)

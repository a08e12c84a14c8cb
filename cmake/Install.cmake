# What `cmake --install build --prefix P` lays out. P/bin/horde finds its data in P/share/horde
# at run time (engine/assets/AssetLocator.h); the desktop finds the entry and the icons drawn by
# horde-icon. Nothing else is installed: the tests, benchmarks, horde-icon and horde-navbake stay in the build.
install(TARGETS horde RUNTIME DESTINATION bin)
install(DIRECTORY assets/ DESTINATION share/horde)
# app/: horde-navbake
install(DIRECTORY "${HORDE_BAKED_DIR}/navmesh" "${HORDE_BAKED_DIR}/sounds" "${HORDE_BAKED_DIR}/models"
  DESTINATION share/horde)
if(HORDE_BUILD_CLIENT)
  install(FILES packaging/horde.desktop DESTINATION share/applications)
  foreach(size IN LISTS HORDE_ICON_SIZES)
    install(FILES "${HORDE_ICON_DIR}/${size}x${size}/apps/horde.png" DESTINATION "share/icons/hicolor/${size}x${size}/apps")
  endforeach()
endif()

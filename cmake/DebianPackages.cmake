# Debian packages of the install, one per component, made from a Release
# build by `cpack -G DEB` (./scripts/package):
#   libbresenham-scalerN      runtime  the shared library (N: its SOVERSION)
#   libbresenham-scaler-dev   dev      header, static library, CMake and pkg-config files
#   python3-bresenham-scaler  python   the package for Debian's python3
#   bresenham-scaler-tools    tools    scale-compare, scale-survey, the Slurm scripts
#   gstreamer1.0-bresenham-scaler  gstreamer  the GStreamer plugin (element bresenhamscale)
# dpkg-shlibdeps names the libraries the binaries load; the rest of the
# dependencies is what they call or import.
set(PACKAGE_MAINTAINER "Bresenham scale comparison maintainers <maintainers@users.noreply.c-seed-60de0efb.example>"
    CACHE STRING "Maintainer field of the Debian packages")
include(GNUInstallDirs)

set(library_package libbresenham-scaler${PROJECT_VERSION_MAJOR})
set(components runtime dev)
set(package_runtime ${library_package})
set(package_dev libbresenham-scaler-dev)
if(TARGET bresenham_scaler_python)
  list(APPEND components python)
  set(package_python python3-bresenham-scaler)
endif()
if(TARGET scale-compare AND TARGET scale-survey)
  list(APPEND components tools)
  set(package_tools bresenham-scaler-tools)
endif()
if(TARGET gstbresenhamscaler)
  list(APPEND components gstreamer)
  set(package_gstreamer gstreamer1.0-bresenham-scaler)
endif()

# Every package carries the copyright and the changelog in its doc folder.
string(TIMESTAMP CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
execute_process(COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/debian/changelog
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/changelog.gz)
foreach(component ${components})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package_${component}} COMPONENT ${component})
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package_${component}})
endforeach()

set(CPACK_PACKAGE_NAME bresenham-scaler)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${PACKAGE_MAINTAINER})
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# A program built against one version runs with any later one of the same
# SONAME. The shlibs file is written here: CPack's own (GENERATE_SHLIBS)
# looks for a SONAME in every shared object of every package and warns, as
# for its developers, of the Python module, which has none. ldconfig runs
# from dpkg's trigger, with no maintainer scripts.
file(WRITE ${PROJECT_BINARY_DIR}/debian/shlibs
     "libbresenham_scaler ${PROJECT_VERSION_MAJOR} ${library_package} (>= ${PROJECT_VERSION})\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers
    ${PROJECT_BINARY_DIR}/debian/shlibs)
set(CPACK_DEB_LDCONFIG_TRIGGER_PACKAGE ${library_package})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/drop-ldconfig-scripts.cmake)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "integer-only Bresenham image scaler - shared library
Scales 8- and 16-bit images, planes of 1 to 4 interleaved channels and
I420 and NV12 frames with integer arithmetic only, bit-exact at every SIMD
level (SSSE3, AVX2, AVX-512, NEON), chosen from the CPU at run time.
.
This package holds the shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${library_package} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION "integer-only Bresenham image scaler - development files
Scales 8- and 16-bit images, planes of 1 to 4 interleaved channels and
I420 and NV12 frames with integer arithmetic only, bit-exact at every SIMD
level, chosen from the CPU at run time.
.
This package holds the C header, the static library, the CMake package
(find_package(BresenhamScaler)) and the pkg-config file (bresenham_scaler).")

if(TARGET bresenham_scaler_python)
  # The extension is built for this interpreter's minor version; it uses
  # numpy through Python only, and pybind11 before 2.12 reads numpy 1's
  # array descriptors.
  math(EXPR next_minor "${Python_VERSION_MINOR} + 1")
  set(python_depends "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}), python3 (<< ${Python_VERSION_MAJOR}.${next_minor}), python3-numpy (>= 1:1.21)")
  if(pybind11_VERSION VERSION_LESS 2.12)
    string(APPEND python_depends ", python3-numpy (<< 1:2)")
  endif()
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${python_depends}")
  # Byte-compiled on installation and cleaned up on removal, as Debian's
  # own Python packages are.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/python/postinst
      ${CMAKE_CURRENT_LIST_DIR}/debian/python/prerm)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "integer-only Bresenham image scaler - Python 3 module
The module bresenham_scaler scales numpy arrays of uint8 and uint16 samples
of any layout, beside cv2.resize, with integer arithmetic only, bit-exact
at every SIMD level, chosen from the CPU at run time.")
endif()

if(TARGET scale-compare AND TARGET scale-survey)
  # scale-survey draws its plots with gnuplot; the Slurm scripts submit with
  # sbatch and watch with scontrol.
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "gnuplot-nox | gnuplot")
  set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS "slurm-client")
  set(CPACK_DEBIAN_TOOLS_DESCRIPTION "integer-only Bresenham image scaler - comparison tools
scale-compare compares the Bresenham scaler's round trips with OpenCV's
nearest-neighbour resize at every scale from 1 to 499 percent, in three
windows and a report; scale-survey measures many images against OpenCV's
and libyuv's resamplers by PSNR and SSIM, with plots and an HTML report;
scale-survey-slurm runs a survey as a Slurm job array.")
  # Their manual pages, compressed as Debian wants them.
  foreach(page scale-compare.1 scale-survey.1 scale-survey-slurm.1)
    execute_process(COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/docs/man/${page}
                    OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/${page}.gz)
    install(FILES ${PROJECT_BINARY_DIR}/debian/${page}.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/docs/man/scale-compare.1 ${PROJECT_SOURCE_DIR}/docs/man/scale-survey.1
               ${PROJECT_SOURCE_DIR}/docs/man/scale-survey-slurm.1)
endif()

if(TARGET gstbresenhamscaler)
  # The scaler is linked into the plugin; GStreamer's libraries come from
  # dpkg-shlibdeps.
  set(CPACK_DEBIAN_GSTREAMER_PACKAGE_SECTION video)
  set(CPACK_DEBIAN_GSTREAMER_DESCRIPTION "integer-only Bresenham image scaler - GStreamer plugin
The element bresenhamscale resizes raw video in GStreamer pipelines with
the integer-only Bresenham scaler, negotiating as videoscale does: 8- and
16-bit RGB, grey and YUV formats (I420, NV12, P010, ...), planar or with
1 to 4 interleaved samples a pixel, on one thread or several.")
endif()

include(CPack)

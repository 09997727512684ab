# Third-party libraries as imported targets: qk::icu, qk::zlib, qk::deflate (CRC-32 only), qk::png, qk::jpeg, qk::gif,
# qk::pcre16, qk::openssl, qk::minizip (the packer's ZIP writer), qk::pixman and qk::cairo
# (its image back end for the raster kit's drawing; for win32 also its PDF surface and Win32
# font face, which the PDF printer driver writes through). On the host they are
# Debian's -dev packages; for win32 they come from the cache that deps/build-deps.sh fills
# (QK_DEPS_PREFIX), zlib from libz-mingw-w64-dev.

function(qk_imported name)
  cmake_parse_arguments(A "" "" "LIBS;INCLUDES;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    INTERFACE_LINK_LIBRARIES "${A_LIBS}"
    INTERFACE_INCLUDE_DIRECTORIES "${A_INCLUDES}"
    INTERFACE_COMPILE_DEFINITIONS "${A_DEFINES}")
endfunction()

if(WIN32)
  if(NOT QK_DEPS_PREFIX)
    message(FATAL_ERROR "QK_DEPS_PREFIX is not set: run deps/build-deps.sh (make test does)")
  endif()
  # The prefix holds one folder per library (include/ and lib/ in each).
  set(P ${QK_DEPS_PREFIX})
  qk_imported(qk::zlib LIBS /usr/i686-w64-mingw32/lib/libz.a)
  qk_imported(qk::deflate LIBS ${P}/deflate/lib/libdeflate.a INCLUDES ${P}/deflate/include)
  # ICU static; its (trimmed) data travels deflated inside the value library
  # (foundation/CMakeLists.txt): no stub data DLL to get wrong at run time.
  qk_imported(qk::icu
    LIBS ${P}/icu/lib/libsicuin.a ${P}/icu/lib/libsicuuc.a advapi32
    INCLUDES ${P}/icu/include DEFINES U_STATIC_IMPLEMENTATION)
  qk_imported(qk::png LIBS ${P}/png/lib/libpng16.a qk::zlib INCLUDES ${P}/png/include)
  qk_imported(qk::jpeg LIBS ${P}/jpeg/lib/libjpeg.a INCLUDES ${P}/jpeg/include)
  qk_imported(qk::gif LIBS ${P}/gif/lib/libgif.a INCLUDES ${P}/gif/include)
  qk_imported(qk::pcre16 LIBS ${P}/pcre/lib/libpcre16.a INCLUDES ${P}/pcre/include DEFINES PCRE_STATIC)
  qk_imported(qk::minizip LIBS ${P}/minizip/lib/libminizip.a qk::zlib INCLUDES ${P}/minizip/include)
  qk_imported(qk::openssl LIBS ${P}/openssl/lib/libssl.a ${P}/openssl/lib/libcrypto.a ws2_32 crypt32
    INCLUDES ${P}/openssl/include)
  qk_imported(qk::pixman LIBS ${P}/pixman/lib/libpixman-1.a INCLUDES ${P}/pixman/include/pixman-1)
  # The PDF surface compresses with zlib; the Win32 surface and font face draw through GDI;
  # its configure builds with _FORTIFY_SOURCE, whose checked string calls are in libssp.
  qk_imported(qk::cairo LIBS ${P}/cairo/lib/libcairo.a qk::pixman qk::zlib gdi32 msimg32 ssp
    INCLUDES ${P}/cairo/include/cairo DEFINES CAIRO_WIN32_STATIC_BUILD)
else()
  find_package(PkgConfig REQUIRED)
  find_package(ICU 72 REQUIRED COMPONENTS uc i18n data)
  find_package(ZLIB REQUIRED)
  find_package(PNG REQUIRED)
  find_package(JPEG REQUIRED)
  find_package(GIF REQUIRED)
  find_package(OpenSSL REQUIRED)
  pkg_check_modules(PCRE16 REQUIRED IMPORTED_TARGET libpcre16)
  pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
  pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
  qk_imported(qk::icu LIBS ICU::i18n ICU::uc ICU::data)
  qk_imported(qk::zlib LIBS ZLIB::ZLIB)
  qk_imported(qk::deflate LIBS PkgConfig::DEFLATE)
  qk_imported(qk::png LIBS PNG::PNG)
  qk_imported(qk::jpeg LIBS JPEG::JPEG)
  qk_imported(qk::gif LIBS GIF::GIF)
  qk_imported(qk::pcre16 LIBS PkgConfig::PCRE16)
  qk_imported(qk::openssl LIBS OpenSSL::SSL OpenSSL::Crypto)
  qk_imported(qk::minizip LIBS PkgConfig::MINIZIP)
  qk_imported(qk::pixman LIBS PkgConfig::PIXMAN)
  qk_imported(qk::cairo LIBS PkgConfig::CAIRO qk::pixman)
endif()

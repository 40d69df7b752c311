# Precompiled headers: the Qt headers nearly every file of both programs and their tests
# includes. Parsing them took most of each file's compile time; with them precompiled once per
# library (and once for all test programs) the build takes about half as long. Set
# LH_PRECOMPILE=OFF to build without them.
option(LH_PRECOMPILE "Precompile the common Qt headers" ON)

set(LH_PCH_HEADERS
  <QByteArray> <QColor> <QDateTime> <QDir> <QFile> <QFont> <QHash> <QImage> <QList> <QObject>
  <QPointer> <QString> <QStringList> <QTimer> <QVariant> <QWidget>
  <array> <functional> <map> <memory> <optional>)

# lh_precompile(<target>): the target parses the common headers once.
function(lh_precompile target)
  if(LH_PRECOMPILE)
    target_precompile_headers(${target} PRIVATE ${LH_PCH_HEADERS})
  endif()
endfunction()

# The test programs of the server and the console share one precompiled header, made by an
# object library with their libraries' compile settings; lh_add_test reuses it where
# LH_TEST_PCH names it.
function(lh_add_test_pch name)
  if(LH_PRECOMPILE)
    # Written only when its text changes: a new time at every configure would rebuild it.
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp
         CONTENT "// The test programs' precompiled header.\n")
    add_library(${name} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    target_link_libraries(${name} PRIVATE ${ARGN} Qt6::Test)
    target_precompile_headers(${name} PRIVATE ${LH_PCH_HEADERS} <QSignalSpy> <QTemporaryDir> <QTest>)
  endif()
endfunction()

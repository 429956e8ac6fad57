# Precompiled headers: the standard library, Qt and QCoro headers that most units include, parsed once per
# layer instead of once per unit (about 40 % of the compile time of a typical unit). Only headers from outside
# the tree, which change with the system packages and never with a commit, so a PCH is rebuilt only when the
# toolchain or the packages change. Listed with angle brackets, the generated cmake_pch.hxx carries no path of
# the checkout, and ccache serves the .gch and every unit compiled against it to a second clone (base_dir and
# the pch sloppiness in the top-level CMakeLists.txt).
#
# Four PCHs, one per set of compile definitions (GCC rejects a PCH built with a different QT_*_LIB set):
#   hv_core             the core headers; hv_core
#   hv_ui_screens       core + widgets; hv_ui_screens, hv_ui (REUSE_FROM)
#   hv_test_support     core + QtTest; the tests that link no widgets (REUSE_FROM)
#   hv_test_widget_pch  core + widgets + QtTest; the tests that link hv_ui (REUSE_FROM)
# HV_PCH=OFF builds without them (to time a unit on its own, or for tools that cannot read a .gch).
option(HV_PCH "Precompile the common standard, Qt and QCoro headers" ON)

set(HV_PCH_CORE_HEADERS
    <algorithm> <array> <chrono> <cmath> <exception> <functional> <limits> <memory> <optional> <stdexcept>
    <string_view> <tuple> <type_traits> <utility> <variant> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
    <QJsonValue> <QList> <QObject> <QPointer> <QSet> <QString> <QStringList> <QStringView> <QTimer> <QUrl>
    <QVariant>
    <QColor> <QImage> <QPainter> <QPointF> <QRectF>
    <qcoro/qcorotask.h>)
set(HV_PCH_WIDGET_HEADERS
    ${HV_PCH_CORE_HEADERS}
    <QAbstractButton> <QApplication> <QComboBox> <QHBoxLayout> <QLabel> <QLineEdit> <QMouseEvent>
    <QPainterPath> <QPushButton> <QVBoxLayout> <QWidget>)

# hv_pch(target CORE|WIDGETS|TEST|WIDGET_TEST): the layer's own PCH on the target that anchors it.
function(hv_pch target kind)
    if(NOT HV_PCH)
        return()
    endif()
    if(kind STREQUAL "CORE")
        set(headers ${HV_PCH_CORE_HEADERS})
    elseif(kind STREQUAL "WIDGETS")
        set(headers ${HV_PCH_WIDGET_HEADERS})
    elseif(kind STREQUAL "TEST")
        set(headers ${HV_PCH_CORE_HEADERS} <QTest>)
    elseif(kind STREQUAL "WIDGET_TEST")
        set(headers ${HV_PCH_WIDGET_HEADERS} <QTest>)
    else()
        message(FATAL_ERROR "hv_pch(${target}): unknown kind '${kind}'")
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# hv_pch_reuse(target from): compile target against the PCH of from (same compile definitions).
function(hv_pch_reuse target from)
    if(HV_PCH)
        target_precompile_headers(${target} REUSE_FROM ${from})
    endif()
endfunction()

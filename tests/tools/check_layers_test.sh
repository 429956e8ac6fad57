#!/bin/sh
# Runs tools/check-layers on small trees: the sound one passes, each tree that breaks a rule fails and names the
# offending include. Argument: the script under test.
set -eu
script=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# tree NAME FILE:INCLUDE ... : a tree whose FILE includes INCLUDE; every named file exists.
tree() {
    dir=$root/$1
    shift
    for pair in "$@"; do
        file=${pair%%:*}
        include=${pair#*:}
        mkdir -p "$dir/$(dirname "$file")" "$dir/$(dirname "$include")"
        touch "$dir/$include"
        printf '#include "%s"\n' "$include" >>"$dir/$file"
    done
}

expect() {
    outcome=$1 name=$2 needle=${3:-}
    if output=$("$script" "$root/$name" 2>&1); then rc=0; else rc=$?; fi
    case $outcome in
    pass) [ "$rc" -eq 0 ] || { echo "FAIL $name: expected to pass, got $rc: $output"; exit 1; } ;;
    fail)
        [ "$rc" -eq 1 ] || { echo "FAIL $name: expected exit 1, got $rc: $output"; exit 1; }
        printf '%s' "$output" | grep -qF "$needle" || { echo "FAIL $name: no '$needle' in: $output"; exit 1; }
        ;;
    esac
    echo "ok $outcome $name"
}

tree sound \
    ui/login/login_page.cpp:ui/login/login_notifier.h \
    ui/login/login_notifier.cpp:model/repository/auth_repository.h \
    ui/common/provider/login_user_notifier.cpp:state/shared_preference.h \
    model/repository/auth_repository.cpp:state/result.h \
    state/result.h:platform/http/transport_error.h \
    model/entity/city.h:platform/object_store/schema.h \
    ui/map/map_image.cpp:model/map/map_painter_information.h \
    ui/map/map_notifier.cpp:model/map/map_image_dictionary.h \
    ui/app_start.cpp:state/token_storage.h
expect pass sound

tree upward platform/http/exchange.h:model/api/api_error.h
expect fail upward "platform/http/exchange.h:1: includes model/api/api_error.h"

tree state_to_model state/session.cpp:model/repository/auth_repository.h
expect fail state_to_model "state/session.cpp:1: includes model/repository/auth_repository.h"

tree notifier_to_widget ui/login/login_notifier.cpp:ui/login/login_form.h
expect fail notifier_to_widget "ui/login/login_notifier.cpp:1: includes ui/login/login_form.h"

tree widget_to_preferences ui/map/map_page.cpp:state/shared_preference.h
expect fail widget_to_preferences "ui/map/map_page.cpp:1: includes state/shared_preference.h"

tree widget_to_store ui/home/home.cpp:platform/object_store/object_store.h
expect fail widget_to_store "ui/home/home.cpp:1: includes platform/object_store/object_store.h"

tree widget_to_local_db ui/common/local_db/setup_local_db_page.cpp:model/local_db/local_db.h
expect fail widget_to_local_db "setup_local_db_page.cpp:1: includes model/local_db/local_db.h"

tree widget_to_tile_cache ui/map/map_painter.cpp:model/map/map_image_dictionary.h
expect fail widget_to_tile_cache "ui/map/map_painter.cpp:1: includes model/map/map_image_dictionary.h"

tree widget_to_tile_queue ui/map/map_image.cpp:model/map/tile_download_queue.h
expect fail widget_to_tile_queue "ui/map/map_image.cpp:1: includes model/map/tile_download_queue.h"

# source NAME FILE LINE : a tree whose FILE holds LINE.
source_line() {
    mkdir -p "$root/$1/$(dirname "$2")"
    printf '%s\n' "$3" >>"$root/$1/$2"
}

source_line widget_rethrows ui/location/delete_location_page.cpp '    std::rethrow_exception(error);'
expect fail widget_rethrows "ui/location/delete_location_page.cpp:1: rethrows an error"

source_line widget_catches ui/location/add_page.cpp '    } catch (const TransportError &error) {'
expect fail widget_catches "ui/location/add_page.cpp:1: catches a TransportError"

source_line widget_reads_api_error ui/account/add_account_page.cpp '    if (ApiError::isUserAlreadyExists(error)) {'
expect fail widget_reads_api_error "ui/account/add_account_page.cpp:1: reads ApiError"

tree widget_includes_api_error ui/account/add_account_page.cpp:model/api/api_error.h
expect fail widget_includes_api_error "ui/account/add_account_page.cpp:1: includes model/api/api_error.h"

# The notifier sorts the error; the widget switches on the ApiFailure.
source_line failure_sorted_below ui/account/account_request_notifier.cpp '        std::rethrow_exception(error);'
source_line failure_sorted_below ui/location/delete_location_page.cpp '    if (failure.isRefusal(ApiErrorType::locationNameAlreadyInUse)) {'
tree failure_sorted_below ui/location/delete_location_page.cpp:model/api/api_failure.h
expect pass failure_sorted_below

# write NAME FILE TEXT : a file of tree NAME with the given text.
write() {
    mkdir -p "$(dirname "$root/$1/$2")"
    printf '%b\n' "$3" >"$root/$1/$2"
}

# A widget neither takes an exception_ptr nor catches around a provider read: its notifier or a provider says
# what failed as a value.
source_line widget_takes_exception_ptr ui/map/marker/pin_layer.cpp '    [this](const std::exception_ptr &) { repaint(); });'
expect fail widget_takes_exception_ptr "ui/map/marker/pin_layer.cpp:1: takes an std::exception_ptr"

write widget_catches_around_read ui/map/marker/pin_layer.cpp 'bool PinLayer::offersButton() const\n{\n    try {\n        (void)_container.read(currentFlightMemoNotifierProvider);\n        return true;\n    } catch (...) {\n        return false;\n    }\n}'
expect fail widget_catches_around_read "ui/map/marker/pin_layer.cpp:4: catches around a provider read"

# A notifier and the kit's binders may; a widget may catch around what is no provider read, and name an
# exception_ptr in a comment.
write errors_below_widgets ui/map/marker/pin_notifier.cpp 'void PinNotifier::listen()\n{\n    _ref.listen(memoProvider, [](const auto &, const auto &) {}, [](const std::exception_ptr &) {});\n    try {\n        (void)_ref.read(memoProvider);\n    } catch (...) {\n    }\n}'
write errors_below_widgets ui/common/kit/record_table_model.h 'try {\n    setRecords(container.read(provider));\n} catch (...) {\n}'
write errors_below_widgets ui/map/marker/pin.cpp '// Not an exception_ptr: the reader answers nothing.\ntry {\n    svg = loadAsset(path);\n} catch (...) {\n}'
expect pass errors_below_widgets

header='namespace hv {\nclass Lists {\npublic:\n    void reload();\n};\nstd::unique_ptr<Lists> buildLists(Ref ref);\n} // namespace hv'
write declared_above state/lists.h "$header"
write declared_above model/repository/lists.cpp 'namespace hv {\nstd::unique_ptr<Lists> buildLists(Ref ref)\n{\n    return {};\n}\n} // namespace hv'
expect fail declared_above "state/lists.h:6: declares buildLists, whose body is in model/repository/lists.cpp (state below model)"

# The body in the header's own layer, and a member whose body lies above: no free function crosses a layer.
write declared_beside state/lists.h "$header"
write declared_beside state/lists.cpp 'namespace hv {\nstd::unique_ptr<Lists> buildLists(Ref ref)\n{\n    return {};\n}\n} // namespace hv'
write declared_beside model/repository/lists.cpp 'namespace hv {\nvoid Lists::reload()\n{\n}\n} // namespace hv'
expect pass declared_beside

# Every layer below the widgets: a notifier's header whose function the screens define, and a base header whose
# function the platform defines.
write logic_declared_above ui/common/menu/menu_notifier.h 'namespace hv {\nstd::shared_ptr<MenuRoutes> makeMenuRoutes(Ref ref);\n} // namespace hv'
write logic_declared_above ui/common/menu/menu_screens.cpp 'std::shared_ptr<MenuRoutes> hv::makeMenuRoutes(Ref)\n{\n    return {};\n}'
expect fail logic_declared_above "ui/common/menu/menu_notifier.h:2: declares makeMenuRoutes, whose body is in ui/common/menu/menu_screens.cpp (logic below widgets)"

write base_declared_above common/util/clock_text.h 'namespace hv {\nQString nowText();\n}'
write base_declared_above platform/clock_text.cpp 'namespace hv {\nQString nowText()\n{\n    return {};\n}\n}'
expect fail base_declared_above "common/util/clock_text.h:2: declares nowText, whose body is in platform/clock_text.cpp (base below platform)"

# A widget header may declare what its own layer defines.
write widget_declares ui/common/menu/menu_screens.h 'namespace hv {\nstd::shared_ptr<MenuRoutes> makeScreenMenuRoutes();\n}'
write widget_declares ui/common/menu/menu_screens.cpp 'namespace hv {\nstd::shared_ptr<MenuRoutes> makeScreenMenuRoutes()\n{\n    return {};\n}\n}'
expect pass widget_declares

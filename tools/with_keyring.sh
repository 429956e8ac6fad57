#!/bin/sh
# Runs a command on a private session bus with an unlocked keyring of its own, so that the keychain test needs
# no desktop session and never touches the user's keyrings. Home and the XDG folders are throw-away too.
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/data" "$scratch/runtime" "$scratch/home" "$scratch/config" "$scratch/cache" "$scratch/state"
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime" HOME="$scratch/home" \
    XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state"
dbus-run-session -- sh -c '
    printf x | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
    keyring=$!
    # The test starts only once the keyring owns its name; otherwise the bus would start a locked one.
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
        tries=$((tries + 1))
        if [ "$tries" -ge 100 ]; then
            echo "no keyring on the session bus" >&2
            kill "$keyring"
            exit 1
        fi
        sleep 0.1
    done
    status=0
    "$@" || status=$?
    kill "$keyring"
    wait "$keyring" 2>/dev/null || true
    exit "$status"' sh "$@"

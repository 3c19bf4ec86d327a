# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by scripts/build-windows.sh: the cross Qt's cache holds one Qt, the current one.

# prune_cross_qt_cache CACHE KEY SOURCE: removes from the folder CACHE everything but the cross Qt
# named KEY when it is finished (it holds .complete), that Qt's lock, and the source folder SOURCE
# (below CACHE/source): other keys' Qts, locks, build trees and logs, an unfinished Qt of KEY, older
# sources and whatever a killed run left. A Qt whose lock another run holds at that moment (it is
# building it) stays, with its lock, tree and log.
prune_cross_qt_cache() {
    local cache=$1 current=$2 source=$3 entry key
    for entry in "$cache"/* "$cache"/source/*; do
        [ "$entry" = "$cache/source" ] || [ "$entry" = "$source" ] || [ ! -e "$entry" ] && continue
        # The key an entry belongs to: its prefix, its lock, its build tree or its build's log.
        key=${entry#"$cache/"}
        key=${key#build-}
        key=${key%.lock}
        key=${key%.log}
        if [ "$key" = "$current" ]; then
            [ "$entry" = "$cache/$current.lock" ] && continue
            [ "$entry" = "$cache/$current" ] && [ -f "$entry/.complete" ] && continue
        elif [ -e "$cache/$key.lock" ] && ! flock -n "$cache/$key.lock" true; then
            continue
        fi
        echo "Removing $entry from the cross Qt's cache: it is no finished build of the current cross Qt"
        rm -rf "$entry"
    done
}

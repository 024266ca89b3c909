#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the updater and starts it.
exec "$(dirname "$0")/build-and-start.sh" tarvex-updater ui/qt/tarvex-updater "$@"

#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the demo (the updater over a simulated device, with the
# device's control window) and starts it. Options go to the demo: --unplugged starts it with
# no device on the bus.
exec "$(dirname "$0")/build-and-start.sh" tarvex-updater-demo ui/qt/demo/tarvex-updater-demo "$@"

#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs a build into a fresh scratch prefix with cmake --install.
#   install-to.sh BUILD_DIR PREFIX
set -eu
rm -rf "$2"
cmake --install "$1" --prefix "$2"

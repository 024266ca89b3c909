// SPDX-License-Identifier: MIT
// The About box: the product's notice and icon, ended with OK, Enter or Esc.
#pragma once

class QWidget;

namespace uiqt {

// Runs the box modally over its owner, which takes no input meanwhile; returns once it ends.
void RunAboutBox(QWidget* owner);

} // namespace uiqt

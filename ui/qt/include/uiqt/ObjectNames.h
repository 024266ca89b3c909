// SPDX-License-Identifier: MIT
// The object names of the windows' widgets, by which tests and the demo find them.
#pragma once

namespace uiqt {

constexpr char MAIN_WINDOW[] = "mainWindow";
constexpr char ABOUT_BOX[] = "aboutBox";
constexpr char SYSTEM_MENU[] = "systemMenu";

// The controls of the templates, by their resource id: "updateButton", "deviceName",
// "deviceVersion", "fileVersion", "progressBar", "okButton"; labels, group boxes and icons,
// which share one id, are "label", "groupBox" and "icon".
const char* ControlObjectName(int id, const char* className, unsigned style);

} // namespace uiqt

// SPDX-License-Identifier: MIT
// Resource ids of the program: dialog templates, controls, strings, icon, menu command.
#pragma once

#define IDD_ABOUT 100
#define IDS_ABOUT 101
#define IDD_MAIN 102
#define IDI_MAIN 128
#define IDM_ABOUT 0x0010

#define IDC_UPDATE 1000
#define IDC_DEVICE_VERSION 1008
#define IDC_FILE_VERSION 1010
#define IDC_DEVICE_NAME 1014
#define IDC_PROGRESS 1017
#define IDC_STATIC (-1)

// The string table's texts, said once for the resource script's string table and for
// res::FindString. The A of "&About." is the menu item's access key.
#define IDS_ABOUT_TEXT "&About."

// The dialog manager's own command ids, for the About box's OK button.
#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#endif

/*
 * Ties the dialog to template IDD_ABOUT; the empty map leaves messages to CDialog.
 */
#include "app/AboutDlg.h"

#include "res/Resource.h"

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUT) {}

CAboutDlg::~CAboutDlg() = default;

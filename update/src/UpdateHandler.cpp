// Placeholder until the update procedure lands.
#include "app/UpdateFirmwareDlg.h"

DWORD g_deviceVersion = 0;
DWORD g_totalChecksum = 0;

void CUpdateFirmwareDlg::OnUpdateClicked() {}
void CUpdateFirmwareDlg::UpdateFirmware(const BYTE*) {}

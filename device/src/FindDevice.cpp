// Placeholder until discovery lands: finds nothing.
#include "app/UpdateFirmwareDlg.h"

int CUpdateFirmwareDlg::FindDevice() {
    m_hDevice = nullptr;
    return 0;
}
